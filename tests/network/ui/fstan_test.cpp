/*
 * Tests the modal station list: its cells, sorting, column order and the way a row is chosen. Each
 * test loads the list from a small database. Where the window is shown, the user's actions are
 * armed before ShowModal, because that call returns only when the dialog closes. The outcome is
 * then read from its return value and from GetSel.
 */
#include "network/ui/fstan.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>

#include "network/tdbxml.h"
#include "support/minimiserestore.h"
#include "support/modalanswer.h"
#include "support/testutil.h"

using namespace network;

namespace {

using testsupport::S;

// The rows are deliberately out of name order, and the last one has neither name nor address, to
// cover the empty cases.
void Fill(TDBXML &db) {
  db.SetActive(true);
  const struct {
    const char *shortName, *name, *sn;
    int ia;
  } rows[] = {{"B2", "Tank", "2002", 40}, {"A1", "Pump house", "1001", 12}, {"C3", "", "0", 0}};
  for (const auto &r : rows) {
    db.Add();
    db.SetPol("ZM", "ZKRATKA", r.shortName);
    db.SetPol("ZM", "NAZEV", S(r.name));
    db.SetPol("VF", "ADRUNI", r.sn);
    // An ia of 0 leaves the station without addresses. Otherwise it gets two, the larger first: 40
    // gives 40 and 39, which the list is expected to show as "39,40".
    if (r.ia) {
      db.SetSevatAddr(1, 0x1234, quint16(r.ia), 0);
      db.SetSevatAddr(2, 0x1234, quint16(r.ia - 1), 0);
    }
  }
}

// Reads the model's columns by index, not the header's visual order, so a changed column order
// shows here only if the model itself changed.
QString Row(QTableView *grid, int row) {
  QStringList cells;
  for (int c = 0; c < grid->model()->columnCount(); ++c)
    cells << grid->model()->index(row, c).data().toString();
  return cells.join(u'|');
}

TEST(StationListWindow, EmptyListIsCancelledWithoutShowing) {
  TfStan w;
  EXPECT_EQ(fStan, &w);
  EXPECT_EQ(w.objectName(), S("fStan"));
  EXPECT_EQ(w.windowTitle(), S("List of stations"));
  // No answer is armed here: with no stations the call has to return by itself, or the test would
  // hang.
  EXPECT_EQ(w.ShowModal(), QDialog::Rejected);
  EXPECT_FALSE(w.isVisible());
}

TEST(StationListWindow, ShowsTheStationsAndSortsByAClickedHeader) {
  TDBXML db;
  Fill(db);
  TfStan w;
  ASSERT_TRUE(w.AssignFromDbf(db, stDbf));
  // Marks the first station as connected; the green background expected in row 0, and missing from
  // row 1, comes from this flag.
  w.StanList().Item(0)->FStanType |= stCon;
  // This is the network number Fill gives to its addresses, so the address column has something to
  // show.
  ASSERT_TRUE(w.SetActiveNa(0x1234));
  auto *grid = w.findChild<QTableView *>(S("StringGrid"));
  ASSERT_NE(grid, nullptr);

  testsupport::AnswerModal<TfStan>([&](TfStan *d) {
    QHeaderView *h = grid->horizontalHeader();
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), S("Interface address"));
    for (int i = 0; i < 4; ++i) {
      EXPECT_GE(h->sectionSize(i), w.Columns().GetItem(i).Width) << i;
      const QString text = grid->model()->headerData(i, Qt::Horizontal).toString();
      EXPECT_GT(h->sectionSize(i), QFontMetrics(h->font()).horizontalAdvance(text))
          << "header text not clipped";
    }
    EXPECT_EQ(Row(grid, 0), S("B2|Tank|2002|39,40"));
    EXPECT_EQ(Row(grid, 2), S("C3||0|"));
    EXPECT_EQ(grid->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0, 254, 0));
    EXPECT_FALSE(grid->model()->index(1, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // The point lies 10 pixels inside the section, since a press at its edge would start resizing
    // the column instead of sorting.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 10, 5));
    EXPECT_EQ(Row(grid, 0), S("A1|Pump house|1001|11,12"));
    // Plain string order would put the empty name first.
    EXPECT_EQ(Row(grid, 2), S("C3||0|")) << "no name: last";
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(3) + 10, 5));
    EXPECT_EQ(Row(grid, 0), S("A1|Pump house|1001|11,12"));
    EXPECT_EQ(Row(grid, 1), S("B2|Tank|2002|39,40"));

