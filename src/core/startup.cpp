/*
 * Runs the program's modules through their start and end steps and turns termination signals into
 * a call on the event loop. Modules are first registered in a map sorted by number;
 * InitializeModules walks it upwards and notes each success in a started list, which
 * FinalizeModules empties from its end. A signal takes another path: the handler writes a byte to
 * a socket pair, and a notifier reads it and calls the installed function.
 */
#include "core/startup.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <exception>
#include <map>

#include "core/corelog.h"
#include "core/globprom.h"
#include "core/singleinstance.h"
#include "core/tavrimtypes.h"
#include "core/translate.h"

namespace core {

std::array<qint32, 3> StartResources{};

namespace {

struct Module {
  QString name;
  ModuleStep init;
  ModuleStep final;
};

struct Registry {
  std::map<int, Module> modules;
  QList<int> started;
  bool initialized = false;
};

Registry &registry() {
  static Registry r;
  return r;
}

void readStartResources() {
  for (quint16 kind = 0; kind < StartResources.size(); ++kind)
    StartResources[kind] = CurrentFreeResource(kind);
}

int g_signalPipe[2] = {-1, -1};
std::function<void()> g_terminationHandler;

// Runs in signal context, where few calls are allowed; write is one of them. The real work waits
// until the event loop sees the byte.
void onSignal(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

}  // namespace

bool RegisterModule(int number, const QString &name, ModuleStep init, ModuleStep final) {
  Registry &r = registry();
  if (number < modResDiff || number > modMutex || r.modules.count(number)) {
    CoreLog(QStringLiteral("Module %1 (%2) cannot be registered").arg(name).arg(number));
    return false;
  }
  r.modules[number] = Module{name, std::move(init), std::move(final)};
  return true;
}

void RegisterCoreModules() {
  RegisterModule(modResDiff, QStringLiteral("uResDiff"), &readStartResources);
  RegisterModule(modTranslate, QStringLiteral("uTranslate"), &InitTranslation, &DoneTranslation);
  RegisterModule(modTavrimTypes, QStringLiteral("TavrimTypes"), [] { InitTavrimTypes(); });
  RegisterModule(modGlobProm, QStringLiteral("GlobProm"), &InitGlobProm, &DoneGlobProm);
  RegisterModule(modMutex, QStringLiteral("uMutex"), &OpenInstanceMutex, &CloseInstanceMutex);
}

void InitializeModules() {
  Registry &r = registry();
  if (r.initialized) return;
  // Set before the steps run, so a second call does nothing. A module registered after this point
  // is not started until FinalizeModules has reset the flag and InitializeModules runs again.
  r.initialized = true;
  for (auto &[number, m] : r.modules) {
    try {
      if (m.init) m.init();
      // Reached only when the start step did not throw, so the end step of a failed module is
      // never run. A module without a start step counts as started.
      r.started.append(number);
    } catch (const std::exception &e) {
      CoreLog(QStringLiteral("Start of module %1 failed: %2").arg(m.name, QString::fromUtf8(e.what())));
    }
  }
}

void FinalizeModules() {
  Registry &r = registry();
  while (!r.started.isEmpty()) {
    // The number leaves the list before the end step runs, so a step that throws is logged once
    // and the loop goes on to the next module.
    Module &m = r.modules[r.started.takeLast()];
    try {
      if (m.final) m.final();
    } catch (const std::exception &e) {
      CoreLog(QStringLiteral("End of module %1 failed: %2").arg(m.name, QString::fromUtf8(e.what())));
    }
  }
  r.initialized = false;
}

QStringList StartedModules() {
  Registry &r = registry();
  QStringList names;
  for (int n : r.started) names.append(r.modules[n].name);
  return names;
}

void ClearModules() {
  // No end steps are run here; started modules are just forgotten.
  Registry &r = registry();
  r.modules.clear();
  r.started.clear();
  r.initialized = false;
}

qint32 CurrentFreeResource(quint16) { return 0; }

qint32 ResourceDifference(quint16 kind) {
  if (kind >= StartResources.size()) return 0;
  return StartResources[kind] - CurrentFreeResource(kind);
}

void OnTerminationRequest(std::function<void()> handler) {
  // A later call replaces the handler: the signals are caught once.
  g_terminationHandler = std::move(handler);
  if (g_signalPipe[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  // The notifier belongs to the application object, which must therefore exist before this call.
  auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    // Up to 16 waiting bytes are taken at once, so signals arriving close together can end in a
    // single call of the handler.
    char buf[16];
    [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], buf, sizeof buf);
    if (g_terminationHandler) g_terminationHandler();
  });
  struct sigaction sa {};
  sa.sa_handler = &onSignal;
  sigemptyset(&sa.sa_mask);
  // System calls that a signal interrupts are resumed where the system allows it, instead of
  // failing with EINTR.
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    // One the program was started with ignored stays ignored: started in the
    // background of a script or under nohup, it outlives the interrupt or
    // hang-up meant for whatever started it, as other programs do.
    struct sigaction inherited {};
    if (::sigaction(sig, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace core
