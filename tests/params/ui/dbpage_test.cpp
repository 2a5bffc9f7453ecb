// The editor's "&Database" page offscreen: record fields typed with real
// keys and found in the record, records walked with the page's buttons,
// and a record without module stored from its address rows.
#include "params/ui/dbpage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "controls/stringgridmodel.h"
#include "controls/ui/keychar.h"
#include "core/globprom.h"
#include "core/waits.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/sampleconfig_test.h"
#include "params/samplestation_test.h"
#include "params/ui/tfparam.h"
#include "params/ui/tstringgrid1.h"
#include "support/testutil.h"

using namespace params;
using namespace paramstest;

namespace {

class DbPage : public SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    core::SetDelayClock(nullptr);
    network::TDBXML &db = network::Dbf1;
    db.Clear();
    db.SetTableName(dir_.filePath(QStringLiteral("net.xml")));
    db.ZipFileEn(false);
    db.SetActive(true);
    // Two records with a module, the second one filled in; a third without one.
    db.Add();
    db.SetPol("VF", "MODUL", "24");
    db.SetSevatAddr(1, 0x8001, 5, 0);
    db.SetPol("ZM", "NAZEV", "  Hill ");
    db.SetPol("ZM", "ZKRATKA", "H1");
    db.Add();
    db.SetPol("VF", "MODUL", "24");
    db.SetSevatAddr(1, 0x8001, 6, 0);
    db.SetPol("ZM", "NAZEV", "Valley");
    db.SetPol("ZM", "POLOHA_VD", "14.25.30E");
    db.SetPol("ZM", "POLOHA_SS", "50.02.05N");
    db.SetPol("ZM", "DATUM", "3.7.2021");
    db.SetPol("ZP", "ZARIZENI", "Meter M-Bus");
    db.Add();
    db.SetPol("VF", "MODUL", "0");
    db.SetPol("ZM", "NAZEV", "Bare");
    db.SetPol("VF", "ADR1", "8001H");
    ASSERT_TRUE(db.Save());
    db.First();
  }
  void TearDown() override {
    network::Dbf1.Clear();
    paramstest::ClearFillRecords();
    SampleConfig::TearDown();
  }
  static QLineEdit *edit(QWidget &w, const char *name) {
    auto *e = w.findChild<QLineEdit *>(QString::fromLatin1(name));
    EXPECT_NE(e, nullptr) << name;
    return e;
  }
  static void retype(QLineEdit *e, const QString &text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    e->setCursorPosition(0);
    QTest::keyClicks(e, text);
  }
  void lastIsAQx100WithoutItsDescription(network::TDBXML &db) {
    db.Last();
    db.SetPol("VF", "MODUL", "1");
    db.SetSevatAddr(1, 0x8001, 7, 0);
    ASSERT_TRUE(db.Save());
    ASSERT_TRUE(QFile::remove(dir_.filePath(u"QX100.PAR"_qs)));
  }
  // The last record in the editor, its address page chosen by a click.
  static void showLastOnAddressPage(TfParam &form, network::TDBXML &db, TStringGrid1 *&grid) {
    db.Last();
    form.SetDatabase(&db);
    form.NastaveniOvlPrvku(true);
    form.ShowDbRecordInEditor(db, false, true, true);
    ASSERT_FALSE(form.DbPage()->ParamVFOk);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto *tabs = form.findChild<QTabWidget *>(u"NazevVF"_qs);
    const int page = tabs->indexOf(form.findChild<QWidget *>(u"tlacAdrDbf"_qs));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
    grid = form.GridByName(u"GridAdrDbf"_qs);
    ASSERT_TRUE(grid->isVisible());
  }
  // A click on the first row's IA and a digit typed open the cell's editor.
  static void startIaEdit(TStringGrid1 *grid, Qt::Key digit, QLineEdit *&editor) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->Model()->index(1, 1)).center());
    QTest::keyClick(grid, digit);
    for (auto *e : grid->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
      if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
  }
  static QString stamp(int record) {
    network::TDBXML &db = network::Dbf1;
    db.First();
    db.MoveBy(record - 1);
    return db.GetPol("ZM", "NAZEV") + db.GetTimeStamp();
  }
};

