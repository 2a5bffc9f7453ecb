#include "routing/aretfile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace routing;

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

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

}  // namespace
