/*
 * Registers small test modules under the program's module numbers and checks the order in which
 * they start and end, then checks the names, paths and lifetime of the marker that tells a first
 * program instance from a later one. The module registry is shared by the whole process, so the
 * module tests run in a fixture that empties it before and after each of them. The marker tests
 * build InstanceLock objects on paths of their own and watch who created the marker and who holds
 * it.
 */
#include "core/startup.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <stdexcept>

#include "core/corelog.h"
#include "core/singleinstance.h"
#include "core/translate.h"
#include "support/logcapture.h"

using namespace core;

namespace {

// The closures registered by the tests refer to locals of the test body. Clearing the registry in
// TearDown keeps a later test from calling them once those locals are gone.
class Modules : public ::testing::Test {
 protected:
  void SetUp() override { ClearModules(); }
  void TearDown() override { ClearModules(); }
};

}  // namespace

TEST_F(Modules, StartInNumberOrderAndEndInReverse) {
  QStringList trace;
  // The trace is captured by reference, so all steps append to one list; the text is a pointer to
  // a literal and may be copied freely.
  auto step = [&](const char *what) { return [&trace, what] { trace.append(QString::fromLatin1(what)); }; };
  // Registered out of order, with gaps, as the subsystems do.
  EXPECT_TRUE(RegisterModule(modMutex, QStringLiteral("uMutex"), step("init 11"), step("final 11")));
  EXPECT_TRUE(RegisterModule(modMySQL, QStringLiteral("uMySQL"), step("init 8"), step("final 8")));
  EXPECT_TRUE(RegisterModule(modTranslate, QStringLiteral("uTranslate"), step("init 2"), step("final 2")));
  // Neither function is given, yet the module still counts as started: it is listed between
  // numbers 8 and 11 and leaves no line in the trace.
  EXPECT_TRUE(RegisterModule(modMyDB, QStringLiteral("uMyDB"), {}, {}));

  InitializeModules();
  InitializeModules();  // only once
  EXPECT_EQ(StartedModules(), QStringList({QStringLiteral("uTranslate"), QStringLiteral("uMySQL"),
                                           QStringLiteral("uMyDB"), QStringLiteral("uMutex")}));
  FinalizeModules();
  EXPECT_EQ(trace,
            QStringList({QStringLiteral("init 2"), QStringLiteral("init 8"), QStringLiteral("init 11"),
                         QStringLiteral("final 11"), QStringLiteral("final 8"), QStringLiteral("final 2")}));
  EXPECT_TRUE(StartedModules().isEmpty());
}

TEST_F(Modules, BadRegistrationsAndFailedStartsAreLoggedNotFatal) {
  QStringList log, trace;
  testsupport::CaptureLog(log);
  EXPECT_TRUE(RegisterModule(
      modWait, QStringLiteral("uWait"), [] { throw std::runtime_error("broken"); },
      [&] { trace.append(QStringLiteral("final 6")); }));
  // The number is taken by the registration above, so this one is refused and the first stays in
  // force.
  EXPECT_FALSE(RegisterModule(modWait, QStringLiteral("again"), {}));
  EXPECT_FALSE(RegisterModule(0, QStringLiteral("zero"), {}));
  EXPECT_FALSE(RegisterModule(12, QStringLiteral("twelve"), {}));
  EXPECT_TRUE(RegisterModule(modKomun, QStringLiteral("uKomun"), {},
                             [&] { trace.append(QStringLiteral("final 10")); }));
  InitializeModules();
  EXPECT_EQ(StartedModules(), QStringList({QStringLiteral("uKomun")}));
  FinalizeModules();
  SetLogWriter({});
  EXPECT_EQ(trace, QStringList({QStringLiteral("final 10")}));  // the failed module is not ended
  // Three refused registrations (the repeated number, 0 and 12) and one failed start make four
  // lines. The start comes after the registrations, so its line is the last.
  EXPECT_EQ(log.size(), 4);
  EXPECT_TRUE(log.last().contains(QStringLiteral("broken")));
}

