// The editor's "&Save" and "Di&ff." buttons against a real network file
// and the station simulator.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "controls/ui/tlistboxex.h"
#include "core/globprom.h"
#include "core/waits.h"
#include "link/livelink.h"
#include "link/requestengine.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/compare.h"
#include "params/configwrite.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/paramformat.h"
#include "params/sampleconfig_test.h"
#include "params/samplestation_test.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tfparam.h"
#include "params/ui/tftablist.h"
#include "params/ui/tstringgrid1.h"
#include "support/chosenstation.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

using namespace params;
using namespace paramstest;

namespace {

// Drives the parameter editor's Save and difference buttons and checks where an edited value ends
// up: the loaded image, the open network file, its copy on disk, and the write request the
// simulated station receives. The fixture builds a one-station record in the shared Dbf1 and loads
// the shared image from it, so an edit makes image and record disagree. Tests then open an editor
// in database or station mode, click, and compare the results with the texts kept before and after
// the edit. Record, image and store state are global, so each test relies on the fixture
// rebuilding them first.
class ParamSave : public SampleConfig {
 protected:
  void SetUp() override {
    SampleConfig::SetUp();
    core::Settings.Adresare.Sestavy = dir_.filePath(QStringLiteral("reports"));
    DbStoreState() = {};
    // The timed messages of a save wait on the real clock.
    core::SetDelayClock(nullptr);
    // A QX-300B record in the open network file, and the image loaded from it.
    network::TDBXML &db = network::Dbf1;
    // Dbf1 outlives a test, so it is emptied before it gets this test's file name and its single
    // record.
    db.Clear();
    db.SetTableName(dir_.filePath(QStringLiteral("net.xml")));
    db.ZipFileEn(false);
    db.SetActive(true);
    db.Add();
    db.SetPol("VF", "MODUL", "24");
    db.SetSevatAddr(1, 0x8001, 5, 0);
    ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
    DbStoreState().ImageFromRecord = false;  // stored whole, as a station read is
    QString error;
    ASSERT_TRUE(SaveImageToDb(true, db, nullptr, &error)) << error.toStdString();
    // The image is dropped and read back from the record just stored, so both sides start out
    // equal and a later difference can come only from what the test itself changes.
    ResetImageState();
    db.First();
    ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
    freq = FindParam(fileOf("QX300B.PAR"), QStringLiteral("KMITOCET"));
    ASSERT_NE(freq, nullptr);
    // Taken before any edit, this is the text the record holds and the one a return to the
    // record's values must give again.
    ParamStoreText(*freq, stored);
  }
  // Editors are locals of the tests and already destroyed here. The difference list is a shared
  // window that can still be open, so it is closed before the data is cleared and does not show up
  // in the next test.
  void TearDown() override {
    if (TabListWindow().isVisible()) TabListWindow().close();
    network::Dbf1.Clear();
    paramstest::ClearFillRecords();
    SampleConfig::TearDown();
  }
  // The frequency edited in the image, as the value editor would.
  void editFrequency() {
    SetParamFromText(*freq, fileOf("QX300B.PAR"), QStringLiteral("433200"));
    ParamStoreText(*freq, edited);
    // Equal texts would let the later record checks pass without any save having happened.
    ASSERT_NE(stored, edited);
  }
  static QString recordFrequency() {
    network::TDBXML &db = network::Dbf1;
    // The field is read from the current record, and a save or an added station may have moved
    // that, so the first record is selected again.
    db.First();
    return db.GetPol("VF", "KMITOCET").trimmed();
  }
  static void click(TfParam &form, const char *name) {
    auto *button = form.findChild<QPushButton *>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr);
    // A disabled button would ignore the click and the test would fail far from the cause. A
    // failed ASSERT leaves only this helper, though; the calling test runs on.
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  TEditPar *freq = nullptr;
  // The edited text stays empty until editFrequency() has run, so a test comparing with it must
  // call that first.
  QString stored, edited;
};

TEST_F(ParamSave, DatabaseModeSaveRewritesTheRecordAndTheFile) {
  editFrequency();
  TfParam form;
  form.SetDatabase(&network::Dbf1);
  form.NastaveniOvlPrvku(true);
  form.FillAllPages(false);
  click(form, "tlDoDBF");
  EXPECT_EQ(recordFrequency(), edited.trimmed());
  EXPECT_EQ(StationImage.ReadBasicBlock, BasicConfigBlock);  // taken as read
  // The file on disk holds the new value too.
  network::TDBXML again;
  // A second table object opened on the same file name reads what was written to disk, where
  // recordFrequency() sees only the table in memory.
  again.SetTableName(network::Dbf1.TableName());
  again.ZipFileEn(false);
  again.SetActive(true);
  again.First();
  EXPECT_EQ(again.GetPol("VF", "KMITOCET").trimmed(), edited.trimmed());
  EXPECT_TRUE(form.findChild<QPushButton *>(QStringLiteral("tlDoDBF"))->isEnabled());
}

// The station's address moved to NA 4321 in the address dialog, then Save:
// in a network of one station the editor takes the new network over; in a
// network of two the other station's addresses stay in the active one.
TEST_F(ParamSave, DatabaseModeSaveShowsItsProgressAndTakesOverANewNetworkAddressOfTheOnlyStation) {
  for (const int stations : {1, 2}) {
    SCOPED_TRACE(stations);
    // The first round leaves 4321 both as the active network and in the image, so each round puts
    // the two back to 8001 before its editor is opened.
    network::Net().ActiveNa = 0x8001;
    StationImage.AddrNa[1] = 0x8001;
    network::TDBXML &db = network::Dbf1;
    if (stations == 2) {
      db.Add();
      db.SetPol("VF", "MODUL", "24");
      db.SetSevatAddr(1, 0x8001, 6, 0);
    }
    db.First();
    ASSERT_EQ(db.Count(), stations);
    TfParam form;
    form.SetDatabase(&db);
    form.NastaveniOvlPrvku(true);
    form.Pages().ActiveNa = 0x8001;
    form.FillAllPages(false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.findChild<QTabWidget *>(QStringLiteral("NazevVF"))
        ->setCurrentWidget(form.findChild<QWidget *>(QStringLiteral("tlacAdresy")));
    TStringGrid1 *grid = form.GridByName(QStringLiteral("GridAdr"));
    // Row 0 holds the headings, so row 1 is the first address; the click makes it the row that
    // Button31 edits.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 0)).center());
    // The answer is prepared before the click on Button31, because the modal dialog holds that
    // click until it is closed.
    testsupport::AnswerModal<TfEditAdr>([](TfEditAdr *d) {
      auto *na = d->findChild<QLineEdit *>(QStringLiteral("eCisSite"));
      na->setFocus();
      na->selectAll();
      QTest::keyClicks(na, QStringLiteral("4321"));
      QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    click(form, "Button31");
    // The typed digits are taken as hexadecimal: 4321 becomes 0x4321.
    ASSERT_EQ(StationImage.AddrNa[1], 0x4321);
    QList<int> steps;
    // Connected only after the address edit, so the list holds just the steps of the save: half,
    // full, then back to 0.
    QObject::connect(form.findChild<QProgressBar *>(QStringLiteral("ProgressBar1")),
                     &QProgressBar::valueChanged, [&steps](int v) { steps << v; });
    click(form, "tlDoDBF");
    EXPECT_EQ(steps, (QList<int>{50, 100, 0}));
    EXPECT_EQ(network::Net().ActiveNa, stations == 1 ? 0x4321 : 0x8001);
    db.First();
    EXPECT_TRUE(db.GetPol("VF", "ADR1").trimmed().startsWith(u"4321"));  // stored as the NA text
    EXPECT_TRUE(form.RefreshMapAfterClose);
    EXPECT_FALSE(form.ZmenaSmerTab);
    form.close();
  }
  // The active network is global and would otherwise carry over into the following tests.
  network::Net().ActiveNa = 0;
}

TEST_F(ParamSave, StationModeSaveWritesTheStationAndItsMatchedRecord) {
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  ASSERT_TRUE(testsupport::ChooseOnlyStation(net, link.sim.config.IA, qint32(link.sim.config.SN)));
  // Requests of class 1, code 6 are the configuration writes; the simulator answers them with
  // status 0, so the save can run through to the record.
  link.sim.setStatusReplies(1, 6, {0});
  ReadModuleId = 24;
  editFrequency();
  // Ties the chosen station to record 1, which is how one click on Save reaches both the station
  // and the file.
  DbStoreState().MatchedDbStation = 1;
  TfParam form;
  form.NastaveniOvlPrvku(false);
  form.FillAllPages(false);
  click(form, "tlDoDBF");
  int writes = 0;
  // The comparison adds 1 for a write request and 0 for any other, so reads made along the way do
  // not count.
  for (const auto &r : link.sim.requests) writes += r.cls() == 1 && r.code() == 6;
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(recordFrequency(), edited.trimmed());
  // Station and record agree again: nothing left to show.
  EXPECT_FALSE(form.findChild<QPushButton *>(QStringLiteral("butAdrRozdil"))->isEnabled());
}

TEST_F(ParamSave, SampleSetWriteCarriesTheEditAndTheRecordKeepsItsAddresses) {
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  ASSERT_TRUE(testsupport::ChooseOnlyStation(net, link.sim.config.IA, qint32(link.sim.config.SN)));
  link.sim.setStatusReplies(1, 6, {0});
  ReadModuleId = 24;
  editFrequency();  // 433200 kHz
  DbStoreState().MatchedDbStation = 1;
  {
    TfParam form;
    form.NastaveniOvlPrvku(false);
    form.FillAllPages(false);
    click(form, "tlDoDBF");
  }
  QByteArray write;
  // Should several writes have been sent, the last one is kept; with none, the array stays empty
  // and the size check below stops the test.
  for (const auto &r : link.sim.requests)
    if (r.cls() == 1 && r.code() == 6) write = r.frame.data;
  // 01 06, the read stamp, then the basic section: 10, its length, the bytes
  // from write position 1.
  ASSERT_GT(write.size(), 6 + 54);
  EXPECT_EQ(quint8(write[4]), 0x10);
  EXPECT_GE(quint8(write[5]), 54);
  // Six bytes precede the section's data, so position p lies at index 6 + p - 1. The frequency at
  // positions 52 to 54 holds two decimal digits a byte: 433200 gives 43 32 00.
  EXPECT_EQ(write.mid(6 + 51, 3).toHex(' '), QByteArray("43 32 00"));
  // The address table from position 12: NA 8001, IA 0005, route 0.
  EXPECT_EQ(write.mid(6 + 11, 5).toHex(' '), QByteArray("80 01 00 05 00"));

  // Two saves of the record: its addresses stay.
  for (int round = 0; round < 2; ++round) {
    TfParam form;
    form.SetDatabase(&network::Dbf1);
    form.NastaveniOvlPrvku(true);
    form.FillAllPages(false);
    click(form, "tlDoDBF");
    network::TDBXML &db = network::Dbf1;
    db.First();
    EXPECT_EQ(db.GetPol("VF", "ADR1").trimmed(), QStringLiteral("8001H")) << round;
    EXPECT_EQ(db.GetPol("VF", "LADR1").trimmed(), QStringLiteral("5")) << round;
    EXPECT_EQ(db.GetPol("VF", "ROUTTAB1").trimmed(), QStringLiteral("0")) << round;
    EXPECT_EQ(db.GetPol("VF", "KMITOCET").trimmed(), edited.trimmed()) << round;
    // Each round ends with an image rebuilt from the record alone. An address lost by the first
    // save would thus be missing from the image that the second save writes, and the checks would
    // show it.
    ResetImageState();
    ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
    EXPECT_EQ(StationImage.AddrNa[1], 0x8001);
    EXPECT_EQ(StationImage.AddrIa[1], 5);
  }
}

TEST_F(ParamSave, WriteWithoutAnyWritePositionIsRefused) {
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  testsupport::ViewsRemovedAtEnd views;
  testsupport::FakeNetwork net;
  ASSERT_TRUE(testsupport::ChooseOnlyStation(net, link.sim.config.IA, qint32(link.sim.config.SN)));
  link.sim.setStatusReplies(1, 6, {0});
  ReadModuleId = 24;
  // With each parameter's write position at 0 there is nothing to place in a write. The simulator
  // would still accept one, so the failure must come from the writing side, before any request is
  // sent.
  for (TEditPar &par : ParamFile(fileOf("QX300B.PAR"))->Par) par.Ulozeni = 0;
  testsupport::ScriptedDialogs dialogs;
  quint16 result = 0;
  EXPECT_EQ(WriteConfigToStation(0, false, true, result, false, nullptr), WriteFailed);
  int writes = 0;
  for (const auto &r : link.sim.requests) writes += r.cls() == 1 && r.code() == 6;
  EXPECT_EQ(writes, 0);
  // The refusal must also reach the user, not only the caller through the result.
  ASSERT_FALSE(dialogs.messages.isEmpty());
}

TEST_F(ParamSave, DiffListsTheChangedParameterAndUseDbfRefillsThePages) {
  editFrequency();
  DbStoreState().MatchedDbStation = 1;
  TfParam form;
  form.NastaveniOvlPrvku(false);
  form.FillAllPages(false);
  TStringGrid1 *grid = form.GridByName(QStringLiteral("GridVF"));
  int row = -1;
  // Rows can lack a parameter, hence the null check; the search ends at the first match, and -1 is
  // left if there is none.
  for (int r = 1; r < grid->RowCount() && row < 0; ++r)
    if (const TEditPar *par = grid->Rows().RowParam(r); par && par->JmenoPar == u"KMITOCET") row = r;
  ASSERT_GT(row, 0);
  const QString shownEdited = grid->Cells(1, row);

  click(form, "butAdrRozdil");
  TfTabList &list = TabListWindow();
  ASSERT_TRUE(list.isVisible());
  auto *lines = list.findChild<controls::TListBoxEx *>(QStringLiteral("ListBox1"));
  ASSERT_EQ(lines->count(), 1);
  // Only the frequency was edited, so there is one line: the description padded to 50 characters,
  // the image's value 433200, then the record's value, parted by tabs.
  EXPECT_EQ(lines->item(0)->text(),
            freq->Popis.leftJustified(50) + u'\t' + edited.trimmed() + u'\t' + stored.trimmed());

  QTest::mouseClick(list.findChild<QPushButton *>(QStringLiteral("butDBF")), Qt::LeftButton);
  QString now;
  ParamStoreText(*freq, now);
  EXPECT_EQ(now, stored);
  // The image is already back at the stored text; this checks that the open page was refilled as
  // well and no longer shows the edit.
  EXPECT_NE(grid->Cells(1, row), shownEdited);
  EXPECT_TRUE(form.BylaZmena);
}

// The extended configurations read with the station differ from the
// record's: the list offered by "Di&ff." names them, as the opening found.
TEST_F(ParamSave, DiffKeepsTheExtendedConfigurationsReadWithTheStation) {
  // The two texts differ in their second and last bytes, and the frequency is left unedited, so
  // the extended configuration of port 1 is the only difference to list.
  network::Dbf1.First();
  network::Dbf1.SetPol("P1", "EXTCONF", QStringLiteral("010000FF"));
  network::TDBXML read;
  read.SetActive(true);
  read.Add();
  read.SetPol("P1", "EXTCONF", QStringLiteral("010100FE"));
  DbStoreState().MatchedDbStation = 1;
  TfParam form;
  form.SetEcDbf(&read);
  form.FillAllPages(false);
  form.NastaveniOvlPrvku(false);
  click(form, "butAdrRozdil");
  auto *lines = TabListWindow().findChild<controls::TListBoxEx *>(QStringLiteral("ListBox1"));
  ASSERT_EQ(lines->count(), 1);
  EXPECT_EQ(lines->item(0)->text(), QStringLiteral("Difference in data of external configuration (port) 1"));
  // The difference remains after the list was shown, so the button must stay usable and the shared
  // flag set.
  EXPECT_TRUE(form.findChild<QPushButton *>(QStringLiteral("butAdrRozdil"))->isEnabled());
  EXPECT_TRUE(DbStoreState().DifferencesFound);
  form.SetEcDbf(nullptr);
}

}  // namespace