TEST_F(DbPage, RecordFieldsAreShownAndStoredAsTyped) {
  network::TDBXML &db = network::Dbf1;
  db.MoveBy(1);
  TfParam form;
  form.SetDatabase(&db);
  form.NastaveniOvlPrvku(true);
  form.ShowDbRecordInEditor(db, false, true, true);
  EXPECT_EQ(form.windowTitle(), u"Edit station"_qs);
  EXPECT_EQ(edit(form, "eHlavniNazev")->text(), u" Valley"_qs);
  EXPECT_EQ(edit(form, "ePoloha_ss")->text(), u"50°02'05N''"_qs);
  EXPECT_EQ(edit(form, "ePoloha_vd")->text(), u"14°25'30E''"_qs);
  EXPECT_EQ(edit(form, "eDatum")->text(), u"03.07.2021"_qs);
  EXPECT_EQ(edit(form, "eDevPort")->text(), u"Meter M-Bus"_qs);
  EXPECT_TRUE(form.DbPage()->ParamVFOk);
  EXPECT_EQ(form.DbPage()->NazevOld, u"Valley"_qs);

  retype(edit(form, "eNazev"), u"Valley East"_qs);
  retype(edit(form, "ePoloha_ss"), u"501010N"_qs);
  retype(edit(form, "eNadm_vyska"), u"312"_qs);
  retype(edit(form, "eTYP_ANTENY"), u"Yagi"_qs);
  retype(edit(form, "eVYS_ANTENY"), u"12"_qs);
  retype(edit(form, "eSMER_ANTEN"), u"270"_qs);
  retype(edit(form, "ePoznamka"), u"new mast"_qs);
  retype(edit(form, "eDatum"), u"01022000"_qs);
  retype(edit(form, "eDevPort"), u"ignored"_qs);  // read-only, never stored
  QString error;
  ASSERT_TRUE(form.SaveEditorToDb(db, true, &error)) << error.toStdString();

  network::TDBXML again;
  again.SetTableName(db.TableName());
  again.ZipFileEn(false);
  again.SetActive(true);
  again.First();
  again.MoveBy(1);
  EXPECT_EQ(again.GetPol("ZM", "NAZEV"), u"Valley East"_qs);
  EXPECT_EQ(again.GetPol("ZM", "POLOHA_SS"), u"50.10.10N"_qs);
  EXPECT_EQ(again.GetPol("ZM", "POLOHA_VD"), u"14.25.30E"_qs);
  EXPECT_EQ(again.GetPol("ZM", "NADM_VYSKA"), u"312"_qs);
  EXPECT_EQ(again.GetPol("ZM", "TYP_ANTENY"), u"Yagi"_qs);
  EXPECT_EQ(again.GetPol("ZM", "VYS_ANTENY"), u"12"_qs);
  EXPECT_EQ(again.GetPol("ZM", "SMER_ANTEN"), u"270"_qs);
  EXPECT_EQ(again.GetPol("ZM", "POZNAMKA"), u"new mast"_qs);
  EXPECT_EQ(again.GetPol("ZM", "DATUM"), u"01.02.2000"_qs);
  EXPECT_EQ(again.GetPol("ZP", "ZARIZENI"), u"Meter M-Bus"_qs);
  EXPECT_EQ(again.GetPol("VF", "MODUL"), u"24"_qs);  // the image went with it

  // A date of year 0000 is not written; an emptied date is removed.
  retype(edit(form, "eDatum"), u"05060000"_qs);
  ASSERT_TRUE(form.SaveEditorToDb(db, true, &error));
  EXPECT_EQ(db.GetPol("ZM", "DATUM"), u"01.02.2000"_qs);
  retype(edit(form, "eDatum"), QString());
  EXPECT_TRUE(form.DbPage()->DiffersFromRecord(db));
  ASSERT_TRUE(form.SaveEditorToDb(db, true, &error));
  network::TDBXML reread;
  reread.SetTableName(db.TableName());
  reread.ZipFileEn(false);
  reread.SetActive(true);
  reread.First();
  reread.MoveBy(1);
  EXPECT_FALSE(reread.PolExist("ZM", "DATUM"));
  EXPECT_FALSE(form.DbPage()->DiffersFromRecord(db));
}