TEST(FreeResources, AllDifferencesAreZeroHere) {
  for (quint16 kind : {0, 1, 2, 3, 100, 65535}) EXPECT_EQ(ResourceDifference(kind), 0) << kind;
}

TEST(SingleInstance, NamesFollowTheProgramFolder) {
  // Slashes become underscores and letter case is kept, so two folders that differ only in case
  // get different suffixes.
  EXPECT_EQ(FolderToMutexSuffix(QStringLiteral("/opt/Net/Tool/")), QStringLiteral("_opt_Net_Tool_"));
  EXPECT_EQ(FolderToMutexSuffix(QStringLiteral("/opt/net/tool/")), QStringLiteral("_opt_net_tool_"));
  EXPECT_EQ(FolderToMutexSuffix(QStringLiteral("no slash")), QStringLiteral("no slash"));
  const QString suffix = FolderToMutexSuffix(ProgramFolderWithSlash());
  EXPECT_TRUE(suffix.endsWith(u'_'));
  EXPECT_EQ(MutexName(), QStringLiteral("Tavrim_exe") + suffix);
  EXPECT_EQ(ActivationMessageName(), QStringLiteral("Activate_Tavrim_exe") + suffix);
}

TEST(SingleInstance, LongNamesStillGiveUsablePaths) {
  // 10 + 400 characters, too long for one file name on common file systems.
  const QString longName = QStringLiteral("Tavrim_exe") + QString(400, u'_');
  const QString p = RuntimePath(longName, 4096);
  EXPECT_TRUE(QFileInfo(p).fileName().startsWith(QStringLiteral("Tavrim_exe-")));
  EXPECT_LE(QFileInfo(p).fileName().size(), 255);
  // The two names differ only in their last character, so merely cutting them would give both the
  // same path.
  EXPECT_NE(p, RuntimePath(longName + u'x', 4096));
  // The limit counts UTF-8 bytes of the whole path, folder included, not characters of the name.
  EXPECT_LE(RuntimePath(QStringLiteral("Activate_Tavrim_exe") + QString(200, u'a'), 107).toUtf8().size(),
            107);
  EXPECT_EQ(RuntimePath(QStringLiteral("Tavrim_exe_a_"), 4096),
            RuntimeFolder() + QStringLiteral("/Tavrim_exe_a_"));
}

TEST(SingleInstance, TheMarkerLastsWhileAnyHolderLives) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Tavrim_exe_x_"));
  // Held by pointer so that the test can end each holder at a chosen moment.
  auto first = std::make_unique<InstanceLock>(path);
  EXPECT_TRUE(first->created());
  EXPECT_TRUE(first->held());
  // A start with an argument opens the marker and holds it too.
  auto second = std::make_unique<InstanceLock>(path);
  EXPECT_FALSE(second->created());
  EXPECT_TRUE(second->held());
  // The first ends: the second's hold keeps the marker, a new start is refused.
  first.reset();
  EXPECT_FALSE(InstanceLock(path).created());
  second.reset();
  EXPECT_TRUE(InstanceLock(path).created());
  // Another folder's marker is independent.
  InstanceLock other(dir.filePath(QStringLiteral("Tavrim_exe_y_")));
  EXPECT_TRUE(other.created());
}

TEST(SingleInstance, AMarkerThatCannotBeMadeMeansNotFirst) {
  QStringList log;
  testsupport::CaptureLog(log);
  InstanceLock lock(QStringLiteral("/nonexistent-folder/Tavrim_exe_"));
  SetLogWriter({});
  EXPECT_FALSE(lock.created());
  EXPECT_EQ(log.size(), 1);
}

TEST(SingleInstance, RefusalTextIsBuiltFromTheStringTable) {
  // Without a dictionary left by an earlier test, the Czech source text itself is expected.
  ReleaseTranslation();
  EXPECT_EQ(InstanceRefusalText(QStringLiteral("/opt/q/")),
            QStringLiteral("Aplikace ve složce /opt/q/ již běží."));
}
