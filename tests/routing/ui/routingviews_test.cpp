// The routing table generator, the neighbour table window and the link
// views driven with real key and mouse events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "controls/ui/tstringgrid.h"
#include "core/conversions.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "link/linkstate.h"
#include "network/bulkdownload.h"
#include "network/linkmatrix.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "params/imagefromdb.h"
#include "params/samplestation_test.h"
#include "params/stationimage.h"
#include "routing/aretfile.h"
#include "routing/relaytables.h"
#include "routing/routinggenerator.h"
#include "routing/ui/tfidsmertab.h"
#include "routing/ui/tfmatpret.h"
#include "routing/ui/tfsmertab.h"
#include "routing/ui/tftabsou.h"
#include "support/fakeviews.h"
#include "support/minimiserestore.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace routing;
using namespace Qt::StringLiterals;

namespace {

using testsupport::hex;

// Builds one stored routing table record: length of the table, port, the table, check byte. The
// length goes into one byte, so the table may have at most 255 bytes. Example: port 2 with the 8
// bytes 04FF910628FF9002 starts 08 02 and ends with the check byte.
QByteArray record(int port, const QByteArray &table) {
  QByteArray r;
  r.append(char(table.size()));
  r.append(char(port));
  r.append(table);
  // Computed last, since it covers the length and the port as well as the table; appending
  // anything after this point would leave it out of the sum.
  r.append(char(CheckByte(r)));
  return r;
}

// Three QX-200E stations (IA 5, 6, 7 on port 2) whose ID 2 tables all
// route address 40 to themselves; the first is being edited.
class RoutingGeneratorWindow : public paramstest::SampleModules {
 protected:
  // Puts the same data where the generator needs it: the station records of the database, the
  // address lists of the network and the image of the edited station. The image has to agree with
  // record 1, or the window would start from another table than the stored one.
  void SetUp() override {
    SampleModules::SetUp();
    core::Settings.kPovolAktu = 0;
    network::ClearNetwork();
    network::Dbf1.Clear();
    network::Dbf1.SetActive(true);
    // In these tables 04 is N, FF 91 opens the entry of a station whose IA follows with the
    // addresses routed to it, and FF 90 ends the list before the ID. The first reads: N 4, IA 5
    // with 0x28 = 40 and 0x11 = 17, ID 2.
    const char *tables[] = {"04ff91052811ff9002", "04ff910628ff9002", "04ff910728ff9002"};
    for (int s = 1; s <= 3; ++s) AddStation(s, tables[s - 1]);
    network::Dbf1.First();
    // The number of the edited station, counted from 1, so it goes with the first record made
    // current above.
    network::StationTables.ModifikovanyObjekt = 1;
    // Index 2 is the same number the tests pass to EditRoutingTable.
    params::TDataST1 &t = params::StationImage.RouteTables[2];
    const QByteArray own = hex(tables[0]);
    t.Delka = quint8(own.size());
    // The table bytes start at Data[1], not at Data[0]: byte i of the 9 goes to Data[i + 1], which
    // puts N at Data[1] and the ID at Data[9].
    for (int i = 0; i < own.size(); ++i) t.Data[size_t(i + 1)] = quint8(own[i]);
  }
  // The network, the database and the table list are globals that outlive the test, so they are
  // emptied before the base class takes its own state down.
  void TearDown() override {
    network::ClearNetwork();
    network::Dbf1.Clear();
    network::StationTables.ModifikovanyObjekt = 0;
    params::RoutingTableList.clear();
    SampleModules::TearDown();
  }
  // Station `s` (IA 4 + s on port 2) with its ID 2 table `table` (hex).
  void AddStation(int s, const char *table) {
    // Stations have to be added in the order of their numbers: the append makes station s the s-th
    // record, and stored() finds it by that position.
    network::Dbf1.Append();
    network::Dbf1.SetPol("VF", "MODUL", "6");
    network::Dbf1.SetPol("VF", "ADR1", "1234");
    network::Dbf1.SetPol("VF", "LADR1", QString::number(4 + s));
    // This field counts ports from 0 while the record and the address list count from 1, so 1 here
    // and 2 below are the same port.
    network::Dbf1.SetPol("VF", "ROUTTAB1", "1");
    network::Dbf1.SetPol("ST", "ST1", core::BytesToHexText(record(2, hex(table))));
    auto &n = network::Net();
    // The four lists are parallel, one entry of each per address. They grow together, or the IA,
    // network address, station and port of later entries would no longer belong to each other.
    n.AddressEntryIa << quint16(4 + s);
    n.AddressEntryNa << 0x1234;
    n.AddressEntryStation << quint16(s);
    n.AddressEntryPort << 2;
  }
  // The stored record text of a station, numbered from 1. It moves the database to that station
  // and leaves it there, so a test that depends on the current record has to position it again
  // afterwards.
  QString stored(int station) {
    network::Dbf1.First();
    network::Dbf1.MoveBy(station - 1);
    return network::Dbf1.GetPol("ST", "ST1");
  }
};

}  // namespace

