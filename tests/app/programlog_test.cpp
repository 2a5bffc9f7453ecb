// The built program writes its log beside itself: the session header at the
// start and "Quit program" at the end.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/programrun.h"

TEST(ProgramLog, HeaderAtStartAndQuitProgramAtExit) {
  QTemporaryDir folder, runtime;
  ASSERT_TRUE(folder.isValid() && runtime.isValid());
  const QString exe = testsupport::InstallProgram(folder);

  for (int run = 1; run <= 2; ++run) {
    // A UDP link: nothing to open at start, so no message box either.
    testsupport::ProgramRun program(exe, runtime.path(), {QStringLiteral("SETPORT=UDP:127.0.0.1,0,1000")});
    ASSERT_TRUE(program.waitForMessageLoop());
    ASSERT_TRUE(program.endOrderly());
    EXPECT_FALSE(program.errors().contains("Serial port")) << program.report();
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