    // A double click on a station row chooses it.
    const QRect r = grid->visualRect(grid->model()->index(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_EQ(w.ShowModal(), QDialog::Accepted);
  // The result is the position in the list as sorted: B2 was added first, at 0, but stands at row
  // 1 behind A1 after sorting.
  EXPECT_EQ(w.GetSel(), 1);
}

// One window is shown three times in a row, so the test also covers what is kept from one showing
// to the next.
TEST(StationListWindow, OkTakesTheSelectedRowEscAndCancelDoNot) {
  TDBXML db;
  Fill(db);
  TfStan w;
  w.AssignFromDbf(db, stDbf);
  auto *grid = w.findChild<QTableView *>(S("StringGrid"));
  testsupport::AnswerModal<TfStan>([&](TfStan *) {
    grid->selectRow(2);
    QTest::mouseClick(w.findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
  });
  EXPECT_EQ(w.ShowModal(), QDialog::Accepted);
  EXPECT_EQ(w.GetSel(), 2);

  testsupport::AnswerModal<TfStan>([&](TfStan *d) {
    EXPECT_EQ(grid->currentIndex().row(), 2) << "the chosen row is selected again";
    // Moves to another row before Esc, so that a cancelled dialog storing its current row would
    // show up as 0 in the final GetSel check.
    grid->selectRow(0);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(w.ShowModal(), QDialog::Rejected);
  testsupport::AnswerModal<TfStan>(
      [&](TfStan *) { QTest::mouseClick(w.findChild<QPushButton *>(S("btCancel")), Qt::LeftButton); });
  EXPECT_EQ(w.ShowModal(), QDialog::Rejected);
  EXPECT_EQ(w.GetSel(), 2);
}

// Row 2 clicked, then Between acts in the shown window, then Ok: the
// station taken is the one clicked.
void ExpectOkTakesTheRowClickedAfter(const std::function<void(TfStan *, QTableView *)> &between) {
  TDBXML db;
  Fill(db);
  TfStan w;
  w.AssignFromDbf(db, stDbf);
  auto *grid = w.findChild<QTableView *>(S("StringGrid"));
  testsupport::AnswerModal<TfStan>([&](TfStan *d) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(2, 0)).center());
    // Makes sure the click landed on the row before the step under test can disturb it.
    EXPECT_EQ(grid->currentIndex().row(), 2);
    between(d, grid);
    QTest::mouseClick(w.findChild<QPushButton *>(S("btOk")), Qt::LeftButton);
  });
  EXPECT_EQ(w.ShowModal(), QDialog::Accepted);
  EXPECT_EQ(w.GetSel(), 2);
}

// Ok takes the current row: a Ctrl+click on it leaves it highlighted, so
// the station taken is the one the user sees.
TEST(StationListWindow, ACtrlClickLeavesTheRowOkTakesHighlighted) {
  ExpectOkTakesTheRowClickedAfter([](TfStan *, QTableView *grid) {
    // In Qt a Ctrl+click normally toggles the selection, which would leave row 2 current but no
    // longer highlighted.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      grid->visualRect(grid->model()->index(2, 0)).center());
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(2, {}));
  });
}

// Restored from the task bar, the list keeps the row the user clicked, and
// Ok takes that station.
TEST(StationListWindow, RestoredFromTheTaskBarKeepsTheRowClicked) {
  ExpectOkTakesTheRowClickedAfter(
      [](TfStan *d, QTableView *) { EXPECT_TRUE(testsupport::MinimiseAndRestore(d)); });
}

TEST(StationListWindow, MovingAColumnExchangesTheDescriptors) {
  TDBXML db;
  Fill(db);
  TfStan w;
  w.AssignFromDbf(db, stDbf);
  auto *grid = w.findChild<QTableView *>(S("StringGrid"));
  // The two columns trade places and the name stays in the middle. An ordinary header move would
  // shift the others instead, giving name, serial number, short name.
  grid->horizontalHeader()->moveSection(0, 2);
  EXPECT_EQ(w.Columns().GetItem(0).ItemType, itSN);
  EXPECT_EQ(w.Columns().GetItem(2).ItemType, itShortName);
  // The header's own mapping is back to identity, so the order is held by the descriptors alone
  // and is not applied twice.
  EXPECT_EQ(grid->horizontalHeader()->logicalIndex(0), 0) << "the header shows the descriptors' order";
  // The address cell is empty in this test, which sets no active network.
  EXPECT_EQ(Row(grid, 0), S("2002|Tank|B2|"));
}

}  // namespace