// The station file keeps its texts as 8-bit (Windows-1250) text: a
// character it cannot hold is refused with the beep as the name is typed,
// never stored as "?".
TEST_F(DbPage, NameCharactersTheStationFileCannotHoldAreRefused) {
  network::TDBXML &db = network::Dbf1;
  db.MoveBy(1);
  TfParam form;
  form.SetDatabase(&db);
  form.NastaveniOvlPrvku(true);
  form.ShowDbRecordInEditor(db, false, true, true);
  QLineEdit *name = edit(form, "eNazev");
  name->setFocus();
  name->end(false);
  const int beeps = controls::BeepCount();
  for (QChar ch : u" \u0436\u010D"_qs) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(name, &press);
  }
  EXPECT_EQ(name->text(), u"Valley \u010D"_qs);
  EXPECT_EQ(controls::BeepCount(), beeps + 1);
  QString error;
  ASSERT_TRUE(form.SaveEditorToDb(db, true, &error)) << error.toStdString();
  db.First();
  db.MoveBy(1);
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), u"Valley \u010D"_qs);
}

TEST_F(DbPage, WalkingRecordsWritesOnlyWhatChanged) {
  network::TDBXML &db = network::Dbf1;
  TfParam form;
  form.SetDatabase(&db);
  form.NastaveniOvlPrvku(true);
  form.ShowDbRecordInEditor(db, false, true, true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(edit(form, "eNazev")->text(), u"Hill"_qs);
  const QString first = stamp(1), second = stamp(2);
  db.First();
  auto *prior = form.findChild<QPushButton *>(u"tlPred"_qs);
  auto *next = form.findChild<QPushButton *>(u"tlNasled"_qs);
  // Back from the first record wraps to the last, which has no module.
  QTest::mouseClick(prior, Qt::LeftButton);
  EXPECT_EQ(edit(form, "eNazev")->text(), u"Bare"_qs);
  EXPECT_FALSE(form.DbPage()->ParamVFOk);
  EXPECT_EQ(stamp(1), first);  // nothing changed: nothing written
  db.Last();
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(edit(form, "eNazev")->text(), u"Hill"_qs);
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(edit(form, "eNazev")->text(), u"Valley"_qs);
  EXPECT_EQ(stamp(2), second);

  // A change is written when the page moves on, and saved.
  db.First();
  db.MoveBy(1);
  retype(edit(form, "eZkratka"), u"V2"_qs);
  // An activation of the window takes the shown texts again.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(&form, &activate);
  EXPECT_EQ(form.DbPage()->ZkratkaOld, u"V2"_qs);
  QTest::mouseClick(next, Qt::LeftButton);
  network::TDBXML again;
  again.SetTableName(db.TableName());
  again.ZipFileEn(false);
  again.SetActive(true);
  again.First();
  again.MoveBy(1);
  EXPECT_EQ(again.GetPol("ZM", "ZKRATKA"), u"V2"_qs);
  EXPECT_FALSE(again.PolExist("ZM", "POLOHA_VD") && again.GetPol("ZM", "POLOHA_VD") != u"14.25.30E"_qs);
}

// A position typed off the globe is refused where it would be stored: the
// record stays shown, unchanged, with the focus on the field.
TEST_F(DbPage, PositionOffTheGlobeIsRefusedAndTheRecordStaysShown) {
  network::TDBXML &db = network::Dbf1;
  db.MoveBy(1);
  TfParam form;
  form.SetDatabase(&db);
  form.NastaveniOvlPrvku(true);
  form.ShowDbRecordInEditor(db, false, true, true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QApplication::setActiveWindow(&form);
  const QString before = stamp(2);
  db.First();
  db.MoveBy(1);
  auto *next = form.findChild<QPushButton *>(u"tlNasled"_qs);
  const struct {
    const char *field, *typed;
  } refused[] = {{"ePoloha_ss", "507599N"},
                 {"ePoloha_ss", "910000N"},
                 {"ePoloha_ss", "900001N"},
                 {"ePoloha_vd", "146000E"},
                 {"ePoloha_vd", "140060E"}};
  for (const auto &c : refused) {
    QLineEdit *e = edit(form, c.field);
    retype(e, QString::fromLatin1(c.typed));
    dialogs_.messages.clear();
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_EQ(dialogs_.messages.size(), 1) << c.typed;
    EXPECT_EQ(dialogs_.messages[0].text, u"Value out of range."_qs);
    EXPECT_EQ(edit(form, "eNazev")->text(), u"Valley"_qs) << c.typed;
    EXPECT_EQ(form.window()->focusWidget(), e) << c.typed;
    // The store refuses it as well.
    QString error;
    EXPECT_FALSE(form.SaveEditorToDb(db, true, &error)) << c.typed;
    EXPECT_EQ(error, u"Value out of range."_qs);
    EXPECT_EQ(stamp(2), before) << c.typed;
    db.First();
    db.MoveBy(1);
    retype(e, QString::fromLatin1(c.field[8] == 's' ? "500205N" : "142530E"));
  }
  // Closing with "Save changes?" answered Yes keeps the window open too.
  retype(edit(form, "ePoloha_ss"), u"507599N"_qs);
  dialogs_.messages.clear();
  dialogs_.answerMessage(core::mbYes);
  QTest::mouseClick(form.findChild<QPushButton *>(u"butZavrit"_qs), Qt::LeftButton);
  ASSERT_EQ(dialogs_.messages.size(), 2);
  EXPECT_EQ(dialogs_.messages[0].text, u"Save changes?"_qs);
  EXPECT_EQ(dialogs_.messages[1].text, u"Value out of range."_qs);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.window()->focusWidget(), edit(form, "ePoloha_ss"));
  EXPECT_EQ(stamp(2), before);
  db.First();
  db.MoveBy(1);
  retype(edit(form, "ePoloha_ss"), u"500205N"_qs);

  // A longitude past 90 degrees is on the globe and is stored.
  retype(edit(form, "ePoloha_vd"), u"950000E"_qs);
  dialogs_.messages.clear();
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_EQ(edit(form, "eNazev")->text(), u"Bare"_qs);
  db.First();
  db.MoveBy(1);
  EXPECT_EQ(db.GetPol("ZM", "POLOHA_VD"), u"95.00.00E"_qs);
  EXPECT_EQ(db.GetPol("ZM", "POLOHA_SS"), u"50.02.05N"_qs);
}

// A record whose parameters cannot be loaded shows its addresses in a grid
// that is edited in place: a changed cell goes into the entry its row shows,
// a cleared NA takes the entry away, a new row takes an entry of its own,
// and the entries the grid does not show stay. Rows that are no addresses
// store nothing and keep the record shown.
TEST_F(DbPage, DatabaseAddressGridIsEditedInPlaceAndKeepsWhatItDoesNotShow) {
  network::TDBXML &db = network::Dbf1;
  db.Last();
  db.SetPol("VF", "MODUL", "1");  // a QX-100 whose description file is missing
  db.SetSevatAddr(1, 0x8001, 5, 0);
  db.SetSevatAddr(2, 0x8001, 6, 0x81);  // port 2, with the exists bit
  db.SetSevatAddr(3, 0x8201, 7, 5);     // port 6: not shown
  db.SetSevatAddr(7, 0x8005, 9, 0);     // after unused entries
  ASSERT_TRUE(db.Save());
  ASSERT_TRUE(QFile::remove(dir_.filePath(u"QX100.PAR"_qs)));
  TfParam form;
  form.SetDatabase(&db);
  form.NastaveniOvlPrvku(true);
  form.ShowDbRecordInEditor(db, false, true, true);
  ASSERT_FALSE(form.DbPage()->ParamVFOk);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto *grid = form.GridByName(u"GridAdrDbf"_qs);
  ASSERT_NE(grid, nullptr);
  auto *tabs = form.findChild<QTabWidget *>(u"NazevVF"_qs);
  const auto showAddresses = [tabs, &form] {
    const int page = tabs->indexOf(form.findChild<QWidget *>(u"tlacAdrDbf"_qs));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
  };
  showAddresses();
  ASSERT_TRUE(grid->isVisible());
  EXPECT_EQ(grid->Model()->Row(1), (QStringList{u"8001"_qs, u"5"_qs, u"1"_qs}));
  EXPECT_EQ(grid->Model()->Row(2), (QStringList{u"8001"_qs, u"6"_qs, u"2"_qs}));
  EXPECT_EQ(grid->Model()->Row(3), (QStringList{u"8005"_qs, u"9"_qs, u"1"_qs}));
  const auto cellEditor = [grid]() -> QLineEdit * {
    for (auto *e : grid->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
      if (e->isVisible()) return e;
    return nullptr;
  };
  const auto clickCell = [grid](int col, int row) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->Model()->index(row, col)).center());
  };

  // The heading row takes no edit.
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                     grid->visualRect(grid->Model()->index(0, 1)).center());
  EXPECT_EQ(cellEditor(), nullptr);
  // Typing into a cell replaces its text; Enter takes it.
  clickCell(1, 2);
  QTest::keyClick(grid, Qt::Key_1);
  QLineEdit *editor = cellEditor();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_6);
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid->Cells(1, 2) == u"16"_qs; }, 30000));
  EXPECT_EQ(grid->Cells(1, 2), u"16"_qs);
  EXPECT_TRUE(form.isVisible());  // Enter took the edit, not the window
  // Enter opens a cell; an NA cleared takes its entry away.
  clickCell(0, 1);
  QTest::keyClick(grid, Qt::Key_Return);
  editor = cellEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), u"8001"_qs);
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return grid->Cells(0, 1).isEmpty(); }, 30000));
  // Esc drops an edit; what is no hex digit cannot be typed.
  clickCell(0, 3);
  QTest::keyClick(grid, Qt::Key_F2);
  editor = cellEditor();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_End);
  QTest::keyClicks(editor, u"G7"_qs);  // no hex digit, and a fifth one
  EXPECT_EQ(editor->text(), u"8005"_qs);
  QTest::keyClick(editor, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->CellEditOpen(); }, 30000));
  EXPECT_TRUE(form.isVisible());
  // A new address, cell by cell with Tab.
  clickCell(0, 4);
  QTest::keyClick(grid, Qt::Key_8);
  editor = cellEditor();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, u"002"_qs);
  QTest::keyClick(editor, Qt::Key_Tab);
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid->Cells(0, 4) == u"8002"_qs; }, 30000));
  EXPECT_EQ(grid->Cells(0, 4), u"8002"_qs);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cellEditor() != nullptr; }, 30000));
  QTest::keyClicks(cellEditor(), u"20"_qs);
  QTest::keyClick(cellEditor(), Qt::Key_Tab);
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid->Cells(1, 4) == u"20"_qs; }, 30000));
  EXPECT_EQ(grid->Cells(1, 4), u"20"_qs);
  ASSERT_NE(cellEditor(), nullptr);
  QTest::keyClicks(cellEditor(), u"1"_qs);
  QTest::keyClick(cellEditor(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return grid->Model()->Row(4) == (QStringList{u"8002"_qs, u"20"_qs, u"1"_qs});
      },
      30000));
  EXPECT_EQ(grid->Model()->Row(4), (QStringList{u"8002"_qs, u"20"_qs, u"1"_qs}));

  // Moving on stores the record and saves the network file.
  QTest::mouseClick(form.findChild<QPushButton *>(u"tlNasled"_qs), Qt::LeftButton);
  EXPECT_EQ(edit(form, "eNazev")->text(), u"Hill"_qs);
  network::TDBXML again;
  again.SetTableName(db.TableName());
  again.ZipFileEn(false);
  again.SetActive(true);
  again.Last();
  for (const char *emptied : {"ADR1", "LADR1", "ROUTTAB1"}) {
    EXPECT_TRUE(again.PolExist("VF", emptied)) << emptied;
    EXPECT_EQ(again.GetPol("VF", emptied), QString()) << emptied;
  }
  EXPECT_EQ(again.GetPol("VF", "LADR2"), u"16"_qs);
  EXPECT_EQ(again.GetPol("VF", "ROUTTAB2"), u"129"_qs);  // the port did not change
  EXPECT_EQ(again.GetPol("VF", "ADR3"), u"8201H"_qs);
  EXPECT_EQ(again.GetPol("VF", "ADR7"), u"8005H"_qs);
  EXPECT_EQ(again.GetPol("VF", "ADR4"), u"8002"_qs);  // the lowest entry holding nothing
  EXPECT_EQ(again.GetPol("VF", "LADR4"), u"20"_qs);
  EXPECT_EQ(again.GetPol("VF", "ROUTTAB4"), u"0"_qs);

  // An address without its IA: said so, nothing stored, the record stays.
  db.Last();
  form.ShowDbRecordInEditor(db, false, true, true);
  showAddresses();
  const QByteArray before = testsupport::ReadAll(db.TableName());
  EXPECT_EQ(grid->Model()->Row(1), (QStringList{u"8001"_qs, u"16"_qs, u"2"_qs}));
  EXPECT_EQ(grid->Model()->Row(2), (QStringList{u"8002"_qs, u"20"_qs, u"1"_qs}));
  EXPECT_EQ(grid->Model()->Row(3), (QStringList{u"8005"_qs, u"9"_qs, u"1"_qs}));
  clickCell(0, 4);
  QTest::keyClicks(grid, u"8"_qs);
  ASSERT_NE(cellEditor(), nullptr);
  QTest::keyClicks(cellEditor(), u"003"_qs);
  QTest::keyClick(cellEditor(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid->Cells(0, 4) == u"8003"_qs; }, 30000));
  EXPECT_EQ(grid->Cells(0, 4), u"8003"_qs);
  dialogs_.messages.clear();
  QTest::mouseClick(form.findChild<QPushButton *>(u"tlNasled"_qs), Qt::LeftButton);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0].text, u"Interface address is empty."_qs);
  EXPECT_EQ(edit(form, "eNazev")->text(), u"Bare"_qs);
  EXPECT_EQ(testsupport::ReadAll(db.TableName()), before);
}