// Restored from the task bar, the error list keeps the row the user clicked.
TEST(RouteTableErrors, RestoredFromTheTaskBarKeepsTheRowClicked) {
  // The answer is set up before the call that opens the window, because that call comes back only
  // after the window has been closed.
  testsupport::AnswerModal<TfChybyStab>([](TfChybyStab *d) {
    auto *list = d->findChild<QListWidget *>(u"List"_s);
    // The two lists passed below give 2 + 1 = 3 rows, so index 2 is the last one. A row other than
    // the first is clicked, so that a selection reset to the top would show.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    ASSERT_EQ(list->currentRow(), 2);
    ASSERT_TRUE(testsupport::MinimiseAndRestore(d));
    EXPECT_EQ(list->currentRow(), 2);
    // A list filled a second time on the restore would hold more than its 3 rows.
    EXPECT_EQ(list->count(), 3);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  // The messages arrive as two separate lists and are shown in one.
  ShowRouteTableErrors({u"IA 5 unreachable"_s, u"IA 6 unreachable"_s}, {u"Row 3: bad port"_s});
}

// Restored from the task bar, the generator keeps the cell the user clicked.
TEST_F(RoutingGeneratorWindow, RestoredFromTheTaskBarKeepsTheCell) {
  testsupport::AnswerModal<TfSmerTab>([](TfSmerTab *d) {
    auto *grid = d->findChild<QTableView *>(u"Tabulka"_s);
    // Row 0 is the heading, row 1 the addresses common to all, and the stations follow from row 2:
    // IA 5, 6, 7. Row 3 is therefore IA 6, and column 4 holds its addresses.
    const QModelIndex cell = grid->model()->index(3, 4);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    // Checked before minimising too, or a click that had missed the cell would look like a
    // selection lost on the restore.
    EXPECT_EQ(grid->currentIndex(), cell);
    EXPECT_TRUE(testsupport::MinimiseAndRestore(d));
    EXPECT_EQ(grid->currentIndex(), cell);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  bool changed = false;
  EditRoutingTable(2, changed);
}

// One address typed for one station has to reach the tables of all three. The window composes the
// list of the selected ID, and Ok generates from it a table for each station, in which the common
// addresses are routed to that station itself.
TEST_F(RoutingGeneratorWindow, EditedListIsComposedAndEveryStationRegenerated) {
  testsupport::AnswerModal<TfSmerTab>([](TfSmerTab *d) {
    auto *grid = d->findChild<QTableView *>(u"Tabulka"_s);
    auto *model = grid->model();
    EXPECT_EQ(model->index(1, 4).data().toString(), u"40"_s);  // common to all three
    // 17 is 0x11 and stands only in the table of IA 5, so it stays in that station's row instead
    // of moving to the common one.
    EXPECT_EQ(model->index(2, 4).data().toString(), u"17"_s);
    // The range holds four numbers, as many as N: 5 * 4 = 20 come before it, so IA 6 has 21 to 24.
    EXPECT_EQ(model->index(3, 1).data().toString(), u"  21.. 24 "_s);
    // Station IA 6 gets address 50 typed into its cell.
    grid->setFocus();
    grid->setCurrentIndex(model->index(3, 4));
    // The cell is edited with real keys so that the window's own delegate is used. Opening the
    // editor must not move the current cell, or the text would go to another station.
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_TRUE(model->flags(model->index(3, 4)) & Qt::ItemIsEditable);
    EXPECT_EQ(grid->currentIndex(), model->index(3, 4));
    QWidget *editor = grid->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, u"50"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits through a queued call.
    testsupport::WaitUntil([&] { return model->index(3, 4).data().toString() == u"50"_s; });
    // Checked again after the wait, whose result is not looked at, so that a time-out fails here
    // with the text the cell really holds.
    EXPECT_EQ(model->index(3, 4).data().toString(), u"50"_s);
    // The composed list: N 4, IA 5 with 0x11 = 17, IA 6 with 0x32 = 50, and the common 0x28 = 40
    // at the end of the last entry. The ID is not part of this field, so it ends at FF 90.
    EXPECT_EQ(d->findChild<QLineEdit *>(u"eVyslednaTabulka"_s)->text(),
              u"04 FF 91 05 11 FF 91 06 32 28 FF 90"_s);
    QTest::mouseClick(d->findChild<QPushButton *>(u"butOk"_s), Qt::LeftButton);
  });
  bool changed = false;
  EXPECT_TRUE(EditRoutingTable(2, changed));
  EXPECT_TRUE(changed);
  // The typed 50 stands in the entry of IA 6 in all three tables, while the common 40 follows the
  // station the table is for: here IA 6, in the next line IA 7, then IA 5.
  EXPECT_EQ(stored(2), core::BytesToHexText(record(2, hex("04ff910511ff91063228ff9002"))));
  // IA 7 has an entry in its own table just for the common 40; the tables of the other two
  // stations do not list it.
  EXPECT_EQ(stored(3), core::BytesToHexText(record(2, hex("04ff910511ff910632ff910728ff9002"))));
  EXPECT_EQ(stored(1), core::BytesToHexText(record(2, hex("04ff91051128ff910632ff9002"))));
  // 6 bytes up to the common address (04 FF 91 05 11 28), 4 for the entry of IA 6 and 3 for the
  // end mark and the ID make 13. The image is updated along with the database record.
  EXPECT_EQ(params::StationImage.RouteTables[2].Delka, 13);  // the edited station's own table
  // Data counts from 1, so its sixth byte is the common 40 that closes the entry of IA 5.
  EXPECT_EQ(params::StationImage.RouteTables[2].Data[6], 0x28);
}

// A list typed out of range is refused with the entry named, never
// wrapped: the cell opens again on what was typed, the composed table and
// the stored ones stay, and the corrected list is taken.
TEST_F(RoutingGeneratorWindow, TypedAddressesOutOfRangeAreRefusedAndGivenBack) {
  // The message names the row and only the entry out of range: of "50 1234" that is 1234, and 256
  // is the first value past the one-byte limit. The last case repeats the first, but leaves the
  // editor by a click on Ok instead of Enter.
  const struct {
    int row;
    const char16_t *typed, *message;
    bool okWhileEditing;
  } cases[] = {
      {3, u"300", u"Value out of range: IA 6 : 300", false},
      {3, u"50 1234", u"Value out of range: IA 6 : 1234", false},
      {1, u"40 256", u"Value out of range: To all : 256", false},
      {3, u"300", u"Value out of range: IA 6 : 300", true},
  };
  for (const auto &c : cases) {
    const QString typed = QString::fromUtf16(c.typed);
    // The scripted dialogs collect messages over all the cases, so the ones of this case are those
    // past the count taken here.
    const int messagesBefore = int(dialogs.messages.size());
    QStringList shown;
    // Results are gathered inside the window's answer and judged after it has closed, where the
    // typed text can be named with a failure.
    bool reopened = false, stayed = false;
    QString composed;  // the result field before typing
    testsupport::AnswerModal<TfSmerTab>([&](TfSmerTab *d) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));  // a focus set before is not the application's yet
      auto *grid = d->findChild<QTableView *>(u"Tabulka"_s);
      auto *model = grid->model();
      const QString before = model->index(c.row, 4).data().toString();
      // A delegate's closed editor can stay a child of the viewport until its deferred deletion,
      // so only a visible one counts as open.
      const auto editor = [grid]() -> QLineEdit * {
        for (auto *e : grid->viewport()->findChildren<QLineEdit *>())
          if (e->isVisible()) return e;
        return nullptr;
      };
      auto *result = d->findChild<QLineEdit *>(u"eVyslednaTabulka"_s);
      grid->setFocus();
      grid->setCurrentIndex(model->index(c.row, 4));
      // Taken before anything is typed: the refused entry must not get into the composed table.
      composed = result->text();
      QTest::keyClick(grid, Qt::Key_F2);
      QLineEdit *e = editor();
      ASSERT_NE(e, nullptr);
      // Typing has to replace the content. In the common row the cell holds 40, and "40 256"
      // appended to it would be another list than the one the message is expected for.
      e->selectAll();
      QTest::keyClicks(e, typed);
      if (c.okWhileEditing)
        QTest::mouseClick(d->findChild<QPushButton *>(u"butOk"_s), Qt::LeftButton);
      else
        QTest::keyClick(e, Qt::Key_Return);
      // Both are waited for, as the message alone does not yet mean that the editor is open again.
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return int(dialogs.messages.size()) > messagesBefore && editor(); }, 30000));
      // Copied out so that the whole list can be compared later: a second message for the same
      // entry would fail as well.
      for (int i = messagesBefore; i < dialogs.messages.size(); ++i) shown << dialogs.messages[i].text;
      stayed = d->isVisible() && result->text() == composed;
      e = editor();
      // The editor shows the typed text while the model still has the old value, so the entry is
      // given back for correction without having been stored.
      reopened = e && e->text() == typed && grid->currentIndex() == model->index(c.row, 4) &&
                 model->index(c.row, 4).data().toString() == before;
      ASSERT_NE(e, nullptr);
      e->selectAll();
      // Builds a valid list from the old value: "50" for IA 6, whose cell was empty since its one
      // address is common, and "40 50" for the common row.
      QTest::keyClicks(e, before.isEmpty() ? u"50"_s : before + u" 50"_s);
      QTest::keyClick(e, Qt::Key_Return);
      // An accepted entry closes its editor and does not open it again, so no visible editor means
      // that the correction was taken.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !editor(); }, 30000));
      // Cancel keeps the corrected list out of the stored tables, so the next case starts from the
      // same data.
      QTest::mouseClick(d->findChild<QPushButton *>(u"butStorno"_s), Qt::LeftButton);
    });
    bool changed = false;
    EXPECT_FALSE(EditRoutingTable(2, changed)) << typed.toStdString();
    EXPECT_TRUE(stayed) << typed.toStdString();
    EXPECT_TRUE(reopened) << typed.toStdString();
    // Exactly one message, whichever way the editor was left.
    EXPECT_EQ(shown, QStringList{QString::fromUtf16(c.message)}) << typed.toStdString();
    EXPECT_EQ(stored(2), core::BytesToHexText(record(2, hex("04ff910628ff9002")))) << typed.toStdString();
  }
}

// A station without a module type makes the generator ask first. No gives up before a window
// opens; Yes goes on without that station, and Cancel then leaves the image and the stored table
// as they were.
TEST_F(RoutingGeneratorWindow, CancelKeepsTablesAndStationsWithoutModuleAreAsked) {
  network::Dbf1.First();
  network::Dbf1.MoveBy(2);
  // The record two after the first is station 3, IA 7.
  network::Dbf1.SetPol("VF", "MODUL", "0");
  // No answer for a window is set up for this call, as none is to open.
  dialogs.answerMessage(core::mbNo);
  // Starts as true, so the check below shows that the call clears it itself.
  bool changed = true;
  EXPECT_FALSE(EditRoutingTable(2, changed));
  EXPECT_FALSE(changed);

  dialogs.answerMessage(core::mbYes);
  // A copy, not a reference: the later comparison needs the lengths as they were before the window
  // opened.
  const params::TSmerTab before = params::StationImage.RouteTables;
  testsupport::AnswerModal<TfSmerTab>([](TfSmerTab *d) {
    auto *filter = d->findChild<QRadioButton *>(u"rFiltrId"_s);
    QTest::mouseClick(filter, Qt::LeftButton);
    // The heading, the common row and two stations make 4 rows.
    EXPECT_EQ(d->findChild<QTableView *>(u"Tabulka"_s)->model()->rowCount(), 4);  // IA 5 and 6 only
    QTest::mouseClick(d->findChild<QPushButton *>(u"butStorno"_s), Qt::LeftButton);
  });
  EXPECT_FALSE(EditRoutingTable(2, changed));
  EXPECT_EQ(params::StationImage.RouteTables[2].Delka, before[2].Delka);
  EXPECT_EQ(stored(1), core::BytesToHexText(record(2, hex("04ff91052811ff9002"))));
}

