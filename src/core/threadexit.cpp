#include "threadexit.h"

#include <dirent.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace core {
namespace {

bool ReadName(const char *path, char (&name)[32]) {
  FILE *f = std::fopen(path, "r");
  if (!f) return false;  // gone while listed
  name[0] = 0;
  if (std::fgets(name, sizeof name, f)) name[std::strcspn(name, "\n")] = 0;
  std::fclose(f);
  return true;
}

// Qt names every thread it starts (pool, X event reader, D-Bus manager); a
// thread without a name of its own keeps the process's (the watchdog's).
bool NamedThreadRunning(bool tell) {
  char own[32];
  if (!ReadName("/proc/self/comm", own)) return false;
  DIR *tasks = opendir("/proc/self/task");
  if (!tasks) return false;
  bool found = false;
  while (dirent *e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    char path[64], name[32];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", e->d_name);
    if (!ReadName(path, name) || std::strcmp(name, own) == 0) continue;
    found = true;
    if (tell) std::fprintf(stderr, "Thread \"%s\" still running as the process ends.\n", name);
  }
  closedir(tasks);
  return found;
}

}  // namespace

bool WaitForNamedThreadsToEnd(int maxMs) {
  for (int i = 0; i < maxMs; ++i) {
    if (!NamedThreadRunning(false)) return true;
    const timespec ms{0, 1000000};
    nanosleep(&ms, nullptr);
  }
  // A thread that does not end is told of, not waited for.
  return !NamedThreadRunning(true);
}

void WaitForThreadsToEndAtExit() {
  std::atexit([] { WaitForNamedThreadsToEnd(2000); });
}

}  // namespace core