// The address grid refuses an IA another station of the network holds, as
// the address dialog does: said, nothing stored, the record stays shown.
// An IA no station holds is then taken.
TEST_F(DbPage, AddressGridRefusesAnIaAnotherStationHolds) {
  network::TDBXML &db = network::Dbf1;
  ASSERT_NO_FATAL_FAILURE(lastIsAQx100WithoutItsDescription(db));
  // The network opened: Hill holds IA 5 and Valley IA 6.
  ASSERT_TRUE(network::ReadNetwork(db));
  const auto closeNetwork = qScopeGuard([] { network::ClearNetwork(); });
  ASSERT_EQ(network::Net().ActiveNa, 0x8001);
  TfParam form;
  TStringGrid1 *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(showLastOnAddressPage(form, db, grid));
  ASSERT_EQ(grid->Model()->Row(1), (QStringList{u"8001"_qs, u"7"_qs, u"1"_qs}));
  const auto typeIa = [grid](Qt::Key digit) {
    QLineEdit *editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(startIaEdit(grid, digit, editor));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([grid] { return !grid->CellEditOpen(); }, 30000));
  };

  const QByteArray before = testsupport::ReadAll(db.TableName());
  ASSERT_NO_FATAL_FAILURE(typeIa(Qt::Key_5));
  ASSERT_EQ(grid->Cells(1, 1), u"5"_qs);
  dialogs_.messages.clear();
  QTest::mouseClick(form.findChild<QPushButton *>(u"tlNasled"_qs), Qt::LeftButton);
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0].text, u"Interface address 5 exist yet."_qs);
  EXPECT_EQ(edit(form, "eNazev")->text(), u"Bare"_qs);
  EXPECT_EQ(testsupport::ReadAll(db.TableName()), before);

  ASSERT_NO_FATAL_FAILURE(typeIa(Qt::Key_8));
  dialogs_.messages.clear();
  QTest::mouseClick(form.findChild<QPushButton *>(u"tlNasled"_qs), Qt::LeftButton);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
  network::TDBXML again;
  again.SetTableName(db.TableName());
  again.ZipFileEn(false);
  again.SetActive(true);
  again.Last();
  EXPECT_EQ(again.GetPol("VF", "LADR1"), u"8"_qs);
}

