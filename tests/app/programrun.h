#pragma once
// The built program run as a process of its own: offscreen, with a private
// runtime folder, its dialogs answered and printed on standard error. Each
// wait that can fail returns an assertion result that, on failure, carries
// how the program ended and everything it printed.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "support/processreport.h"
#include "support/sourcedir.h"

namespace testsupport {

// A copy of the built program in Folder, so the program folder (and the
// files it keeps beside itself) is the test's own.
inline QString InstallProgram(const QTemporaryDir &folder) {
  const QString exe = folder.filePath(QStringLiteral("Quendrax"));
  EXPECT_TRUE(QFile::copy((qxtest::BinaryDir() + QStringLiteral("/bin/Quendrax")), exe));
  QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return exe;
}

class ProgramRun {
 public:
  // A sanitizer build starts and ends slowly, the more so on a busy machine.
  static constexpr int kTimeoutMs = 60000;

  // InChild runs in the new process just before the program starts.
  ProgramRun(const QString &exe, const QString &runtimeDir, const QStringList &args = {},
             const QString &workingDir = QDir::tempPath(), const std::function<void()> &inChild = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.insert(QStringLiteral("QX_AUTOANSWER_DIALOGS"), QStringLiteral("1"));
    env.insert(QStringLiteral("QX_REPORT_STARTUP"), QStringLiteral("1"));
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(workingDir);
    if (inChild) process_.setChildProcessModifier(inChild);
    clock_.start();
    process_.start(exe, args);
  }
  ~ProgramRun() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(kTimeoutMs);
    }
  }
  ProgramRun(const ProgramRun &) = delete;
  ProgramRun &operator=(const ProgramRun &) = delete;

  // Until the program runs its message loop; fails when it ended or timed
  // out first.
  testing::AssertionResult waitForMessageLoop() {
    while (!errors().contains("message loop after")) {
      if (process_.state() == QProcess::NotRunning)
        return testing::AssertionFailure() << "ended before its message loop\n" << report();
      if (clock_.elapsed() > kTimeoutMs)
        return testing::AssertionFailure() << "no message loop after " << kTimeoutMs << " ms\n" << report();
      process_.waitForReadyRead(100);
    }
    loopReachedMs_ = clock_.elapsed();
    return testing::AssertionSuccess();
  }
  // Ends the program as the desktop does at log-out (SIGTERM) and waits for
  // its end, which must be a normal one with exit code 0.
  testing::AssertionResult endOrderly() {
    // Qt has not yet seen an end that happened: look first.
    process_.waitForFinished(0);
    if (process_.state() == QProcess::NotRunning)
      return testing::AssertionFailure() << "had ended before it was asked to\n" << report();
    process_.terminate();
    return waitForEnd();
  }
  // Waits for the program to end by itself with exit code 0.
  testing::AssertionResult waitForEnd() {
    if (!process_.waitForFinished(kTimeoutMs) && process_.state() != QProcess::NotRunning)
      return testing::AssertionFailure() << "not ended after " << kTimeoutMs << " ms\n" << report();
    if (process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != 0)
      return testing::AssertionFailure() << report();
    return testing::AssertionSuccess();
  }

  bool running() {
    process_.waitForFinished(0);  // takes note of an end that happened meanwhile
    return process_.state() == QProcess::Running;
  }
  // Standard error so far.
  const QByteArray &errors() {
    err_ += process_.readAllStandardError();
    return err_;
  }
  const QByteArray &output() {
    out_ += process_.readAllStandardOutput();
    return out_;
  }
  // How the program ended (or that it runs) and what it printed.
  std::string report() {
    errors();
    output();
    return ProcessReport(process_, err_, out_);
  }
  qint64 loopReachedMs() const { return loopReachedMs_; }
  qint64 pid() const { return process_.processId(); }

 private:
  QProcess process_;
  QElapsedTimer clock_;
  QByteArray err_, out_;
  qint64 loopReachedMs_ = -1;
};

}  // namespace testsupport
