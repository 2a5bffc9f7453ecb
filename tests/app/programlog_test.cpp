// The built program writes its log beside itself: the session header at the
// start and "Quit program" at the end.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/sourcedir.h"

namespace {

constexpr int kTimeoutMs = 30000;

bool runOnce(const QString &exe, const QString &runtimeDir, QByteArray &errors) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
  env.insert(QStringLiteral("QX_AUTOANSWER_DIALOGS"), QStringLiteral("1"));
  env.insert(QStringLiteral("QX_REPORT_STARTUP"), QStringLiteral("1"));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QDir::tempPath());
  p.setReadChannel(QProcess::StandardError);
  // A UDP link: nothing to open at start, so no message box either.
  p.start(exe, {QStringLiteral("SETPORT=UDP:127.0.0.1,0,1000")});
  while (!errors.contains("message loop after")) {
    if (p.state() == QProcess::NotRunning || !p.waitForReadyRead(kTimeoutMs)) break;
    errors += p.readAllStandardError();
  }
  p.terminate();
  const bool ended = p.waitForFinished(kTimeoutMs);
  errors += p.readAllStandardError();
  if (!ended) p.kill();
  return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

TEST(ProgramLog, HeaderAtStartAndQuitProgramAtExit) {
  QTemporaryDir folder, runtime;
  ASSERT_TRUE(folder.isValid() && runtime.isValid());
  const QString exe = folder.filePath(QStringLiteral("Quendrax"));
  ASSERT_TRUE(QFile::copy((qxtest::BinaryDir() + QStringLiteral("/bin/Quendrax")), exe));
  QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  for (int run = 1; run <= 2; ++run) {
    QByteArray errors;
    ASSERT_TRUE(runOnce(exe, runtime.path(), errors)) << errors.constData();
    EXPECT_FALSE(errors.contains("Serial port")) << errors.constData();
  }
  QFile log(folder.filePath(QStringLiteral("TAVRIM.LOG")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  const QList<QByteArray> lines = text.split('\n');
  ASSERT_GE(lines.size(), 9) << text.constData();
  EXPECT_TRUE(lines[0].startsWith("Execute program : ")) << text.constData();
  EXPECT_EQ(lines[1], QByteArray("Time     Event  \r"));
  EXPECT_EQ(lines[2], QByteArray(78, '-') + '\r');
  // Each session ends with "Quit program"; an empty line parts them.
  EXPECT_EQ(text.count("Execute program : "), 2);
  EXPECT_EQ(text.count(" Quit program\r\n"), 2);
  EXPECT_TRUE(text.contains(" Quit program\r\n\r\nExecute program : ")) << text.constData();
  EXPECT_TRUE(text.endsWith(" Quit program\r\n")) << text.constData();
}