// A cell left with what is no address: said at once, the cell keeps what
// was typed and is edited again, however it was left; a store by "Next"
// meanwhile says it once and keeps the record. What can stand is taken
// without a word.
TEST_F(DbPage, AddressGridRefusesACellAsItIsLeft) {
  network::TDBXML &db = network::Dbf1;
  ASSERT_NO_FATAL_FAILURE(lastIsAQx100WithoutItsDescription(db));
  TfParam form;
  TStringGrid1 *grid = nullptr;
  auto *next = form.findChild<QPushButton *>(u"tlNasled"_qs);
  const QByteArray before = testsupport::ReadAll(db.TableName());
  const auto cellEditor = [&grid]() -> QLineEdit * {
    for (auto *e : grid->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
      if (e->isVisible()) return e;
    return nullptr;
  };
  const auto clickCell = [&grid](int col, int row) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->Model()->index(row, col)).center());
  };
  enum Leave { Enter, Tab, OtherRow, Next };
  struct Case {
    const char *name;
    int col;
    const char *typed;  // replaces the cell's text; "" empties it
    Leave leave;
    const char *told;
  } cases[] = {
      {"hex IA without its H, Enter", 1, "1A", Enter, "Interface address out of range. 1A"},
      {"IA past 16 bits, Tab", 1, "70000", Tab, "Interface address out of range. 70000"},
      {"IA emptied, another row", 1, "", OtherRow, "Interface address is empty."},
      {"hex IA without its H, Next", 1, "1A", Next, "Interface address out of range. 1A"},
      {"NA of an H alone, another row", 0, "H", OtherRow, "Network address out of range. H"},
      {"port 16, Enter", 2, "16", Enter, "Port out of range. 16"},
      {"port 0, Next", 2, "0", Next, "Port out of range. 0"},
      {"port emptied, Tab", 2, "", Tab, "Port is empty."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(showLastOnAddressPage(form, db, grid));
    ASSERT_EQ(grid->Model()->Row(1), (QStringList{u"8001"_qs, u"7"_qs, u"1"_qs}));
    dialogs_.messages.clear();
    const QString typed = QString::fromLatin1(c.typed);
    clickCell(c.col, 1);
    QTest::keyClick(grid, Qt::Key_1);
    QLineEdit *editor = cellEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, typed);
    ASSERT_EQ(editor->text(), typed);
    switch (c.leave) {
      case Enter:
        QTest::keyClick(editor, Qt::Key_Return);
        break;
      case Tab:
        QTest::keyClick(editor, Qt::Key_Tab);
        break;
      case OtherRow:
        clickCell(0, 2);
        break;
      case Next:
        QTest::mouseClick(next, Qt::LeftButton);
        break;
    }
    // Said, and back in its cell with what was typed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          QLineEdit *e = cellEditor();
          return !dialogs_.messages.isEmpty() && e &&
                 grid->currentIndex() == grid->Model()->index(1, c.col) && QApplication::focusWidget() == e;
        },
        30000));
    EXPECT_EQ(cellEditor()->text(), typed);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].text, QString::fromLatin1(c.told));
    EXPECT_EQ(grid->Cells(c.col, 1), typed);
    EXPECT_EQ(edit(form, "eNazev")->text(), u"Bare"_qs);
    // Enter again on what was refused: refused again, nothing else said.
    dialogs_.messages.clear();
    QTest::keyClick(cellEditor(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_.messages.isEmpty() && cellEditor(); }, 30000));
    EXPECT_EQ(cellEditor()->text(), typed);
    EXPECT_EQ(dialogs_.messages.size(), 1);
    // Esc leaves the cell as typed; the store refuses it at last.
    QTest::keyClick(cellEditor(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->CellEditOpen(); }, 30000));
    dialogs_.messages.clear();
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].text, QString::fromLatin1(c.told));
    EXPECT_EQ(edit(form, "eNazev")->text(), u"Bare"_qs);
    EXPECT_EQ(testsupport::ReadAll(db.TableName()), before);
  }

  // An IA that can stand is taken as the cell is left, without a word.
  ASSERT_NO_FATAL_FAILURE(showLastOnAddressPage(form, db, grid));
  dialogs_.messages.clear();
  clickCell(1, 1);
  QTest::keyClick(grid, Qt::Key_1);
  ASSERT_NE(cellEditor(), nullptr);
  QTest::keyClicks(cellEditor(), u"AH"_qs);
  clickCell(0, 2);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return grid->Cells(1, 1) == u"1AH"_qs && !grid->CellEditOpen(); }, 30000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.value(0).text.toStdString();
  EXPECT_EQ(grid->currentIndex(), grid->Model()->index(2, 0));
}

