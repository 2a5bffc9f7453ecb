// The main window with a network open: a sort shows its order and keeps it
// in the file, and the antenna lobes' check mark comes from the settings
// and goes back into them.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/fcfg.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/tftrideni.h"
#include "support/modalanswer.h"

using testsupport::S;

namespace {

class NetworkOrder : public kestuntest::NetworkWindowTest {
 protected:
  void TearDown() override {
    w.reset();
    NetworkWindowTest::TearDown();
  }
  static QStringList namesInFile(const QString &file) {
    network::TDBXML db;
    db.SetTableName(file);
    db.SetActive(true);
    QStringList names;
    for (db.First(); !db.Eof(); db.Next()) names << db.GetPol("ZM", "NAZEV").trimmed();
    return names;
  }
  static QStringList namesShown() {
    QStringList names;
    for (int n = 1; n <= network::Stations().Count(); ++n)
      names << network::Stations().Station(n).Name.trimmed();
    return names;
  }
  std::unique_ptr<network::TKestun> w;
};

TEST_F(NetworkOrder, SortedNetworkIsShownSortedAndStaysSortedAfterTheNextSave) {
  const quint16 na = 0x1234;
  ASSERT_NO_FATAL_FAILURE(WriteNetworkAndSettings(S("Order.DBR"), {{S("Z"), S("Zulu"), 1, {{na, 1, 0}}},
                                                                   {S("A"), S("Alpha"), 2, {{na, 2, 0}}},
                                                                   {S("M"), S("Mike"), 3, {{na, 3, 0}}}}));
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  ASSERT_EQ(namesShown(), (QStringList{S("Zulu"), S("Alpha"), S("Mike")}));
  testsupport::AnswerModal<network::TfTrideni>([](network::TfTrideni *d) {
    QTRY_VERIFY_WITH_TIMEOUT(d->AkceUkoncena, 5000);
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  network::SortDatabase(1);
  const QStringList sorted{S("Alpha"), S("Mike"), S("Zulu")};
  EXPECT_EQ(namesShown(), sorted);
  auto *combo = w->findChild<QComboBox *>(S("ZaklPopis"));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_TRUE(combo->itemText(0).contains(S("Alpha")));
  // The open network in memory is the sorted one: a save keeps the order.
  ASSERT_TRUE(network::Dbf1.Save());
  EXPECT_EQ(namesInFile(net), sorted);
}

TEST_F(NetworkOrder, LobeCheckMarkFollowsTheSetting) {
  ASSERT_NO_FATAL_FAILURE(
      WriteNetworkAndSettings(S("Lobes.DBR"), kestuntest::RadioAndCableNetwork(), S("ShowAntene=1\n")));
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  auto *lobes = w->findChild<QAction *>(S("MAnteny"));
  ASSERT_NE(lobes, nullptr);
  EXPECT_TRUE(lobes->isChecked());
  lobes->trigger();
  EXPECT_FALSE(lobes->isChecked());
  EXPECT_FALSE(core::Settings.kAnteny);
  lobes->trigger();
  EXPECT_TRUE(core::Settings.kAnteny);
}

}  // namespace
