// The main window with a network open: "Sort by" reorders the network in
// the file and on the map, and the order is still there when the network
// is opened again.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/tftrideni.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/testutil.h"

using testsupport::S;

namespace {

class NetworkOrder : public kestuntest::NetworkWindowTest {
 protected:
  // The station list reaches the sort as in the program.
  void SetUp() override {
    NetworkWindowTest::SetUp();
    network::InstallStationTablesView();
  }
  void TearDown() override {
    w.reset();
    network::Dbf1.Clear();
    NetworkWindowTest::TearDown();
  }
  QStringList namesInFile() const {
    network::TDBXML db;
    db.SetTableName(net);
    db.SetActive(true);
    QStringList names;
    for (db.First(); !db.Eof(); db.Next()) names << db.GetPol("ZM", "NAZEV").trimmed();
    return names;
  }
  static QStringList namesOnMap() {
    QStringList names;
    for (int n = 1; n <= network::Stations().Count(); ++n)
      names << network::Stations().Station(n).Name.trimmed();
    return names;
  }
  QStringList namesInCombo() const {
    QStringList names;
    auto *combo = w->findChild<QComboBox *>(S("ZaklPopis"));
    if (combo)
      for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
    return names;
  }
  std::unique_ptr<network::TKestun> w;
  testsupport::ViewsRemovedAtEnd views;
};

TEST_F(NetworkOrder, SortByNameShowsTheOrderAndKeepsItAfterReopening) {
  const quint16 na = 0x1234;
  ASSERT_NO_FATAL_FAILURE(WriteNetworkAndSettings(S("Order.DBR"), {{S("Z"), S("Zulu"), 1, {{na, 1, 0}}},
                                                                   {S("A"), S("Alpha"), 2, {{na, 2, 0}}},
                                                                   {S("M"), S("Mike"), 3, {{na, 3, 0}}}}));
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  ASSERT_EQ(namesOnMap(), (QStringList{S("Zulu"), S("Alpha"), S("Mike")}));

  QString said;
  testsupport::AnswerModal<network::TfTrideni>([&](network::TfTrideni *d) {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return d->AkceUkoncena; }));
    said = d->findChild<QLabel *>(S("Label1"))->text();
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  // Alpha chosen in the combo (row 2) before the sort.
  auto *stations = w->findChild<QComboBox *>(S("ZaklPopis"));
  ASSERT_NE(stations, nullptr);
  stations->setFocus();
  QTest::keyClick(stations, Qt::Key_Down);
  ASSERT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), 2);
  auto *byName = w->findChild<QAction *>(S("MSetridNazvy"));
  ASSERT_NE(byName, nullptr);
  ASSERT_TRUE(byName->isEnabled());
  byName->trigger();
  EXPECT_EQ(said, S("Sorting by names of stations has been done"));

  const QStringList sorted{S("Alpha"), S("Mike"), S("Zulu")}, shortcuts{S("A"), S("M"), S("Z")};
  EXPECT_EQ(namesOnMap(), sorted);
  EXPECT_EQ(namesInFile(), sorted);
  QStringList combo = namesInCombo();
  ASSERT_EQ(combo.size(), 3);
  EXPECT_EQ(combo, shortcuts);  // the combo shows the shortcuts
  // Alpha, now row 1, is still the current station wherever it shows.
  EXPECT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), 1);
  EXPECT_EQ(stations->currentText(), S("A"));
  auto *number = w->findChild<QLineEdit *>(S("ModifikovanyObjekt"));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->text(), S("1"));

  // The network opened again in a new main window, as at the next start.
  w.reset();
  network::Dbf1.Clear();
  network::ClearNetwork();
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  EXPECT_EQ(namesOnMap(), sorted);
  combo = namesInCombo();
  ASSERT_EQ(combo.size(), 3);
  EXPECT_EQ(combo, shortcuts);  // the combo shows the shortcuts
  // A save of the reopened network keeps it.
  ASSERT_TRUE(network::Dbf1.Save());
  EXPECT_EQ(namesInFile(), sorted);
}

}  // namespace
