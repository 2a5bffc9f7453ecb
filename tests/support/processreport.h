#pragma once
// How a child process ended and what it printed, for a test's failure
// message: a failed run of one of our executables is only understood from
// its own exit status and output.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <cstring>
#include <string>

namespace testsupport {

// "exit code N", "killed by signal N (Name)", "still running" or why it did
// not start.
inline std::string ProcessEnd(const QProcess &p) {
  if (p.error() == QProcess::FailedToStart) return "did not start: " + p.errorString().toStdString();
  if (p.state() != QProcess::NotRunning) return "still running";
  if (p.exitStatus() == QProcess::CrashExit) {
    // Qt gives the signal's number as the exit code of a process a signal ended.
    const int sig = p.exitCode();
    return "killed by signal " + std::to_string(sig) + " (" + ::strsignal(sig) + ")";
  }
  return "exit code " + std::to_string(p.exitCode());
}

// The end and everything the process printed (standard error, then
// standard output where it was kept apart).
inline std::string ProcessReport(const QProcess &p, const QByteArray &errors, const QByteArray &output = {}) {
  std::string r = "process " + ProcessEnd(p) + "\n--- its standard error ---\n" + errors.toStdString();
  if (!output.isEmpty()) r += "\n--- its standard output ---\n" + output.toStdString();
  return r;
}

}  // namespace testsupport