// Cancel, Esc or the close box while Ok generates the tables ends the
// generation: nothing is written and the opening reports no Ok.
TEST_F(RoutingGeneratorWindow, LeavingWhileOkGeneratesWritesNothing) {
  // All three tables are kept, since the generation writes to every station and a partial write to
  // any of them has to show.
  const QString before[] = {stored(1), stored(2), stored(3)};
  const quint8 imageLength = params::StationImage.RouteTables[2].Delka;
  // Each way out is a function on the open window, so the same check runs for the button, the key
  // and the close box.
  const std::function<void(TfSmerTab *)> waysOut[] = {
      [](TfSmerTab *d) { QTest::mouseClick(d->findChild<QPushButton *>(u"butStorno"_s), Qt::LeftButton); },
      [](TfSmerTab *d) {
        // Sent to the widget that has the focus, as a key press from the keyboard would be; the
        // window itself gets it when there is none.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Escape);
      },
      [](TfSmerTab *d) { d->close(); },
  };
  // The three rounds share one set of data, which works because none of them may change it: a
  // round that wrote something would fail its own checks.
  for (const auto &leave : waysOut) {
    testsupport::AnswerModal<TfSmerTab>([&leave](TfSmerTab *d) {
      // Left as the generation reports its first step.
      QObject::connect(
          d->findChild<QProgressBar *>(u"ProgressBar1"_s), &QProgressBar::valueChanged, d,
          [d, &leave] { leave(d); }, Qt::SingleShotConnection);
      // This click returns only when the handling of Ok is over. The way out runs inside it, from
      // the first change of the progress bar, and being connected for a single shot it is not
      // taken again by later steps.
      QTest::mouseClick(d->findChild<QPushButton *>(u"butOk"_s), Qt::LeftButton);
    });
    // True beforehand, so that an interrupted run has to report on its own that nothing changed.
    bool changed = true;
    EXPECT_FALSE(EditRoutingTable(2, changed));
    EXPECT_FALSE(changed);
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(stored(s), before[s - 1]) << "station " << s;
    // The image of the edited station is a second place the tables go to, so it is checked apart
    // from the database.
    EXPECT_EQ(params::StationImage.RouteTables[2].Delka, imageLength);
  }
}

