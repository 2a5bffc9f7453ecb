// The hold on a file that program copies read, change and write back.
#include "core/filelock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "support/testutil.h"

using namespace core;
using namespace Qt::StringLiterals;

namespace {

// How many descriptors of this process are open on the file at Path.
int OpenOn(const QString &path) {
  const QString target = QFileInfo(path).canonicalFilePath();
  int n = 0;
  const QDir fds(u"/proc/self/fd"_s);
  for (const QString &fd : fds.entryList(QDir::Files | QDir::System))
    n += QFileInfo(fds.filePath(fd)).symLinkTarget() == target;
  return n;
}

}  // namespace

// A copy that waited for the hold gets the file the name leads to once the
// holder is done: the one written in its place, none when it was removed.
TEST(FileLock, AHolderThatWaitedHoldsTheFileTheNameLeadsToThen) {
  const struct {
    const char *name;
    std::function<void(TFileLock &, const QString &)> holderDoes;
    bool create;  // the waiter makes the file when there is none
    TFileLock::TTaken taken;
    QByteArray read;
  } cases[] = {
      {"let go", [](TFileLock &, const QString &) {}, false, TFileLock::TTaken::Held, "old"},
      {"written anew",
       [](TFileLock &, const QString &path) {
         QSaveFile f(path);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("new") == 3 && f.commit());
       },
       false, TFileLock::TTaken::Held, "new"},
      {"removed", [](TFileLock &l, const QString &) { ASSERT_TRUE(l.Remove()); }, false,
       TFileLock::TTaken::Missing, ""},
      {"removed, made again", [](TFileLock &l, const QString &) { ASSERT_TRUE(l.Remove()); }, true,
       TFileLock::TTaken::Held, ""},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(u"shared.txt"_s);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(testsupport::WriteFile(path, "old"));
    TFileLock holder(path), waiter(path);
    ASSERT_EQ(holder.Take(false), TFileLock::TTaken::Held);
    EXPECT_FALSE(holder.Created());
    EXPECT_EQ(TFileLock(path).Take(false, 30), TFileLock::TTaken::Busy);
    std::atomic<TFileLock::TTaken> taken{TFileLock::TTaken::Failed};
    QByteArray read = "<none>";
    std::thread waiting([&] {
      taken = waiter.Take(c.create, 60000);
      if (taken == TFileLock::TTaken::Held) waiter.Read(read);
    });
    // The waiter has the file open as it was, and waits for it.
    const bool opened = testsupport::WaitUntil([&] { return OpenOn(path) >= 2; }, 60000);
    c.holderDoes(holder, path);
    holder.Release();
    waiting.join();
    ASSERT_TRUE(opened);
    EXPECT_EQ(taken, c.taken);
    if (c.taken == TFileLock::TTaken::Held) {
      EXPECT_EQ(read, c.read);
      EXPECT_EQ(waiter.Created(), c.create);
      EXPECT_EQ(TFileLock(path).Take(false, 30), TFileLock::TTaken::Busy);
    }
    waiter.Release();
  }
  // Neither a folder nor a missing folder is taken for a file.
  EXPECT_EQ(TFileLock(dir.path()).Take(true), TFileLock::TTaken::Failed);
  EXPECT_EQ(TFileLock(dir.filePath(u"no/such/file"_s)).Take(true), TFileLock::TTaken::Failed);
}

// A wait on the user-interface thread keeps the program alive: its timers
// run while another copy holds the file, and the hold comes once that copy
// lets go (here, when the timers have run); a wait given up (its window
// closed) ends at once, the other copy still holding the file.
TEST(FileLock, AWaitOnTheUserInterfaceThreadKeepsItsEventsRunning) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"queue.Ofl"_s);
  ASSERT_NO_FATAL_FAILURE(testsupport::WriteFile(path, "old"));
  for (const bool giveUp : {false, true}) {
    SCOPED_TRACE(giveUp ? "given up" : "let go");
    std::atomic<bool> held{false}, letGo{false};
    std::thread holder([&] {
      TFileLock other(path);
      if (other.Take(false) != TFileLock::TTaken::Held) return;
      held = true;
      // Bounded, so a wait that runs no events cannot keep the test forever.
      for (int i = 0; i < 3000 && !letGo; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return held.load(); }));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (++ticks == 3 && !giveUp) letGo = true;
    });
    timer.start(5);
    TFileLock waiter(path);
    const TFileLock::TTaken taken =
        waiter.Take(false, TFileLock::kDefaultWaitMs, [&] { return giveUp && ticks >= 3; });
    timer.stop();
    const bool stillHeld = !letGo;
    letGo = true;
    holder.join();
    EXPECT_GE(ticks, 3) << "no event ran during the wait";
    EXPECT_EQ(taken, giveUp ? TFileLock::TTaken::GivenUp : TFileLock::TTaken::Held);
    if (giveUp) EXPECT_TRUE(stillHeld);
  }
}
