#include "routing/aretfile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace routing;

namespace {

using testsupport::S;

// KiB of the process's resident set: the current one or its peak.
long StatusKib(const char *key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

// Runs work in a child process and returns how far its resident set grew
// (MiB), or -1 when the child failed.
long PeakGrowthMib(const std::function<void()> &work) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // restart the peak here
    const long before = StatusKib("VmRSS:");
    work();
    const long growth = (StatusKib("VmHWM:") - before) / 1024;
    (void)!write(fds[1], &growth, sizeof growth);
    _exit(0);
  }
  close(fds[1]);
  long growth = -1;
  if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? growth : -1;
}

// Five stations of NA 0001 with IAs 5, 12, 7, 9, 20 at positions 1..5.
class AretFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetConfigDefaults();
    network::ClearNetwork();
    network::InstallStationTablesView();
    OldAretFormat = false;
    QList<testnet::Station> stations;
    int sn = 100;
    for (int ia : {5, 12, 7, 9, 20})
      stations.append({S("S") + QString::number(ia),
                       S("Station"),
                       ++sn,
                       {{0x0001, quint16(ia), 0}},
                       S("16.00.00"),
                       S("49.00.00"),
                       {},
                       0,
                       {},
                       0});
    const QString file = dir.filePath(S("North.DBR"));
    ASSERT_TRUE(testnet::WriteNetwork(file, stations));
    db.SetTableName(file);
    ASSERT_TRUE(network::ReadNetwork(db));
    ASSERT_EQ(network::Net().ActiveNa, 1);
  }
  void TearDown() override {
    network::ClearNetwork();
    OldAretFormat = false;
  }
  QTemporaryDir dir;
  network::TDBXML db;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(AretFileTest, CopFileIsNamedAfterTheOpenNetworkInTheAretFolder) {
  core::Settings.Adresare.ARET = dir.path() + u'/';
  core::Settings.AktuDbf = dir.filePath(S("North.DBR"));
  EXPECT_EQ(GetCopFileName(), dir.filePath(S("North.COP")));
  core::Settings.AktuDbf = S(" ");
  EXPECT_EQ(GetCopFileName(), dir.filePath(S("NENI.COP")));
}

TEST_F(AretFileTest, DirectNeighboursAndWeakLinksByFormat) {
  const QStringList lines = {S("TRACE ALL"), S("LOG 5,Unknown=0,Changes=0,Age=1"),
                             S(" 12:12:3:70,  7:7:2:60,  9:12:1:80"), S("LOG 12,Unknown=0"), S("  5:5:0:65")};
  ASSERT_TRUE(LoadAretLinks(lines));
  EXPECT_EQ(AretMatrix(1, 2), aretRadio | aretWeak);  // state 3 is above 2
  EXPECT_EQ(AretMatrix(1, 3), aretRadio);             // state 2 is not
  EXPECT_EQ(AretMatrix(1, 4), 0);                     // reached through 12: not a neighbour
  EXPECT_EQ(AretMatrix(2, 1), aretRadio);
  OldAretFormat = true;
  ASSERT_TRUE(LoadAretLinks(lines));
  EXPECT_EQ(AretMatrix(1, 3), aretRadio | aretWeak);  // old format: above 1
}

TEST_F(AretFileTest, CableLinksNeedTheCableBlockToConfirmThem) {
  QStringList lines = {S("TRACE ALL"), S("LOG 5,x"), S("  9:5:2:10"), S("CAB 5"),
                       S("0001/5:1234,0002/7,0001/9")};
  ASSERT_TRUE(LoadAretLinks(lines));
  ASSERT_EQ(CableLinks.size(), 1u);
  EXPECT_TRUE(CableLinks[0].Confirmed);
  // Reached over 5's own port: a cable, weak since its state is above 1.
  EXPECT_EQ(AretMatrix(1, 4), aretCable | aretWeak);
  lines.last() = S("0001/5:1234,0002/9");  // 9 of another network
  ASSERT_TRUE(LoadAretLinks(lines));
  EXPECT_EQ(AretMatrix(1, 4), 0);
}