// Leaving a refused cell by closing the window says nothing of it.
TEST_F(DbPage, AddressGridSaysNothingOfACellLeftByClosingTheWindow) {
  network::TDBXML &db = network::Dbf1;
  ASSERT_NO_FATAL_FAILURE(lastIsAQx100WithoutItsDescription(db));
  TfParam form;
  TStringGrid1 *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(showLastOnAddressPage(form, db, grid));
  QLineEdit *editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(startIaEdit(grid, Qt::Key_1, editor));
  QTest::keyClicks(editor, u"A"_qs);
  dialogs_.messages.clear();
  dialogs_.answerMessage(core::mbNo);  // "Save changes?"
  form.close();
  ASSERT_FALSE(form.isVisible());
  QCoreApplication::processEvents();
  for (const core::MessageRequest &m : std::as_const(dialogs_.messages))
    EXPECT_FALSE(m.text.startsWith(u"Interface address"_qs)) << m.text.toStdString();
}

TEST_F(DbPage, DateTheMaskRejectsIsReported) {
  network::TDBXML &db = network::Dbf1;
  db.SetPol("ZM", "DATUM", "yesterday");
  TfParam form;
  form.NastaveniOvlPrvku(true);
  form.ShowDbRecordInEditor(db, false, true, true);
  ASSERT_FALSE(dialogs_.messages.isEmpty());
  EXPECT_EQ(dialogs_.messages.back().text, u"Invalid date format"_qs);
  EXPECT_EQ(edit(form, "eDatum")->text(), u".."_qs);
  EXPECT_EQ(edit(form, "eNazev")->text(), u"Hill"_qs);  // the rest is shown
  // What could not be shown is not taken away by a save.
  EXPECT_FALSE(form.DbPage()->DiffersFromRecord(db));
  QString error;
  ASSERT_TRUE(form.SaveEditorToDb(db, false, &error));
  EXPECT_EQ(db.GetPol("ZM", "DATUM"), u"yesterday"_qs);
}

