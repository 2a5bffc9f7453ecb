// The built program started in a program folder of its own with the sample
// configuration set and a network file: it opens the network and draws its
// links at start-up.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/programrun.h"
#include "network/linkmatrix.h"
#include "network/networkfixture.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

using testnet::Ias;
using testnet::Tok;
using testsupport::S;

namespace {

// The program installed in Folder with the sample configuration and the
// station bitmaps; the program's path.
QString InstallWithSampleConfig(const QTemporaryDir &folder) {
  const QString exe = testsupport::InstallProgram(folder);
  qxtest::CopySourceTree("/data/config", folder.filePath(QStringLiteral("KONFIG")));
  qxtest::CopySourceTree("/data/bmp", folder.filePath(QStringLiteral("bmp")));
  return exe;
}

TEST(ProgramWithNetwork, OpensTheConfiguredNetworkAndDrawsItsLinks) {
  QTemporaryDir folder, runtime;
  const QString exe = InstallWithSampleConfig(folder);

  const quint16 na = 0x2345;
  using network::tokCe;
  using network::tokPe;
  QList<testnet::Station> stations{
      {S("A"), S("Alpha"), 1, {{na, 1, 0}}, S("16.00.00"), S("49.00.00"), {}, 0, Tok(tokPe) + Ias({2}), na},
      {S("B"), S("Beta"), 2, {{na, 2, 0}}, S("16.10.00"), S("49.05.00"), {}, 0, Tok(tokPe) + Ias({1, 3}), na},
      {S("C"), S("Gamma"), 3, {{na, 3, 0}}, S("16.20.00"), S("49.00.00"), {}, 0, Tok(tokPe), na},
      {S("D"),
       S("Delta"),
       4,
       {{na, 4, 1}},
       S("16.00.00"),
       S("49.10.00"),
       {},
       24,
       Tok(tokCe) + Ias({4, 5}),
       na},
      // D and E are of a type with four ports: D's port 2 is cabled to E's port 3
      {S("E"),
       S("Epsilon"),
       5,
       {{na, 5, 2}},
       S("16.20.00"),
       S("49.10.00"),
       {},
       24,
       Tok(tokCe) + Ias({5, 4}),
       na},
  };
  ASSERT_TRUE(testnet::WriteNetwork(folder.filePath(QStringLiteral("Net.DBR")), stations));
  testsupport::WriteFile(folder.filePath(QStringLiteral("Tavrim.ini")),
                         "AktuDBF=Net.DBR\nZobrazeniCar=1\nConRetrTab=0\nGPRSAktiv=0\n");

  testsupport::ProgramRun program(exe, runtime.path(), {}, folder.path());
  ASSERT_TRUE(program.waitForMessageLoop());
  EXPECT_TRUE(program.endOrderly());
  const QByteArray &err = program.errors();
  EXPECT_TRUE(err.contains("network: 5 stations, NA 2345, lines spoj00010002,spoj00020003,spoj00040005\n"))
      << program.report();
  // The network loads without a message (the serial port may have its own).
  for (const char *m : {"Database error", "No network address", "Duplicate", "Port matching", "Asymetric"})
    EXPECT_FALSE(err.contains(m)) << m << "\n" << program.report();
}

// The last network's folder went away between two starts: the program says
// its file is missing and starts with no network; nothing is made in its
// place, and the next start names it again.
TEST(ProgramWithNetwork, ALastNetworkWhoseFolderIsGoneIsReportedMissing) {
  QTemporaryDir folder, runtime;
  const QString exe = InstallWithSampleConfig(folder);
  const QString gone = folder.filePath(S("Gone/Net.DBR"));
  testsupport::WriteFile(folder.filePath(QStringLiteral("Tavrim.ini")),
                         S("AktuDBF=%1\nGPRSAktiv=0\n").arg(gone).toUtf8());
  for (int start = 0; start < 2; ++start) {
    testsupport::ProgramRun program(exe, runtime.path(), {}, folder.path());
    ASSERT_TRUE(program.waitForMessageLoop());
    EXPECT_TRUE(program.endOrderly());
    EXPECT_TRUE(program.errors().contains(S("dialog: File not found %1.").arg(gone).toUtf8()))
        << program.report();
    EXPECT_TRUE(program.errors().contains("network: 0 stations")) << program.report();
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(S("Gone")))) << start;
  }
}

// The main window is translated before the last network is opened, so what
// the network puts into it (its caption, the station list, the map labels)
// is no text to translate: none of it is looked up in the dictionary or
// noted in the untranslated-text file that a translator works from. Nor are
// the data the window shows from its start: the recent files of the Network
// menu, the ARET file's name and the program's version.
TEST(ProgramWithNetwork, TheOpenNetworksTextsAreNotNotedAsUntranslated) {
  QTemporaryDir folder, runtime;
  const QString exe = InstallWithSampleConfig(folder);
  const quint16 na = 0x2345;
  const QList<testnet::Station> stations{
      {S("PUMP1"), S("Pumphouse"), 1, {{na, 1, 0}}, S("16.00.00"), S("49.00.00"), {}, 0, {}, na},
      {S("TANK2"), S("Watertank"), 2, {{na, 2, 0}}, S("16.10.00"), S("49.05.00"), {}, 0, {}, na},
  };
  ASSERT_TRUE(testnet::WriteNetwork(folder.filePath(QStringLiteral("Waterworks.DBR")), stations));
  testsupport::WriteFile(folder.filePath(QStringLiteral("Basin.a01")), "1 2\r\n");
  testsupport::WriteFile(folder.filePath(QStringLiteral("Tavrim.ini")),
                         S("AktuDBF=Waterworks.DBR\nGPRSAktiv=0\nDbfHist0=%1\nDbfHist1=%2\nAktuARET=%3\n")
                             .arg(folder.filePath(S("Reservoir.DBR")), folder.filePath(S("Waterworks.DBR")),
                                  folder.filePath(S("Basin.a01")))
                             .toUtf8());
  // A translated installation: its dictionary lies beside the program.
  testsupport::WriteFile(folder.filePath(QStringLiteral("Quendrax.dct")), "\"Ping\"\r\n\"Ping\"\r\n");

  testsupport::ProgramRun program(exe, runtime.path(), {}, folder.path());
  ASSERT_TRUE(program.waitForMessageLoop());
  ASSERT_TRUE(program.errors().contains("network: 2 stations")) << program.report();
  ASSERT_TRUE(program.endOrderly());
  const QByteArray unknown = testsupport::ReadAll(folder.filePath(QStringLiteral("Quendrax.unk")));
  ASSERT_FALSE(unknown.isEmpty());
  for (const char *text :
       {"Waterworks", "Pumphouse", "Watertank", "PUMP1", "TANK2", "Reservoir", "Basin", "V1.00C"})
    EXPECT_FALSE(unknown.contains(text)) << text << " noted in:\n" << unknown.toStdString();
}

}  // namespace