// A refused Ok must leave the window open with its contents, so that the user can shorten the
// list, and must write no station at all.
TEST_F(RoutingGeneratorWindow, OkRefusesATableTooLongForAPortAndKeepsTheWindow) {
  const int messagesBefore = int(dialogs.messages.size());
  testsupport::AnswerModal<TfSmerTab>([&](TfSmerTab *d) {
    auto *grid = d->findChild<QTableView *>(u"Tabulka"_s);
    auto *model = grid->model();
    QStringList many;
    // Makes 250 addresses, all within 0 to 254: 100 counts up to 254, 255 is replaced by 1, and
    // 256 to 349 wrap to 0 to 93. With values in range it is the length that gets refused, not an
    // address.
    for (int a = 100; a < 350; ++a) many << QString::number(a % 256 == 255 ? 1 : a % 256);
    grid->setCurrentIndex(model->index(3, 4));
    // Set through the model, as this test is about Ok and not about typing; the checks made by the
    // cell's editor have tests of their own.
    model->setData(model->index(3, 4), many.join(u' '));
    QTest::mouseClick(d->findChild<QPushButton *>(u"butOk"_s), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(grid->isVisible());
    // One message for the whole attempt, not one for each of the stations whose table would be too
    // long.
    ASSERT_EQ(dialogs.messages.size(), messagesBefore + 1);
    EXPECT_TRUE(dialogs.messages.last().text.startsWith(u"Routing table too long (ID=2): "_s));
    QTest::mouseClick(d->findChild<QPushButton *>(u"butStorno"_s), Qt::LeftButton);
  });
  bool changed = false;
  EXPECT_FALSE(EditRoutingTable(2, changed));
  // Two stations are looked at: the edited one, and the one the long list was entered for.
  EXPECT_EQ(stored(1), core::BytesToHexText(record(2, hex("04ff91052811ff9002"))));
  EXPECT_EQ(stored(2), core::BytesToHexText(record(2, hex("04ff910628ff9002"))));
}

// With more stations than the window shows, the list scrolls under its
// heading row and the station columns, which stay in place.
TEST_F(RoutingGeneratorWindow, HeadingRowStaysWhileManyStationsScroll) {
  // Adds 37 stations with IA 8 to 44, far more rows than fit the window.
  for (int s = 4; s <= 40; ++s)
    AddStation(s, u"04ff91%128ff9002"_s.arg(4 + s, 2, 16, QLatin1Char('0')).toLatin1().constData());
  network::Dbf1.First();
  testsupport::AnswerModal<TfSmerTab>([](TfSmerTab *d) {
    auto *grid = d->findChild<QTableView *>(u"Tabulka"_s);
    auto *model = grid->model();
    ASSERT_GT(model->rowCount(), 30);
    // A click on the first station row gives the grid the focus the key press below needs.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(2, 4)).center());
    ASSERT_EQ(grid->currentIndex(), model->index(2, 4));
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(grid->currentIndex().row(), model->rowCount() - 1);
    // Without real scrolling the checks of the heading would hold trivially, so the scroll bar has
    // to have moved first.
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    const QRect last = grid->visualRect(grid->currentIndex());
    // Asks what is drawn 2 pixels below the top edge, in the column of the last cell: it has to be
    // the heading, though its row has been scrolled away.
    EXPECT_EQ(grid->indexAt(QPoint(last.center().x(), 2)), model->index(0, 4));
    EXPECT_EQ(grid->visualRect(model->index(0, 4)).top(), 0);
    // The same from the left edge: at the height of the last row stands that row's own first
    // column.
    EXPECT_EQ(grid->indexAt(QPoint(2, last.center().y())), model->index(model->rowCount() - 1, 0));
    // The last row has to start below the heading, or the heading would cover it.
    EXPECT_GE(last.top(), grid->rowHeight(0));
    QTest::mouseClick(d->findChild<QPushButton *>(u"butStorno"_s), Qt::LeftButton);
  });
  bool changed = false;
  EditRoutingTable(2, changed);
}

// A port for which the window can make no row must not lose its table when Ok writes the others,
// nor be given an empty one.
TEST_F(RoutingGeneratorWindow, OkKeepsTheStoredTableOfAPortWithoutARow) {
  // Station 1 also carries IA 300 on its port 1: no row can be made for
  // it, so the table stored for that port (ID 3) stays as it is.
  network::Dbf1.First();
  // The second address of station 1. It does not fit the single byte an IA takes in a table, as
  // 300 is above 255.
  network::Dbf1.SetPol("VF", "ADR2", "1234");
  network::Dbf1.SetPol("VF", "LADR2", "300");
  // Counted from 0, so this is port 1 of the record and of the address list below.
  network::Dbf1.SetPol("VF", "ROUTTAB2", "0");
  // 08 is the length, 01 the port, then the table 04FF910C28FF9003 with ID 3, and 9D the check
  // byte that brings the sum of all bytes to 1024, a multiple of 256.
  network::Dbf1.SetPol("ST", "ST2", "080104FF910C28FF90039D");
  // The network's address lists are extended by hand, one entry in each of the four, to match what
  // was put into the record.
  auto &n = network::Net();
  n.AddressEntryIa << 300;
  n.AddressEntryNa << 0x1234;
  n.AddressEntryStation << 1;
  n.AddressEntryPort << 1;
  testsupport::AnswerModal<TfSmerTab>(
      [](TfSmerTab *d) { QTest::mouseClick(d->findChild<QPushButton *>(u"butOk"_s), Qt::LeftButton); });
  bool changed = false;
  EXPECT_TRUE(EditRoutingTable(2, changed));
  network::Dbf1.First();
  QStringList names, values;
  // The values are searched rather than one field read, so the check does not depend on the number
  // under which Ok stores the port.
  network::Dbf1.VyberSeznam("ST", names, values);
  EXPECT_TRUE(values.contains(u"080104FF910C28FF90039D"_s)) << values.join(u' ').toStdString();
  // An empty record beside the kept one would give port 1 two tables.
  EXPECT_FALSE(values.contains(core::BytesToHexText(EmptyPortRecord(1)))) << values.join(u' ').toStdString();
  // The other stations have nothing stored for port 1: it gets the empty table.
  network::Dbf1.Next();
  // Station 1 has just been shown to hold no empty record, so one found now belongs to station 2.
  network::Dbf1.VyberSeznam("ST", names, values);
  EXPECT_TRUE(values.contains(core::BytesToHexText(EmptyPortRecord(1)))) << values.join(u' ').toStdString();
}

// The neighbour table window over a fake reader of the link.
class NeighbourWindow : public ::testing::Test {
 protected:
  // Puts the reader of the link in place of the real one. The member named network hides the
  // namespace of that name inside this class, hence the leading :: where the namespace is meant.
  void SetUp() override {
    core::ResetState();
    core::Settings.kPovolAktu = 0;
    // The windows write their log NENI.SOU to this folder, so it is a temporary one that goes with
    // the test.
    core::Settings.Adresare.STA = dir.path();
    // Two stations, Pump with IA 5 and Tank with IA 6, with one serial number for each row.
    network.setRows({u"A1\tPump\t5"_s, u"B2\tTank\t6"_s}, {100, 200});
    // The IAs that belong to the active network; a station missing here is not asked in a run over
    // the whole network.
    network.naIa = {5, 6};
    saved = ::network::BulkStationAccess();
    ::network::BulkStationAccess().ReadNeighbours = [this](QByteArray &message) {
      // Counted before the answer is chosen, so failed tries count too and a test can tell how
      // often a station was asked.
      ++reads;
      // With the answers used up the station stays silent: false stands for a failed read.
      if (reads > answers.size()) return false;
      // The counter has already moved on, so the first read takes answer 0.
      message = answers[reads - 1];
      return true;
    };
  }
  // The saved access has to come back here: the reader set above refers to this object, which is
  // gone after the test.
  void TearDown() override {
    ::network::SetBulkStationAccess(saved);
    core::ResetState();
    core::SetConfigDefaults();
  }
  QTemporaryDir dir;
  testsupport::FakeNetwork network;
  ::network::TBulkStationAccess saved;
  QList<QByteArray> answers;
  int reads = 0;
};

// One read is followed to all its outputs: the grid of the open window, the log file, and a second
// window that shows that file. The first run has to come first, since it writes the file the
// second window reads.
TEST_F(NeighbourWindow, SelectedStationRunFillsGridAndLogSortsAndShowsTheFile) {
  // After two leading bytes come entries of 8 bytes: network address (2), IA (1), a word (2) and
  // three single bytes. The first is 0x1234, IA 5, 0x8AB3, 01, C5, 06, just as the log line below
  // spells it out.
  answers = {
      hex("0125"
          "123405 8ab3 01 c5 06"
          "000102 1000 00 00 00")};
  testsupport::AnswerModal<TfTabSou>([](TfTabSou *d) {
    auto *grid = d->findChild<controls::TStringGrid *>(u"Grid"_s);
    // Filled from the window's timer.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !grid->Cells(3, 2).isEmpty(); }));
    // Cells takes the column first, then the row: this is the network address of the second entry.
    EXPECT_EQ(grid->Cells(3, 2), u"0001"_s);
    EXPECT_EQ(grid->Cells(0, 1).left(2), u"A1"_s);
    EXPECT_EQ(grid->Cells(5, 1), u"8"_s);
    // Sorting by statistic swaps the entries, the station column stays.
    const QRect header = grid->visualRect(grid->model()->index(0, 5));
    // The press alone sorts; no release is sent before the result is looked at.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, header.center());
    EXPECT_EQ(grid->Cells(3, 1), u"0001"_s);
    EXPECT_EQ(grid->Cells(0, 1).left(2), u"A1"_s);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowNeighbourTablesOfSelected();
  EXPECT_EQ(reads, 1);
  QFile log(dir.filePath(u"NENI.SOU"_s));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = log.readAll().split('\n');
  // Four lines at least: the time, the station and the two entries.
  ASSERT_GE(lines.size(), 4);
  // Names the station the following entries were read from, which is how the file view knows whose
  // they are.
  EXPECT_EQ(lines[1].trimmed(), QByteArray("LOG   5"));
  EXPECT_EQ(lines[2].trimmed(), QByteArray("0x1234   5 0x8AB3 0x01 0xC5 0x06"));

  testsupport::AnswerModal<TfTabSou>([](TfTabSou *d) {
    auto *grid = d->findChild<controls::TStringGrid *>(u"Grid"_s);
    EXPECT_TRUE(d->windowTitle().endsWith(u" : NENI.SOU"_s));
    // In a file view the first column shows the IA from the LOG line instead of the station's
    // name.
    EXPECT_EQ(grid->Cells(0, 1), u"AR=5"_s);
    EXPECT_EQ(grid->Cells(1, 2), u"0"_s);
    EXPECT_EQ(grid->Cells(3, 2), u"0001"_s);
    // The heading and two entries make 3 rows; the time line at the head of the file gets none.
    EXPECT_EQ(grid->RowCount(), 3);  // no row for the end of the last line
    // A file view reads from disk, so the button that asks the whole network is not offered.
    EXPECT_FALSE(d->findChild<QPushButton *>(u"butVse"_s)->isVisible());
    QTest::mouseClick(d->findChild<QPushButton *>(u"butKonec"_s), Qt::LeftButton);
  });
  ShowNeighbourTableFile(dir.filePath(u"NENI.SOU"_s));
}

// A log file holds many stations, each row naming its own: a sort by a
// press on a heading keeps every entry beside its station.
TEST_F(NeighbourWindow, SortingALogFileKeepsEachEntryWithItsStation) {
  const QString path = dir.filePath(u"TWO.SOU"_s);
  // Two blocks of one entry, written so that the station order, 5 then 6, is the reverse of the
  // order of the entries' IAs, 9 then 7. The sort therefore has to move the rows.
  testsupport::WriteFile(path,
                         "18.12.2026 10:00:00\r\nLOG   5\r\n0x1234   9 0x8AB3 0x01 0xC5 0x06\r\n"
                         "18.12.2026 10:00:01\r\nLOG   6\r\n0x1234   7 0x1020 0x02 0x81 0x01\r\n");
  testsupport::AnswerModal<TfTabSou>([](TfTabSou *d) {
    auto *grid = d->findChild<controls::TStringGrid *>(u"Grid"_s);
    // The heading, the entry of station 5, the second time line as a row of its own, and the entry
    // of station 6; LOG lines get no row.
    ASSERT_EQ(grid->RowCount(), 4);
    const QRect ia = grid->visualRect(grid->model()->index(0, 4));
    // A full click, press and release, so a second sort on the release would show here.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, ia.center());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, ia.center());
    // Ascending IA: the time line's zeros, then 7 of station 6, 9 of station 5.
    const std::pair<const char *, const char *> rows[] = {{"AR=5", "0"}, {"AR=6", "7"}, {"AR=5", "9"}};
    // The row of zeros goes with station 5, because the second time line stands before the line
    // that names station 6.
    for (int r = 1; r <= 3; ++r) {
      EXPECT_EQ(grid->Cells(0, r), QString::fromLatin1(rows[r - 1].first)) << r;
      EXPECT_EQ(grid->Cells(4, r), QString::fromLatin1(rows[r - 1].second)) << r;
    }
    EXPECT_EQ(grid->Cells(2, 2), u"2"_s);  // the group of station 6's entry
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowNeighbourTableFile(path);
}

// A long table scrolled down: a press on a heading where it is drawn, over
// the scrolled rows, sorts them, and the keys go on moving through the rows.
TEST_F(NeighbourWindow, SortingAScrolledTableKeepsTheFocusInTheGrid) {
  // Two leading bytes, then 30 entries of 8 bytes, with IAs from 230 down to 230 - 29 = 201.
  // Sorting by IA thus turns the whole table round.
  QByteArray answer = hex("0125");
  for (int i = 0; i < 30; ++i)  // IA falling from 230, level rising
    answer += hex("1234") + char(230 - i) + char(0x10) + char(i << 5) + hex("01 85 00");
  answers = {answer};
  testsupport::AnswerModal<TfTabSou>([](TfTabSou *d) {
    auto *grid = d->findChild<controls::TStringGrid *>(u"Grid"_s);
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return grid->RowCount() == 31 && !grid->Cells(4, 30).isEmpty(); }));
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);  // the last entry is in view
    // A row just below the first one in view, so the click lands on a visible cell and does not
    // scroll the table.
    const QModelIndex seen = grid->model()->index(grid->TopRow() + 1, 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(seen).center());
    ASSERT_TRUE(grid->hasFocus());
    const QRect ia = grid->visualRect(grid->model()->index(0, 4));
    ASSERT_EQ(ia.top(), 0);  // drawn at the top, over the scrolled rows
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, ia.center());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, ia.center());
    // The smallest IA, read last, comes first after the sort, and the first one read goes to row
    // 30.
    EXPECT_EQ(grid->Cells(4, 1), u"201"_s);
    EXPECT_EQ(grid->Cells(4, 30), u"230"_s);
    EXPECT_EQ(grid->Cells(0, 1).left(2), u"A1"_s);  // the station stays on top
    EXPECT_TRUE(grid->hasFocus());
    // The row is taken after the sort, so the check on the key depends only on the move by one and
    // not on where the sort left the cursor.
    const int row = grid->Row();
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(grid->Row(), row - 1);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowNeighbourTablesOfSelected();
}

// Two runs append two blocks; the view shows the second block's time line,
// whatever the system's date format, as a row of zeros.
TEST_F(NeighbourWindow, TheTimeLineBetweenTwoRunsShowsAsZeros) {
  // One answer for each of the two runs, both with the same entry, so the blocks in the log differ
  // only in their time lines.
  answers = {hex("0125123405 8ab3 01 c5 06"), hex("0125123405 8ab3 01 c5 06")};
  for (int run = 1; run <= 2; ++run) {
    testsupport::AnswerModal<TfTabSou>([](TfTabSou *d) {
      auto *grid = d->findChild<controls::TStringGrid *>(u"Grid"_s);
      ASSERT_TRUE(testsupport::WaitUntil([&] { return !grid->Cells(3, 1).isEmpty(); }));
      QTest::keyClick(d, Qt::Key_Escape);
    });
    ShowNeighbourTablesOfSelected();
    // A repeated read would use up the answer of the second run.
    ASSERT_EQ(reads, run);
  }
  testsupport::AnswerModal<TfTabSou>([](TfTabSou *d) {
    auto *grid = d->findChild<controls::TStringGrid *>(u"Grid"_s);
    // The heading, the first entry, the second time line and the second entry; the time line that
    // opens the file is not shown.
    ASSERT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Cells(6, 1), u"85"_s);
    EXPECT_EQ(grid->Cells(6, 3), u"85"_s);
    // Compared as numbers, as what counts is that the columns are zero and not how the zero is
    // written.
    for (int c = 1; c < 13; ++c) EXPECT_EQ(grid->Cells(c, 2).toInt(), 0) << c;
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowNeighbourTableFile(dir.filePath(u"NENI.SOU"_s));
}

// Restored from the task bar, a table file's view is not read again: its
// caption named the file twice and its grid grew.
TEST_F(NeighbourWindow, AFileViewRestoredFromTheTaskBarStaysAsItWas) {
  // A run is needed first, as it writes the log file that the second window shows.
  answers = {hex("0125123405 8ab3 01 c5 06")};
  testsupport::AnswerModal<TfTabSou>([](TfTabSou *d) {
    auto *grid = d->findChild<controls::TStringGrid *>(u"Grid"_s);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !grid->Cells(3, 1).isEmpty(); }));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowNeighbourTablesOfSelected();
  testsupport::AnswerModal<TfTabSou>([](TfTabSou *d) {
    auto *grid = d->findChild<controls::TStringGrid *>(u"Grid"_s);
    const QString title = d->windowTitle();
    // Taken from the filled view before it is minimised; reading the file again would make the
    // grid taller.
    const int height = grid->minimumHeight();
    ASSERT_TRUE(testsupport::MinimiseAndRestore(d));
    EXPECT_EQ(d->windowTitle(), title);
    EXPECT_EQ(grid->minimumHeight(), height);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowNeighbourTableFile(dir.filePath(u"NENI.SOU"_s));
}

// A log past 64 MB (here a stray tail of zero bytes) shows its first part,
// without the line the cut went through, and says it was cut.
TEST_F(NeighbourWindow, ALogPast64MbShowsItsFirstPartAndSaysSo) {
  // This class has no scripted dialogs of its own, so the message about the cut is caught by a
  // local one.
  testsupport::ScriptedDialogs dialogs;
  const QString path = dir.filePath(u"BIG.SOU"_s);
  testsupport::WriteFile(path, "LOG   5\r\n0x1234   5 0x8AB3 0x01 0xC5 0x06\r\n");
  // Growing the file this way adds 65 MB without building them in memory; the real content stays
  // at the start.
  ASSERT_TRUE(QFile::resize(path, 65 * 1024 * 1024));
  int rows = 0;
  testsupport::AnswerModal<TfTabSou>([&](TfTabSou *d) {
    auto *grid = d->findChild<controls::TStringGrid *>(u"Grid"_s);
    rows = grid->RowCount();
    EXPECT_EQ(grid->Cells(0, 1), u"AR=5"_s);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowNeighbourTableFile(path);
  // The heading and the one real entry: the zero bytes give no row.
  EXPECT_EQ(rows, 2);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text,
            u"The file is larger than 64 MB; only its first 64 MB are shown. "_s + path);
}

// The typed address counts for the button of the selected station alone; a run over the whole
// network goes by the list.
TEST_F(NeighbourWindow, SelectedStationIsAskedAtTheAddressTheUserTyped) {
  answers = {hex("0125")};
  QList<quint16> targets;
  ::network::BulkStationAccess().ReadNeighbours = [this, &targets](QByteArray &message) {
    // Noted at the moment of the read, since the target changes from station to station during a
    // run.
    targets << qlink::State().TargetIa;
    // The same answer for every station, so no read fails and none is repeated, which would put an
    // address into the list twice.
    message = answers.value(0);
    return true;
  };
  network.itemIndex = 0;  // Pump, IA 5, is current
  // From here the typed address 6 competes with the current row, whose IA is 5. The two differ, so
  // the recorded target tells which was used.
  network.typedActive = true;
  network.logAdr = 6;
  testsupport::AnswerModal<TfTabSou>([](TfTabSou *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(u"butVybrana"_s), Qt::LeftButton);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowNeighbourTables();
  EXPECT_EQ(targets, QList<quint16>{6});
  // The whole network is asked row by row, whatever was typed.
  targets.clear();
  testsupport::AnswerModal<TfTabSou>([](TfTabSou *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(u"butVse"_s), Qt::LeftButton);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowNeighbourTables();
  // The parentheses keep the comma between the two numbers from splitting the macro's arguments.
  EXPECT_EQ(targets, (QList<quint16>{5, 6}));
}

// A station that answers with an empty table and one that does not answer both keep a row. Such a
// list of several stations cannot be sorted, so a press on a heading changes nothing.
TEST_F(NeighbourWindow, WholeNetworkRunListsFailedStationsAndCannotSort) {
  answers = {hex("0125")};  // the first answers with no entries, the second never
  testsupport::AnswerModal<TfTabSou>([](TfTabSou *d) {
    auto *grid = d->findChild<controls::TStringGrid *>(u"Grid"_s);
    QTest::mouseClick(d->findChild<QPushButton *>(u"butVse"_s), Qt::LeftButton);
    // The run is over when the click returns, so the rows are counted without waiting: the heading
    // and one for each of the two stations.
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Cells(0, 1).left(2), u"A1"_s);
    EXPECT_EQ(grid->Cells(1, 1), QString());
    EXPECT_EQ(grid->Cells(0, 2).left(2), u"B2"_s);
    const QRect header = grid->visualRect(grid->model()->index(0, 4));
    // The same kind of press that sorts the table of a single station.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, header.center());
    EXPECT_EQ(grid->Cells(0, 1).left(2), u"A1"_s);
    EXPECT_EQ(d->findChild<QPushButton *>(u"butKonec"_s)->text(), u"&Quit"_s);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowNeighbourTables();
  EXPECT_EQ(reads, 4);  // one answer, three tries of the second station
}

// A station whose IA is not in the active network is not asked through the
// station on the cable: that station's neighbours would be shown as its own.
TEST_F(NeighbourWindow, WholeNetworkRunDoesNotAskAStationOutsideTheActiveNetwork) {
  network.naIa = {5};  // Tank's IA 6 belongs to another network
  // An answer for the second station is ready as well, so that its absence from the targets comes
  // from its not being asked.
  answers = {hex("0125"), hex("0125")};
  QList<quint16> targets;
  ::network::BulkStationAccess().ReadNeighbours = [this, &targets](QByteArray &message) {
    targets << qlink::State().TargetIa;
    // This reader replaces the one from the set-up, so it moves the counter itself.
    message = answers.value(reads++);
    return true;
  };
  testsupport::AnswerModal<TfTabSou>([](TfTabSou *d) {
    QTest::mouseClick(d->findChild<QPushButton *>(u"butVse"_s), Qt::LeftButton);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowNeighbourTables();
  EXPECT_EQ(targets, QList<quint16>{5});
}

// Walks through three windows in turn: the matrix, the list of link errors and the service view.
// They share global data, so each part empties what it filled before the next begins.
TEST(LinkViews, FretMatrixErrorsAndServiceView) {
  testsupport::FakeNetwork network;
  network.setRows({u"A1\tPump\t5"_s, u"B2\tTank\t6"_s}, {100, 200});
  network::RelayLinkMatrix.Clear();
  // The matrix takes the row first, Cells the column first: the value at (1, 2) is expected in
  // Cells(2, 1), as two hexadecimal digits.
  network::RelayLinkMatrix(1, 2) = 0x32;
  testsupport::AnswerModal<TfMatPRET>([](TfMatPRET *d) {
    EXPECT_EQ(d->Grid()->Cells(0, 0), u"---"_s);
    EXPECT_EQ(d->Grid()->Cells(2, 0), u"B2"_s);
    EXPECT_EQ(d->Grid()->Cells(2, 1), u"32"_s);
    // The opposite direction is a cell of its own and stays zero.
    EXPECT_EQ(d->Grid()->Cells(1, 2), u"00"_s);
    d->reject();
  });
  ShowFretMatrix(1);
  network::RelayLinkMatrix.Clear();

  network::SeznamChybSpoju.clear();
  ShowLinkErrors();  // nothing to list: no window (an unanswered one would fail the suite's time-out)
  network::SeznamChybSpoju = QStringList{u"A1 -> B2"_s};
  AsymmetricLinksHidden = false;
  testsupport::AnswerModal<TfZobrChyby>([](TfZobrChyby *d) {
    EXPECT_EQ(d->findChild<QListWidget *>(u"List"_s)->count(), 1);
    QTest::mouseClick(d->findChild<QRadioButton *>(u"rNesymSpojeHide"_s), Qt::LeftButton);
    QTest::mouseClick(d->findChild<QPushButton *>(u"Button2"_s), Qt::LeftButton);
  });
  ShowLinkErrors();
  // The choice reaches the shared flag once the window is confirmed; the next opening shows that
  // it also starts from it.
  EXPECT_TRUE(AsymmetricLinksHidden);
  testsupport::AnswerModal<TfZobrChyby>([](TfZobrChyby *d) {
    EXPECT_TRUE(d->findChild<QRadioButton *>(u"rNesymSpojeHide"_s)->isChecked());
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowLinkErrors();
  network::SeznamChybSpoju.clear();
  AsymmetricLinksHidden = false;

  // 16 characters for the label column, then 254 numbers from 01 to FE with a blank after each: 16
  // + 762 = 778.
  EXPECT_EQ(ServiceHeader().size(), 16 + 254 * 3);
  EXPECT_TRUE(ServiceHeader().startsWith(QString(16, u' ') + u"01 02 "_s));
  EXPECT_TRUE(ServiceHeader().endsWith(u"FD FE "_s));
  network::Dbf1.Clear();
  network::Dbf1.SetActive(true);
  network::Dbf1.Append();
  // Port 3 with the table 01 FF 90 00: no FF 91 entry, so there is no station for the view to list
  // and the text stays at its heading.
  network::Dbf1.SetPol("ST", "ST1", "040301FF900069");
  testsupport::AnswerModal<TfServis>([](TfServis *d) {
    EXPECT_EQ(d->findChild<QPlainTextEdit *>(u"memoSmerTab"_s)->toPlainText(), ServiceHeader());
    EXPECT_EQ(d->findChild<QPlainTextEdit *>(u"memoExr"_s)->toPlainText(), ServiceHeader());
    EXPECT_TRUE(d->findChild<QPlainTextEdit *>(u"memoCom1"_s)->toPlainText().isEmpty());
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowServiceView();
  network::Dbf1.Clear();
}

// Both matrices open in the same kind of window, so the label has to tell them apart. The relay
// matrix is given links and the other left empty, which shows which one was read.
TEST(LinkViews, BothMatrixWindowsSayWhichMatrixTheyShowAndEveryColumnCanBeRead) {
  testsupport::FakeNetwork network;
  network.setRows({u"Pumpa12\tPump\t5"_s, u"Vodojem3\tTank\t6"_s}, {100, 200});
  network::RelayLinkMatrix.Clear();
  // Set in both directions, so the relay matrix has no one-way link.
  network::RelayLinkMatrix(1, 2) = network::RelayLinkMatrix(2, 1) = 1;
  AretMatrix.Clear();
  QString relayText, aretText;
  testsupport::AnswerModal<TfMatPRET>([&relayText](TfMatPRET *d) {
    const auto *label = d->findChild<QLabel *>(u"labMatice"_s);
    ASSERT_TRUE(label);
    relayText = label->text();
    // Measured in the grid's own font, as a width fixed in pixels could cut off the names with
    // another one.
    const QFontMetrics metrics(d->Grid()->font());
    for (int c = 1; c <= 2; ++c)
      EXPECT_GT(d->Grid()->ColWidths(c), metrics.horizontalAdvance(d->Grid()->Cells(c, 0))) << c;
    // The column of row names has to hold the longer of the two names.
    EXPECT_GT(d->Grid()->ColWidths(0), metrics.horizontalAdvance(u"Vodojem3"_s));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowFretMatrix(1);
  testsupport::AnswerModal<TfMatPRET>([&aretText](TfMatPRET *d) {
    const auto *label = d->findChild<QLabel *>(u"labMatice"_s);
    ASSERT_TRUE(label);
    aretText = label->text();
    EXPECT_EQ(d->windowTitle(), u"FRET matrix"_s);
    // Zero, though the relay matrix holds 1 at this place: the values come from the other matrix.
    EXPECT_EQ(d->Grid()->Cells(2, 1), u"00"_s);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowFretMatrix(2);
  EXPECT_TRUE(relayText.startsWith(u"Links of the stations' relay tables"_s)) << relayText.toStdString();
  EXPECT_FALSE(relayText.contains(u"None"_s));
  EXPECT_TRUE(aretText.startsWith(u"Links reported in the ARET text file"_s)) << aretText.toStdString();
  // Nothing loaded yet: the zeros are explained.
  EXPECT_TRUE(aretText.contains(u"no ARET text file has been shown on the map yet"_s));
  network::RelayLinkMatrix.Clear();
}

// In a network too big for the window the matrix scrolls under its heads:
// the row and the column of every value can still be read beside it.
TEST(LinkViews, FretMatrixOfABigNetworkKeepsItsHeadsInView) {
  testsupport::FakeNetwork network;
  QStringList rows;
  QList<qint32> serials;
  for (int i = 1; i <= 40; ++i) {
    // Both markers take the same number, so station 1 is named S1 and has IA 1.
    rows << u"S%1\tStation\t%1"_s.arg(i);
    serials << 100 + i;
  }
  network.setRows(rows, serials);
  network::RelayLinkMatrix.Clear();
  // One link close to the far corner, so its cell comes into view only after scrolling in both
  // directions.
  network::RelayLinkMatrix(40, 39) = 1;
  testsupport::AnswerModal<TfMatPRET>([](TfMatPRET *d) {
    controls::TStringGrid *g = d->Grid();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->Model()->index(1, 1)).center());
    QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
    // The heads take row 0 and column 0, so the last station is at 40 and not 39.
    ASSERT_EQ(g->Row(), 40);
    // Both directions have to have scrolled, or one of the two heads would be in its place anyway.
    ASSERT_GT(g->verticalScrollBar()->value(), 0);
    ASSERT_GT(g->horizontalScrollBar()->value(), 0);
    const QRect value = g->visualRect(g->Model()->index(40, 39));
    ASSERT_TRUE(g->viewport()->rect().contains(value.center()));
    EXPECT_EQ(g->Cells(39, 40), u"01"_s);
    // What is drawn 2 pixels from the left edge at the height of the value, and below it the same
    // from the top edge: the heads a user would read beside that value.
    const QModelIndex rowHead = g->indexAt(QPoint(2, value.center().y()));
    const QModelIndex colHead = g->indexAt(QPoint(value.center().x(), 2));
    // The heads have to name the row and column of the value, not those of the first rows and
    // columns they cover.
    EXPECT_EQ(g->Cells(rowHead.column(), rowHead.row()), u"S40"_s);
    EXPECT_EQ(g->Cells(colHead.column(), colHead.row()), u"S39"_s);
    EXPECT_EQ(g->visualRect(rowHead).left(), 0);
    EXPECT_EQ(g->visualRect(colHead).top(), 0);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowFretMatrix(1);
  network::RelayLinkMatrix.Clear();
}

TEST(LinkViews, ServiceViewLabelsGoThroughTheDictionary) {
  QTemporaryDir dir;
  const QString dct = dir.filePath(u"q.dct"_s);
  {
    // The inner block closes the file, so that its content is on disk before the dictionary is
    // loaded.
    QFile f(dct);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Pairs of quoted lines, the text to look up and then its translation: one for a label and one
    // for the window's title.
    f.write("\"Smerovaci tabulka\"\r\n \"Routing table\"\r\n\"Service\"\r\n \"Servis\"\r\n");
  }
  ASSERT_TRUE(core::LoadDictionary(dct));
  network::Dbf1.Clear();
  network::Dbf1.SetActive(true);
  QStringList labels;
  QString title;
  testsupport::AnswerModal<TfServis>([&](TfServis *d) {
    // The texts are copied while the window is open, as its labels may not outlive it.
    title = d->windowTitle();
    for (const QLabel *l : d->findChildren<QLabel *>()) labels << l->text();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowServiceView();
  // Released before the checks, so a failure does not leave the dictionary loaded for the tests
  // that follow.
  core::ReleaseTranslation();
  network::Dbf1.Clear();
  EXPECT_EQ(title, u"Servis"_s);
  EXPECT_TRUE(labels.contains(u"Routing table"_s)) << labels.join(u", "_s).toStdString();
  EXPECT_FALSE(labels.contains(u"Smerovaci tabulka"_s));
}

// Station 2's port carries a table of ID 40, past the generator's IDs (the
// station editor keeps such an ID). Its row shows 40; the ID editor passed
// over it leaves it, and Ok writes the table back byte for byte.
TEST_F(RoutingGeneratorWindow, ATableWithAnIdPastTheRangeIsWrittenBackAsRead) {
  // 0x28 occurs twice here: first as the address 40 routed to IA 6, and as the last byte as the ID
  // 40.
  const QString high = core::BytesToHexText(record(2, hex("04ff910628ff9028")));
  network::Dbf1.First();
  network::Dbf1.MoveBy(1);
  network::Dbf1.SetPol("ST", "ST1", high);
  testsupport::AnswerModal<TfSmerTab>([](TfSmerTab *d) {
    auto *grid = d->findChild<QTableView *>(u"Tabulka"_s);
    auto *model = grid->model();
    // Makes sure that row 3 is still IA 6, the station whose record was changed.
    ASSERT_EQ(model->index(3, 0).data().toString(), u"6"_s);
    EXPECT_EQ(model->index(3, 3).data().toString(), u"40"_s);
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return bool(model->flags(model->index(3, 3)) & Qt::ItemIsEditable); }));
    // A click on the ID cell opens its editor. Nothing is typed: opening and leaving it must not
    // pull 40 into the editor's range.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(3, 3)).center());
    QSpinBox *eID = nullptr;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
      eID = grid->findChild<QSpinBox *>(u"eID"_s);
      return eID && eID->isVisible();
    }));
    EXPECT_EQ(eID->text(), u"40"_s);
    // Leaves the editor by going to another station's row, which closes it and gives it the chance
    // to write its value back.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(4, 4)).center());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return grid->currentIndex() == model->index(4, 4); }));
    EXPECT_EQ(model->index(3, 3).data().toString(), u"40"_s);
    QTest::mouseClick(d->findChild<QPushButton *>(u"butOk"_s), Qt::LeftButton);
  });
  bool changed = false;
  EXPECT_TRUE(EditRoutingTable(2, changed));
  EXPECT_EQ(stored(2), high);
  // The message text is asked for only when the check fails, so first() is not called on an empty
  // list.
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.first().text.toStdString();
}

// A changed ID takes the station out of the list of the selected ID: its addresses can no longer
// be edited there, and Ok writes it a table of its own under the new ID.
TEST_F(RoutingGeneratorWindow, IdEditorMovesAStationToAnotherTable) {
  testsupport::AnswerModal<TfSmerTab>([](TfSmerTab *d) {
    auto *grid = d->findChild<QTableView *>(u"Tabulka"_s);
    auto *model = grid->model();
    // The ID editor opens once the grid has settled (a timer of the window's).
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return bool(model->flags(model->index(3, 3)) & Qt::ItemIsEditable); }));
    grid->setFocus();
    grid->setCurrentIndex(model->index(3, 3));
    auto *eID = grid->findChild<QSpinBox *>(u"eID"_s);
    ASSERT_NE(eID, nullptr);
    eID->selectAll();
    QTest::keyClicks(eID, u"5"_s);
    QTest::keyClick(eID, Qt::Key_Return);
    // The delegate commits, then moves on, through queued calls.
    testsupport::WaitUntil([&] {
      // Both conditions are needed: the new ID appears first, and the address cell is locked by a
      // later step.
      return model->index(3, 3).data().toString() == u"5"_s &&
             !(model->flags(model->index(3, 4)) & Qt::ItemIsEditable);
    });
    EXPECT_EQ(model->index(3, 3).data().toString(), u"5"_s);
    EXPECT_FALSE(model->flags(model->index(3, 4)) & Qt::ItemIsEditable);  // no longer of the selected ID
    QTest::mouseClick(d->findChild<QPushButton *>(u"butOk"_s), Qt::LeftButton);
  });
  bool changed = false;
  EXPECT_TRUE(EditRoutingTable(2, changed));
  // The new table begins with N 1 instead of the 4 of the ID 2 list, still routes 40 to IA 6 and
  // ends with ID 5.
  EXPECT_EQ(stored(2), core::BytesToHexText(record(2, hex("01ff910628ff9005"))));
  // Written anew and not copied: the own address 0x11 now stands before the common 0x28, while the
  // stored table had them the other way round.
  EXPECT_EQ(stored(1), core::BytesToHexText(record(2, hex("04ff91051128ff9002"))));
}

// A stored N of 0 shows as 0, not as the 1 Ok would write; moved up off
// it, the arrows are in 1..255.
TEST_F(RoutingGeneratorWindow, StoredNumberOfPortAddresses0IsShown) {
  // Data[1] is the first byte of the table, N. It is changed in the image and in the record alike,
  // so both sources agree.
  params::StationImage.RouteTables[2].Data[1] = 0;
  network::Dbf1.First();
  network::Dbf1.SetPol("ST", "ST1", core::BytesToHexText(record(2, hex("00ff91052811ff9002"))));
  testsupport::AnswerModal<TfSmerTab>([](TfSmerTab *d) {
    auto *n = d->findChild<QSpinBox *>(u"SpinEdit1"_s);
    EXPECT_EQ(n->value(), 0);
    EXPECT_EQ(d->findChild<QLineEdit *>(u"eVyslednaTabulka"_s)->text().left(2), u"00"_s);
    QTest::keyClick(n, Qt::Key_Up);
    EXPECT_EQ(n->value(), 1);
    // Down from 1 has to stay at 1: once it has been left, 0 cannot be reached with the arrows.
    QTest::keyClick(n, Qt::Key_Down);
    EXPECT_EQ(n->value(), 1);
    QTest::mouseClick(d->findChild<QPushButton *>(u"butStorno"_s), Qt::LeftButton);
  });
  bool changed = false;
  EXPECT_FALSE(EditRoutingTable(2, changed));
}

TEST_F(RoutingGeneratorWindow, EnterInTheIdEditorGoesOnToTheNextStationsId) {
  testsupport::AnswerModal<TfSmerTab>([](TfSmerTab *d) {
    auto *grid = d->findChild<QTableView *>(u"Tabulka"_s);
    auto *model = grid->model();
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return bool(model->flags(model->index(2, 3)) & Qt::ItemIsEditable); }));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(2, 3)).center());
    // Each row's ID typed in turn, Enter after each.
    for (const auto &[r, typed] : {std::pair{2, u"4"_s}, std::pair{3, u"6"_s}}) {
      // Plain copies, because lambdas cannot capture structured bindings before C++20.
      const int row = r;
      const QString id = typed;
      QSpinBox *eID = nullptr;
      ASSERT_TRUE(testsupport::WaitUntil([&] {
        // Looked up anew for each row, as the editor found for the row before may be closed or
        // gone.
        eID = grid->findChild<QSpinBox *>(u"eID"_s);
        // The current cell is part of the condition: for row 3 it shows that Enter moved on by
        // itself, since no click leads there.
        return eID && eID->isVisible() && grid->currentIndex() == model->index(row, 3);
      })) << "row "
          << row;
      eID->selectAll();
      QTest::keyClicks(eID, id);
      QTest::keyClick(eID, Qt::Key_Return);
      ASSERT_TRUE(testsupport::WaitUntil([&] { return model->index(row, 3).data().toString() == id; }));
    }
    // After the ID of row 3 the next station is in row 4, though no ID is typed for it.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return grid->currentIndex() == model->index(4, 3); }));
    QTest::mouseClick(d->findChild<QPushButton *>(u"butStorno"_s), Qt::LeftButton);
  });
  bool changed = false;
  EXPECT_FALSE(EditRoutingTable(2, changed));
}

// An emptied ID is refused with a word when its editor is left, by Enter,
// by a click on another station or by Ok: the cell keeps its ID, the editor
// opens again on that station with what was typed, and a typed ID is then
// taken.
TEST_F(RoutingGeneratorWindow, AnEmptiedIdIsRefusedAndGivenBack) {
  enum Leave { Enter, OtherCell, Ok };
  for (const Leave leave : {Enter, OtherCell, Ok}) {
    SCOPED_TRACE(int(leave));
    // Messages add up over the three ways of leaving, so each round counts from here.
    const int messagesBefore = int(dialogs.messages.size());
    QStringList shown;
    bool kept = false, reopened = false, taken = false;
    testsupport::AnswerModal<TfSmerTab>([&](TfSmerTab *d) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));
      auto *grid = d->findChild<QTableView *>(u"Tabulka"_s);
      auto *model = grid->model();
      const auto editor = [grid]() -> QSpinBox * {
        for (auto *e : grid->viewport()->findChildren<QSpinBox *>(u"eID"_s))
          if (e->isVisible()) return e;
        return nullptr;
      };
      ASSERT_TRUE(testsupport::WaitUntil(
          [&] { return bool(model->flags(model->index(3, 3)) & Qt::ItemIsEditable); }));
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(3, 3)).center());
      // The keys are to go to an editor that is ready for them, so the focus is waited for and not
      // just the editor's appearance.
      ASSERT_TRUE(testsupport::WaitUntil([&] { return editor() && editor()->hasFocus(); }));
      QSpinBox *e = editor();
      QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(e, Qt::Key_Backspace);
      // Makes sure the field is really empty, as the refusal is about an empty text and not about
      // a value of 0.
      ASSERT_TRUE(e->text().isEmpty());
      if (leave == Enter)
        QTest::keyClick(e, Qt::Key_Return);
      else if (leave == OtherCell)
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(model->index(4, 4)).center());
      else
        QTest::mouseClick(d->findChild<QPushButton *>(u"butOk"_s), Qt::LeftButton);
      // The focus is part of the condition because the next keys are typed without clicking into
      // the editor first.
      EXPECT_TRUE(testsupport::WaitUntil(
          [&] { return int(dialogs.messages.size()) > messagesBefore && editor() && editor()->hasFocus(); }));
      for (int i = messagesBefore; i < dialogs.messages.size(); ++i) shown << dialogs.messages[i].text;
      kept = d->isVisible() && model->index(3, 3).data().toString() == u"2"_s;
      e = editor();
      ASSERT_NE(e, nullptr);
      // The editor comes back empty, not with the old ID, and on row 3 even when the click had
      // gone to row 4.
      reopened = e->text().isEmpty() && grid->currentIndex() == model->index(3, 3);
      QTest::keyClicks(e, u"4"_s);
      QTest::keyClick(e, Qt::Key_Return);
      taken = testsupport::WaitUntil([&] { return model->index(3, 3).data().toString() == u"4"_s; });
      QTest::mouseClick(d->findChild<QPushButton *>(u"butStorno"_s), Qt::LeftButton);
    });
    bool changed = false;
    EXPECT_FALSE(EditRoutingTable(2, changed));
    // One message for each way of leaving; two of them would mean that the closing of the editor
    // was handled twice.
    EXPECT_EQ(shown, QStringList{u"ID is empty."_s});
    EXPECT_TRUE(kept);
    EXPECT_TRUE(reopened);
    EXPECT_TRUE(taken);
    EXPECT_EQ(stored(2), core::BytesToHexText(record(2, hex("04ff910628ff9002"))));
  }
}