TEST_F(DbPage, FirmwareHintsNameBasicParametersAndProtocols) {
  core::FirmwareHistory = {
      {6, {{u"020A01"_qs, {{0xFFFF, 1}, {9, 1}, {1, 1}, {0x10, 0}}}, {u"020B00"_qs, {{0xFFFF, 1}}}}},
      {7, {{u"020A01"_qs, {{0x20, 1}}}}}};
  QStringList hints;
  BuildFwUpdateHints(6, u"020A01"_qs, {0xFFFF, 9, 0x10, 1}, hints);
  ASSERT_EQ(hints.size(), 1);
  EXPECT_EQ(
      hints[0],
      u"For correct operation of the station, regarding basic parameters, a For correct operation of the "
      u"station, regarding protocol parameters, Transparent,Modbus RTU the FW must be updated to latest "
      u"version."_qs);
  EXPECT_TRUE(
      hints[0].startsWith(u"For correct operation of the station, regarding basic parameters, a For "
                          u"correct operation of the station, regarding protocol parameters,"_qs))
      << hints[0].toStdString();
  EXPECT_TRUE(hints[0].endsWith(u" the FW must be updated to latest version."_qs));
  EXPECT_EQ(FwHintFlag(0, 0, 0x10), 0);
  EXPECT_EQ(FwHintFlag(0, 0, 9), 1);
  EXPECT_EQ(FwHintFlag(5, 0, 9), 0);
  BuildFwUpdateHints(6, u"020C00"_qs, {0xFFFF}, hints);
  EXPECT_TRUE(hints.isEmpty());
  // Protocols alone: the sentence starts with its capital.
  BuildFwUpdateHints(7, u"020A01"_qs, {0xFFFF, 0x20}, hints);
  ASSERT_EQ(hints.size(), 1);
  EXPECT_EQ(hints[0],
            u"For correct operation of the station, regarding protocol parameters, Modbus TCP the FW "
            u"must be updated to latest version."_qs);
  core::FirmwareHistory.clear();
}

}  // namespace
