// Runs the built program as separate processes, each from a program folder
// of its own, offscreen, with a private runtime folder, and its dialogs
// answered and printed on standard error.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "core/cp1250.h"
#include "support/sourcedir.h"

namespace {

constexpr int kProcessTimeoutMs = 30000;

QString installProgram(const QTemporaryDir &folder) {
  const QString exe = folder.filePath(QStringLiteral("Quendrax"));
  EXPECT_TRUE(QFile::copy((qxtest::BinaryDir() + QStringLiteral("/bin/Quendrax")), exe));
  QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return exe;
}

class ProgramRun {
 public:
  ProgramRun(const QString &exe, const QString &runtimeDir, const QStringList &args = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.insert(QStringLiteral("QX_AUTOANSWER_DIALOGS"), QStringLiteral("1"));
    env.insert(QStringLiteral("QX_REPORT_STARTUP"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QDir::tempPath());
    clock.start();
    process.start(exe, args);
  }
  ~ProgramRun() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(kProcessTimeoutMs);
    }
  }

  // Waits until the program runs its message loop; false when it ended or
  // timed out first.
  bool waitForMessageLoop() {
    while (!errors().contains("message loop after")) {
      if (clock.elapsed() > kProcessTimeoutMs || process.state() == QProcess::NotRunning) return false;
      process.waitForReadyRead(100);
    }
    loopReachedMs = clock.elapsed();
    return true;
  }
  // Ends the program as the desktop does at log-out, and waits for its end.
  bool endOrderly() {
    process.terminate();
    const bool ended = process.waitForFinished(kProcessTimeoutMs);
    errors();
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }
  bool waitForEnd() {
    const bool ended = process.waitForFinished(kProcessTimeoutMs);
    errors();
    return ended;
  }
  bool running() const { return process.state() == QProcess::Running; }
  const QByteArray &errors() {
    err += process.readAllStandardError();
    return err;
  }

  QProcess process;
  QElapsedTimer clock;
  QByteArray err;
  qint64 loopReachedMs = -1;
};

QString refusal(const QString &folder) {
  return QStringLiteral("dialog: Aplikace ve složce ") + folder + QStringLiteral("/ již běží.");
}

QString unknownTexts(const QTemporaryDir &folder) {
  QFile f(folder.filePath(QStringLiteral("Quendrax.unk")));
  return f.open(QIODevice::ReadOnly) ? core::FromCp1250(f.readAll()) : QString();
}

class ProgramStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid() && runtime.isValid());
    exe = installProgram(folder);
  }
  QTemporaryDir folder, runtime;
  QString exe;
};

}  // namespace

TEST_F(ProgramStart, ASecondStartInTheSameFolderIsRefusedAndTheFirstRunsOn) {
  ProgramRun first(exe, runtime.path());
  ASSERT_TRUE(first.waitForMessageLoop()) << first.errors().constData();
  std::printf("program start to message loop: %lld ms (the program's own count: %s)\n",
              static_cast<long long>(first.loopReachedMs), first.errors().trimmed().constData());

  ProgramRun second(exe, runtime.path());
  ASSERT_TRUE(second.waitForEnd());
  EXPECT_EQ(second.process.exitCode(), 0);
  EXPECT_TRUE(QString::fromUtf8(second.errors()).contains(refusal(folder.path())))
      << second.errors().constData();
  EXPECT_FALSE(second.errors().contains("message loop"));
  EXPECT_TRUE(first.running());

  // The refused start also wrote the texts it met.
  EXPECT_TRUE(unknownTexts(folder).contains(QStringLiteral("\"Aplikace ve složce\",\r\n \"\"\r\n")));

  // The instance that ends last writes the file: the first's texts.
  ASSERT_TRUE(first.endOrderly()) << first.errors().constData();
  const QString unk = unknownTexts(folder);
  for (const char *text : {"\"Quendrax\",", "\"About\",", "\"Initializing program\",", "\"Version X.XX\","})
    EXPECT_TRUE(unk.contains(QString::fromUtf8(text))) << text << "\n" << unk.toStdString();
}

TEST_F(ProgramStart, TheRefusalIsTranslatedByTheDictionary) {
  QFile dct(folder.filePath(QStringLiteral("Quendrax.dct")));
  ASSERT_TRUE(dct.open(QIODevice::WriteOnly));
  dct.write(
      core::ToCp1250(QStringLiteral("\"Aplikace ve slozce\"\r\n \"Application in folder\"\r\n"
                                    "\"již běží\"\r\n \"is already running\"\r\n")));
  dct.close();
  ProgramRun first(exe, runtime.path());
  ASSERT_TRUE(first.waitForMessageLoop());
  ProgramRun second(exe, runtime.path());
  ASSERT_TRUE(second.waitForEnd());
  EXPECT_TRUE(QString::fromUtf8(second.errors())
                  .contains(QStringLiteral("dialog: Application in folder ") + folder.path() +
                            QStringLiteral("/ is already running.")))
      << second.errors().constData();
  ASSERT_TRUE(first.endOrderly());
  EXPECT_FALSE(unknownTexts(folder).contains(QStringLiteral("již")));
}

TEST_F(ProgramStart, AnyArgumentLetsAFurtherInstanceRunAndItKeepsTheFolderTaken) {
  ProgramRun first(exe, runtime.path());
  ASSERT_TRUE(first.waitForMessageLoop());
  ProgramRun second(exe, runtime.path(), {QStringLiteral("resource")});
  ASSERT_TRUE(second.waitForMessageLoop()) << second.errors().constData();
  EXPECT_TRUE(first.running());

  // The first ends; the second still holds the folder, so a plain start is
  // refused until the second ends too.
  ASSERT_TRUE(first.endOrderly());
  {
    ProgramRun third(exe, runtime.path());
    ASSERT_TRUE(third.waitForEnd());
    EXPECT_TRUE(QString::fromUtf8(third.errors()).contains(refusal(folder.path())));
  }
  ASSERT_TRUE(second.endOrderly());
  ProgramRun fourth(exe, runtime.path());
  EXPECT_TRUE(fourth.waitForMessageLoop()) << fourth.errors().constData();
  EXPECT_TRUE(fourth.endOrderly());
}

TEST_F(ProgramStart, TwoInstallationFoldersBothRun) {
  QTemporaryDir otherFolder;
  const QString otherExe = installProgram(otherFolder);
  ProgramRun first(exe, runtime.path());
  ASSERT_TRUE(first.waitForMessageLoop()) << first.errors().constData();
  ProgramRun second(otherExe, runtime.path());
  ASSERT_TRUE(second.waitForMessageLoop()) << second.errors().constData();
  EXPECT_TRUE(first.endOrderly()) << first.errors().constData();
  EXPECT_TRUE(second.endOrderly()) << second.errors().constData();
}
