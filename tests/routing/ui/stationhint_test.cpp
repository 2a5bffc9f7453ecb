// The map's station hint carries the station's relay table.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "core/conversions.h"
#include "network/ui/kestunfixture.h"
#include "routing/relaytables.h"

namespace {

class StationHint : public kestuntest::NetworkWindowTest {
 protected:
  void TearDown() override {
    network::TKestun::SetRelayTableTextSource({});
    NetworkWindowTest::TearDown();
  }
};

}  // namespace

TEST_F(StationHint, HoverShowsTheRelayTableForLongerWhenItIsLong) {
  WriteNetworkAndSettings(QStringLiteral("hint.dbr"), kestuntest::RadioAndCableNetwork());
  std::unique_ptr<network::TKestun> w;
  StartWindow(w);
  network::TKestun::SetRelayTableTextSource(&routing::GetStationRelayTableText);
  // Valid records of the active network: A a short table, C a long one.
  QByteArray longTable("\xFF\x83", 2);
  for (int ia = 100; ia < 120; ++ia) longTable += char(ia);
  longTable += QByteArray("\xFF\x80", 2);
  network::Dbf1.SetActive(true);
  network::Dbf1.First();
  network::Dbf1.SetPol(
      "RT", "RT1",
      core::BytesToHexText(routing::BuildRelayRecord(0x1234, QByteArray("\xFF\x83\x02\xFF\x80", 5), 0)));
  network::Dbf1.MoveBy(2);
  network::Dbf1.SetPol("RT", "RT1", core::BytesToHexText(routing::BuildRelayRecord(0x1234, longTable, 0)));

  QTest::mouseMove(w->StationIcon(1), QPoint(3, 3));
  QLabel *a = w->StationIcon(1);
  EXPECT_TRUE(a->toolTip().startsWith(u"Alpha (A,SN=11)\nPe 2"_qs)) << a->toolTip().toStdString();
  EXPECT_EQ(a->toolTipDuration(), 5000);
  QTest::mouseMove(w->StationIcon(3), QPoint(3, 3));
  QLabel *c = w->StationIcon(3);
  EXPECT_TRUE(c->toolTip().contains(u"\nPe 100 101"_qs)) << c->toolTip().toStdString();
  EXPECT_EQ(c->toolTipDuration(), 20000);
}