TEST_F(AretFileTest, CableLineKeepsNeighboursOfTheActiveNetworkOnly) {
  quint16 port = 0;
  std::vector<quint16> n;
  ASSERT_TRUE(ParseCableLine(S("0001/5:1234,0002/7,0001/9"), 1, port, n));
  EXPECT_EQ(port, 5);
  EXPECT_EQ(n, std::vector<quint16>({9}));
  EXPECT_FALSE(ParseCableLine(S("0002/5:1234,0001/9"), 1, port, n));
  EXPECT_FALSE(ParseCableLine(S("no slash"), 1, port, n));
  // A number its field cannot hold is no port or IA, not its low bits.
  EXPECT_FALSE(ParseCableLine(S("0001/65541:1234,0001/9"), 1, port, n));
  ASSERT_TRUE(ParseCableLine(S("0001/5:1234,0001/70000,0001/9"), 1, port, n));
  EXPECT_EQ(n, std::vector<quint16>({9}));
}

TEST_F(AretFileTest, LinesFollowBothReportsOfAPair) {
  ASSERT_TRUE(
      LoadAretLinks(QStringList{S("LOG 5,x"), S(" 12:12:3:70, 7:7:0:50"), S("LOG 12,x"), S("  5:5:1:60")}));
  const auto lines = PlanAretLines(5, 5);
  ASSERT_EQ(lines.size(), 2u);
  // 5-12 both ways, weak at 5's end: arrows at both ends.
  EXPECT_EQ(lines[0].From, 1);
  EXPECT_EQ(lines[0].To, 2);
  EXPECT_TRUE(lines[0].GreySrc);
  EXPECT_FALSE(lines[0].GreyDest);
  EXPECT_TRUE(lines[0].ArrowSrc && lines[0].ArrowDest);
  // 5 hears 7, 7 does not report back: an arrow at 7 only.
  EXPECT_EQ(lines[1].To, 3);
  EXPECT_TRUE(lines[1].ArrowDest);
  EXPECT_FALSE(lines[1].ArrowSrc);
  EXPECT_TRUE(PlanAretLines(5, 0).empty());
}

TEST_F(AretFileTest, RefusedWith256MapStationsLeavingTheMatrix) {
  ASSERT_TRUE(LoadAretLinks(QStringList{S("LOG 5,x"), S(" 12:12:0:70")}));
  network::Net().MapStationCount = 256;
  EXPECT_FALSE(LoadAretLinks(QStringList{S("LOG 12,x"), S("  5:5:0:60")}));
  EXPECT_EQ(AretMatrix(1, 2), aretRadio);
  EXPECT_EQ(AretMatrix(2, 1), 0);
}