// Cancel pressed while an editor holds what cannot be taken (an emptied
// ID, an address out of range) closes the window: the refusal the editor's
// close gives out waits for the click and then has nothing to say.
TEST_F(RoutingGeneratorWindow, CancelWhileAnEditorHoldsARefusedEntryCloses) {
  // One entry that cannot be taken for each of the two kinds of editor: an ID left empty and an
  // address above 255.
  const struct {
    int column;
    const char16_t *typed;
  } cases[] = {{3, u""}, {4, u"300"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.column);
    const int messagesBefore = int(dialogs.messages.size());
    testsupport::AnswerModal<TfSmerTab>([&](TfSmerTab *d) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));
      auto *grid = d->findChild<QTableView *>(u"Tabulka"_s);
      auto *model = grid->model();
      const QModelIndex cell = model->index(3, c.column);
      ASSERT_TRUE(testsupport::WaitUntil([&] { return bool(model->flags(cell) & Qt::ItemIsEditable); }));
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
      // A click opens the editor in the ID column, while an address cell needs F2.
      if (c.column == 4) QTest::keyClick(grid, Qt::Key_F2);
      QWidget *editor = nullptr;
      ASSERT_TRUE(testsupport::WaitUntil([&] {
        // Taken from the focus so that the same lines work for both kinds of editor; it has to lie
        // inside the grid, or the grid itself could be mistaken for it.
        editor = QApplication::focusWidget();
        return editor && grid->viewport()->isAncestorOf(editor);
      }));
      QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(editor, Qt::Key_Backspace);
      QTest::keyClicks(editor, QString::fromUtf16(c.typed));
      // The button is held while the editor's close is handled.
      auto *cancel = d->findChild<QPushButton *>(u"butStorno"_s);
      // Press and release are sent apart, with the waiting events handled between them. A single
      // click would leave no room for the editor's close to be dealt with while the button is
      // down.
      QTest::mousePress(cancel, Qt::LeftButton);
      QCoreApplication::processEvents();
      QTest::mouseRelease(cancel, Qt::LeftButton);
    });
    bool changed = true;
    EXPECT_FALSE(EditRoutingTable(2, changed));
    // A refusal still queued when the window closed would come out here, before the messages are
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.messages.size(), messagesBefore);
    EXPECT_EQ(stored(2), core::BytesToHexText(record(2, hex("04ff910628ff9002"))));
  }
}
