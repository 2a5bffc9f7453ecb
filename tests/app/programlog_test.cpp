// The built program writes its log beside itself: the session header at the
// start, what the start did before the log was open, and "Quit program" at
// the end.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/programrun.h"
#include "core/userfilesbeside.h"
#include "network/tdbxml.h"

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

// Killed saves' temporaries beside the settings and the last network go at
// the next start, and the lines that say so are in the program log, which
// opens only after the settings are read. Copies the user keeps beside them
// (a cp of the 0600 settings is 0600 too), hours old, all stay.
TEST(ProgramLog, TheStartsRemovalsAreLoggedAndTheUsersCopiesStay) {
  QTemporaryDir folder, runtime;
  ASSERT_TRUE(folder.isValid() && runtime.isValid());
  const QString exe = testsupport::InstallProgram(folder);
  const QStringList args = {QStringLiteral("SETPORT=UDP:127.0.0.1,0,1000")};
  {
    testsupport::ProgramRun program(exe, runtime.path(), args);
    ASSERT_TRUE(program.waitForMessageLoop());
    ASSERT_TRUE(program.endOrderly());
  }
  const QString network = folder.filePath(QStringLiteral("net.DBR"));
  {
    network::TDBXML db;
    db.SetTableName(network);
    db.SetActive(true);
    ASSERT_TRUE(db.Save());
  }
  const QString iniPath = folder.filePath(QStringLiteral("Tavrim.ini"));
  QFile ini(iniPath);
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  QByteArray settings = ini.readAll();
  ini.close();
  const qsizetype key = settings.indexOf("\r\nAktuDBF=");
  ASSERT_GE(key, 0) << settings.constData();
  const qsizetype end = settings.indexOf("\r\n", key + 2);
  settings.replace(key + 10, end - key - 10, QFile::encodeName(network));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ini.write(settings);
  ini.close();

  const QStringList planted = testsupport::PlantUserFiles(
      folder.path(), {QStringLiteral("Tavrim.ini"), QStringLiteral("Tavrim.bak"), QStringLiteral("net.DBR")},
      testsupport::kPlantedKinds[0]);
  const QStringList killed = {
      QStringLiteral("Tavrim.ini.qxtmp.Ab12Cd"), QStringLiteral("Tavrim.bak.qxtmp.Cd34Ef"),
      QStringLiteral(".net.DBR.qxtmp.Ef56Gh"), QStringLiteral(".net.DBR.qxtmp.Ef57Gh.Ij78Kl")};
  for (const QString &name : killed)
    testsupport::PlantFile(folder.filePath(name), settings, 0600, testsupport::kHoursAgo);

  {
    testsupport::ProgramRun program(exe, runtime.path(), args);
    ASSERT_TRUE(program.waitForMessageLoop());
    ASSERT_TRUE(program.endOrderly());
  }
  testsupport::ExpectUserFilesKeptAndClear(folder.path(), planted, "the start");
  QFile log(folder.filePath(QStringLiteral("TAVRIM.LOG")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  for (const QString &name : killed) {
    EXPECT_FALSE(QFile::exists(folder.filePath(name))) << name.toStdString();
    EXPECT_EQ(text.count("Removed " + QFile::encodeName(folder.filePath(name)) + ':'), 1)
        << name.toStdString() << "\n"
        << text.constData();
  }
  EXPECT_EQ(text.count("Removed "), killed.size()) << text.constData();
}