TEST_F(AretFileTest, ReadsTheFileAndReportsAMissingOne) {
  const QString file = dir.filePath(S("North.COP"));
  testsupport::WriteFile(file, QByteArray("TRACE ALL\r\nLOG 7,x\r\n  20:20:0:70\r\n"));
  ASSERT_TRUE(LoadAretLinks(file));
  EXPECT_EQ(AretMatrix(3, 5), aretRadio);
  QString error;
  EXPECT_FALSE(LoadAretLinks(dir.filePath(S("none.COP")), &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(AretFileTest, ALineLongerThanAnyEntryListIsRefusedWithoutBlowingUp) {
  // One line at the size cap: refused quickly, with memory near the file's size.
  const QString huge = dir.filePath(S("Huge.COP"));
  QByteArray text = "LOG 5\r\n";
  for (int i = 0; i < 8'000'000; ++i) text += "5:";
  ASSERT_LE(text.size(), MaxAretFileSize);
  testsupport::WriteFile(huge, text);
  text.clear();
  text.squeeze();
  const long growth = PeakGrowthMib([&] {
    QString error;
    if (LoadAretLinks(huge, &error) || error != S("Line 2 is too long.")) _exit(1);
  });
  ASSERT_GE(growth, 0) << "the load succeeded or gave another reason";
  EXPECT_LT(growth, 160);

  // The longest real line still loads; one character more refuses the file.
  QByteArray entries = " 12:12:0:70";
  while (entries.size() < MaxAretLineLength - 1) entries += ' ';
  entries += ',';
  ASSERT_EQ(entries.size(), MaxAretLineLength);
  QStringList lines;
  ASSERT_TRUE(SplitAretText("LOG 5,x\r\n" + entries + "\r\n", lines));
  ASSERT_TRUE(LoadAretLinks(lines));
  EXPECT_EQ(AretMatrix(1, 2), aretRadio);
  QString error;
  EXPECT_FALSE(SplitAretText("LOG 5,x\n" + entries + " \n", lines, &error));
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_EQ(error, S("Line 2 is too long."));
  // Line ends and a missing last break read as before; empty lines carry
  // nothing and are left out.
  ASSERT_TRUE(SplitAretText("A\r\n\r\n\nB", lines));
  EXPECT_EQ(lines, (QStringList{S("A"), S("B")}));
  ASSERT_TRUE(SplitAretText("\r\nA\r\n\r\n", lines));
  EXPECT_EQ(lines, QStringList{S("A")});
}

TEST_F(AretFileTest, ManyShortLinesAreSkippedOrRefusedWithinBoundedMemory) {
  // 16 MiB of line breaks: no line at all, read with memory near the file's size.
  const QString breaks = dir.filePath(S("Breaks.COP"));
  testsupport::WriteFile(breaks, QByteArray(MaxAretFileSize, '\n'));
  long growth = PeakGrowthMib([&] {
    QString error;
    if (!LoadAretLinks(breaks, &error)) _exit(1);
  });
  ASSERT_GE(growth, 0) << "the file of empty lines was refused";
  EXPECT_LT(growth, 96);

  // 16 MiB of block headers: far more lines than 255 stations can report.
  const QString headers = dir.filePath(S("Headers.COP"));
  QByteArray text;
  while (text.size() + 6 <= MaxAretFileSize) text += "LOG 5\n";
  testsupport::WriteFile(headers, text);
  text.clear();
  text.squeeze();
  const QString expected =
      S("More lines than an ARET text file of 255 stations holds (%1).").arg(MaxAretLines);
  growth = PeakGrowthMib([&] {
    QString error;
    if (LoadAretLinks(headers, &error) || error != expected) _exit(1);
  });
  ASSERT_GE(growth, 0) << "the load succeeded or gave another reason";
  EXPECT_LT(growth, 96);

  // The largest file 255 stations make still reads; one line more does not.
  QByteArray full;
  for (qsizetype i = 0; i < MaxAretLines; ++i) full += "LOG 5\r\n";
  QStringList lines;
  ASSERT_TRUE(SplitAretText(full, lines));
  EXPECT_EQ(lines.size(), MaxAretLines);
  QString error;
  EXPECT_FALSE(SplitAretText(full + "CAB 5", lines, &error));
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_EQ(error, expected);
}

TEST_F(AretFileTest, CableLinksAreConfirmedForTheirOwnStationAndPortOnly) {
  // Station 5 reaches 9 and 20 over its port 5 and 12 over its port 7;
  // station 12 reports the same pair of IAs on its own port 7.
  const QStringList lines = {S("TRACE ALL"),
                             S("LOG 5,x"),
                             S("  9:5:2:10, 20:5:0:10, 12:7:1:10,  9:5:3:10"),
                             S("LOG 12,x"),
                             S("  9:7:0:10"),
                             S("CAB 5"),
                             S("0001/7:1,0001/9"),
                             S("0001/5:2,0001/9,0001/20"),
                             S("CAB 12"),
                             S("0001/5:3,0001/9")};
  ASSERT_TRUE(LoadAretLinks(lines));
  std::vector<std::tuple<int, int, int, bool>> got;
  for (const TCableLink &c : CableLinks) got.emplace_back(c.Station, c.Via, c.Dest, c.Confirmed);
  EXPECT_EQ(got,
            (std::vector<std::tuple<int, int, int, bool>>{
                {5, 5, 9, true}, {5, 5, 20, true}, {5, 7, 12, false}, {5, 5, 9, true}, {12, 7, 9, false}}));
}

// Numbers of the file past their fields leave the cable link out, never
// wrapped into another station's link.
TEST_F(AretFileTest, CableLinksPastTheirFieldsAreLeftOut) {
  const QStringList lines = {S("TRACE ALL"),
                             S("LOG 5,x"),
                             S("  9:65541:2:10, 65545:5:0:10, 20:5:256:10, 21:5:-1:10, 22:65535:255:10"),
                             S("LOG 65541,x"),
                             S("  9:7:0:10"),
                             S("LOG 65535,x"),
                             S("  3:4:0:10")};
  ASSERT_TRUE(LoadAretLinks(lines));
  std::vector<std::tuple<int, int, int, int>> got;
  for (const TCableLink &c : CableLinks) got.emplace_back(c.Station, c.Via, c.Dest, c.Stat);
  EXPECT_EQ(got, (std::vector<std::tuple<int, int, int, int>>{{5, 65535, 22, 255}, {65535, 4, 3, 0}}));
}

}  // namespace
