// The network's stations made and changed through the windows: a new
// network given its first station, the close question, the station on the
// link put into the network over UDP, the record buttons, "&Init" and the
// text print-out.
#include "params/stationrecords.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <climits>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "link/connection.h"
#include "link/linkviewimpl.h"
#include "link/livelink.h"
#include "network/networkfiles.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/mapinteraction.h"
#include "network/ui/networkfiles.h"
#include "network/ui/stationlayer.h"
#include "params/bcblock_test.h"
#include "params/compare.h"
#include "params/dbstore.h"
#include "params/moduletable.h"
#include "params/paramwindowfill.h"
#include "params/parfile.h"
#include "params/samplestation_test.h"
#include "params/stationimage.h"
#include "params/ui/changedmodulelist.h"
#include "params/ui/functionentries.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tfeditrad.h"
#include "params/ui/tfparam.h"
#include "params/ui/tfvybmod.h"
#include "params/ui/tstringgrid1.h"
#include "support/brokenparfile.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/rejectmodals.h"
#include "support/scripteddialogs.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

using testsupport::S;
using namespace params;

namespace {

// The configuration folder copied to Folder and used from now on; none of
// its files loaded yet, as in a program started on it.
void useConfigCopy(const QString &folder) { ASSERT_TRUE(paramstest::ConfigWithout(folder, QString())); }

// The record's first address as stored: NA ("8001H"), IA and route table.
void firstAddress(network::TDBXML &db, const QString &na, const QString &ia, const QString &route) {
  db.SetPol("VF", "ADR1", na);
  db.SetPol("VF", "LADR1", ia);
  db.SetPol("VF", "ROUTTAB1", route);
}

// A record added after the current one, with its name, shortcut and first
// address.
void addStation(network::TDBXML &db, const QString &name, const QString &shortcut, const QString &na,
                const QString &ia, const QString &route) {
  db.Add();
  db.SetPol("ZM", "NAZEV", name);
  db.SetPol("ZM", "ZKRATKA", shortcut);
  firstAddress(db, na, ia, route);
}

// A station of Module at IA 5 in network 8001, every other parameter at its
// default.
void defaultRecordAtIa5(network::TDBXML &db, const char *module) {
  db.SetPol("VF", "MODUL", module);
  firstAddress(db, S("8001H"), S("5"), S("0"));
  bool changed = false;
  QString error;
  EXPECT_TRUE(params::CompleteDbRecordDefaults(db, changed, &error)) << error.toStdString();
  firstAddress(db, S("8001H"), S("5"), S("0"));
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void retype(QLineEdit *e, const QString &text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Delete);
  QTest::keyClicks(e, text);
}

void click(QWidget *parent, const char *name) {
  auto *b = parent->findChild<QAbstractButton *>(QString::fromLatin1(name));
  ASSERT_NE(b, nullptr) << name;
  QTest::mouseClick(b, Qt::LeftButton);
}

void chooseModule(const QString &modname) {
  testsupport::AnswerModal<TfVybMod>([modname](TfVybMod *d) {
    auto *list = d->findChild<QListWidget *>(S("ListBox1"));
    const auto items = list->findItems(modname, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << modname.toStdString();
    list->setCurrentItem(items.first());
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
}

class StationRecordsTest : public kestuntest::LinkedWindowTest {
 protected:
  void SetUp() override {
    LinkedWindowTest::SetUp();
    if (HasFatalFailure()) return;
    core::Settings.Adresare.KONFIG = qxtest::SourcePath("/data/config");
    core::Settings.Adresare.DBF = dir.path();
    core::Settings.ParObec.kTypSite = 0;
    params::TVlastnostiPar state;
    ASSERT_TRUE(params::LoadModuleTable(state));
    params::ResetImageState();
    qlink::InstallLinkView();
    network::InstallStationTablesView();
    params::InstallMainWindowFunctions();
  }
  void TearDown() override {
    network::TKestun::SetFunctionRoutine(1, {});
    network::TKestun::SetFunctionRoutine(2, {});
    network::TKestun::SetMenuRoutine(S("MPridejStanici"), {});
    network::TKestun::SetAddStationToDb({});
    network::TNetworkFiles::SetOpenParamsFromDatabase({});
    network::Dbf1.Clear();
    LinkedWindowTest::TearDown();
    params::ClearModuleTable();
    params::ResetImageState();
    paramstest::ClearFillRecords();
    // Tests read descriptions from folders of their own: none outlives them.
    params::ParamFiles.clear();
    params::ParamFileCount = 0;
    network::ClearNetwork();
    network::StationTables.Clear();
    core::SetConfigDefaults();
  }
  // A network of one QX-100 station (IA 5 in network 8001), and whatever
  // extra adds, opened in the window.
  QString openNetwork(const std::function<void(network::TDBXML &)> &extra = {}) {
    const QString path = dir.filePath(S("Net.DBR"));
    network::TDBXML db;
    db.SetTableName(path);
    db.SetActive(true);
    db.Add();
    db.SetPol("ZM", "NAZEV", "Hill");
    db.SetPol("ZM", "ZKRATKA", "H1");
    db.SetPol("ZM", "DATUM", "3.7.2021");
    // The rest of the parameters at their defaults, as a saved station has them.
    defaultRecordAtIa5(db, "1");
    if (extra) extra(db);
    EXPECT_TRUE(db.Save());
    bool created = false;
    window->Files()->OteviraniExistDBF(path, created);
    EXPECT_FALSE(created);
    EXPECT_EQ(network::Net().DbStationCount, db.Count());
    return path;
  }
  testsupport::ViewsRemovedAtEnd views;
};

TEST_F(StationRecordsTest, NewNetworkGetsAnEditableFirstStationThatSurvivesReopening) {
  const QString file = dir.filePath(S("Fresh.DBR"));
  dialogs.answerFile(file);
  chooseModule(S("QX-100"));
  testsupport::AnswerModal<TfEditAdr>([](TfEditAdr *d) {
    d->findChild<QLineEdit *>(S("eCisSite"))->setText(S("8001"));
    d->findChild<QLineEdit *>(S("eLogCis"))->setText(S("7"));
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  int basicRows = 0;
  bool closed = false;
  QString moduleCaption, shortcut;
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    basicRows = f->GridByName(S("GridVF"))->RowCount();
    moduleCaption = f->findChild<QPushButton *>(S("butModul"))->text();
    shortcut = f->findChild<QLineEdit *>(S("eZkratka"))->text();
    retype(f->findChild<QLineEdit *>(S("eNazev")), S("Hill top"));
    click(f, "tlDoDBF");
    click(f, "butZavrit");
    closed = true;
  });
  window->findChild<QAction *>(S("Nov2"))->trigger();
  testsupport::WaitUntil([&] { return closed; });

  EXPECT_GT(basicRows, 5) << "the chosen type's parameters are shown";
  EXPECT_EQ(moduleCaption, S("Modul QX-100"));
  EXPECT_EQ(shortcut, S("7")) << "the first station is named by its IA";
  for (const auto &m : dialogs.messages)
    EXPECT_FALSE(m.text.contains(S("Invalid date")) || m.text.contains(S("not found")))
        << m.text.toStdString();

  network::TDBXML db;
  db.SetTableName(file);
  db.SetActive(true);
  ASSERT_EQ(db.Count(), 1);
  db.First();
  EXPECT_EQ(db.GetPol("ZM", "NAZEV").trimmed(), S("Hill top"));
  EXPECT_EQ(db.GetPol("ZM", "DATUM"), QDate::currentDate().toString(S("d.M.yyyy")));
  EXPECT_EQ(db.GetPol("VF", "MODUL").trimmed(), S("1"));
  EXPECT_EQ(db.GetPol("VF", "MEZERACOM1").trimmed(), S("10")) << "the module's defaults";

  // The network closed and opened again through the menu; function 2 opens
  // the station with what was stored; Close closes.
  window->findChild<QAction *>(S("MZavrit"))->trigger();
  EXPECT_EQ(network::Net().DbStationCount, 0);
  dialogs.answerFile(file);
  window->findChild<QAction *>(S("OtevriExist"))->trigger();
  EXPECT_EQ(network::Net().DbStationCount, 1);
  int opened = 0;
  bool reclosed = false;
  QString name, caption;
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    ++opened;
    name = f->findChild<QLineEdit *>(S("eNazev"))->text();
    caption = f->findChild<QPushButton *>(S("butModul"))->text();
    click(f, "butZavrit");
    reclosed = true;
  });
  window->StartFunctionById(2);
  testsupport::WaitUntil([&] { return reclosed; });
  QCoreApplication::processEvents();  // what the close queued
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(name, S("Hill top"));
  EXPECT_EQ(caption, S("Modul QX-100"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing opens again after Close";
}

TEST_F(StationRecordsTest, NewNetworkCancelledAtTheStationTypeMakesNoStationAndNoEditor) {
  const QString file = dir.filePath(S("Cancelled.DBR"));
  dialogs.answerFile(file);
  bool cancelled = false;
  testsupport::AnswerModal<TfVybMod>([&](TfVybMod *d) {
    d->reject();
    cancelled = true;
  });
  // Any editor that opens is noted and closed, so the test cannot hang.
  testsupport::RejectModals<TfParam> editors;
  window->findChild<QAction *>(S("Nov2"))->trigger();
  testsupport::WaitUntil([&] { return cancelled; });
  QCoreApplication::processEvents();  // an editor queued after the choice would open here
  editors.stop();
  EXPECT_EQ(editors.titles, QStringList());
  EXPECT_EQ(network::Net().DbStationCount, 0);
  network::TDBXML db;
  db.SetTableName(file);
  db.SetActive(true);
  EXPECT_EQ(db.Count(), 0) << "no \"-------\" station stored";
}

TEST_F(StationRecordsTest, ClosingAsksAboutChangesNoKeepsTheFileYesStores) {
  const QString path = openNetwork();
  const QByteArray before = readAll(path);
  const auto editAndClose = [&](int answer) {
    dialogs.answerMessage(answer);
    testsupport::AnswerModal<TfParam>([](TfParam *f) {
      retype(f->findChild<QLineEdit *>(S("eNazev")), S("Valley"));
      click(f, "butZavrit");
    });
    window->StartFunctionById(2);
  };
  editAndClose(core::mbNo);
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text, S("Save changes?"));
  EXPECT_EQ(readAll(path), before) << "No leaves the file as it was";

  // Nothing changed: no question.
  const int asked = int(dialogs.messages.size());
  testsupport::AnswerModal<TfParam>([](TfParam *f) { click(f, "butZavrit"); });
  window->StartFunctionById(2);
  EXPECT_EQ(dialogs.messages.size(), asked);

  editAndClose(core::mbYes);
  network::TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  db.First();
  EXPECT_EQ(db.GetPol("ZM", "NAZEV").trimmed(), S("Valley"));
}

// A name or shortcut typed on the "&Database" page is shown at once in the
// station list, the window's header and the map label; a station without an
// address in the active network shows "-------" as its shortcut.
TEST_F(StationRecordsTest, TypedNameAndShortcutReachTheStationListAndTheMapAtOnce) {
  core::Settings.ParObec.ZobrZkratky = 1;  // the map labels show shortcuts
  openNetwork([](network::TDBXML &db) {
    db.Add();
    db.SetPol("ZM", "NAZEV", "Far");
    db.SetPol("ZM", "ZKRATKA", "F2");
    db.SetPol("ZM", "DATUM", "3.7.2021");
    defaultRecordAtIa5(db, "1");
    db.SetPol("VF", "ADR1", "8002H");  // another network
    db.SetPol("VF", "LADR1", "6");
  });
  ASSERT_EQ(network::Net().ActiveNa, 0x8001);
  QString title, header, pageHeader;
  QStringList combo;
  const auto row = [](int n) { return core::GetStationShortcut(n) + u'|' + core::GetStationName(n); };
  dialogs.answerMessage(core::mbNo);  // "Save changes?"
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    QCoreApplication::processEvents();  // what the editor queued as it opened
    combo << row(1);
    retype(f->findChild<QLineEdit *>(S("eNazev")), S("Valley"));
    retype(f->findChild<QLineEdit *>(S("eZkratka")), S("V1"));
    combo << row(1);
    title = f->windowTitle();
    header = f->findChild<QGroupBox *>(S("gInfo"))->findChild<QLineEdit *>(S("eHlavniNazev"))->text();
    pageHeader = f->findChild<QWidget *>(S("tlacObec"))->findChild<QLineEdit *>(S("eHlavniNazev"))->text();
    combo << window->StationLayer()->Station(1).LabelText;
    click(f, "sNavigDalsi");
    retype(f->findChild<QLineEdit *>(S("eZkratka")), S("F9"));
    combo << row(2) << window->StationLayer()->Station(2).LabelText;
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  EXPECT_EQ(combo, (QStringList{S("H1|Hill"), S("V1|Valley"), S("V1"), S("-------|Far"), S("-------")}));
  EXPECT_EQ(title, S("Edit station"));
  EXPECT_EQ(header, S(" Valley"));
  EXPECT_EQ(pageHeader, S(" Valley"));
}

// Walked to a record whose type's description is missing from the
// configuration folder: nothing was edited, so closing asks nothing.
TEST_F(StationRecordsTest, ClosingAfterWalkingToARecordWithoutItsDescriptionAsksNoSave) {
  ASSERT_TRUE(paramstest::ConfigWithout(dir.filePath(S("konfig")), S("QX300B.PAR")));
  openNetwork([](network::TDBXML &db) {
    addStation(db, S("Far"), S("F2"), S("8001H"), S("6"), S("0"));
    db.SetPol("VF", "MODUL", "24");
  });
  dialogs.messages.clear();
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    click(f, "sNavigDalsi");
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  QStringList texts = dialogs.texts();
  EXPECT_FALSE(texts.contains(S("Save changes?"))) << texts.join(S(" | ")).toStdString();
}

// The same for a record whose parameters cannot be shown: its own stored
// addresses decide, not those of the record shown before it.
TEST_F(StationRecordsTest, TypedShortcutOfARecordWithoutItsParametersFollowsItsStoredAddresses) {
  openNetwork([](network::TDBXML &db) {
    addStation(db, S("Far"), S("F2"), S("8002H"), S("6"), S("0"));  // another network
  });
  ASSERT_EQ(network::Net().ActiveNa, 0x8001);
  QString shown;
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    click(f, "sNavigDalsi");
    retype(f->findChild<QLineEdit *>(S("eZkratka")), S("F9"));
    shown = core::GetStationShortcut(2);
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  EXPECT_EQ(shown, S("-------"));
}

TEST_F(StationRecordsTest, ADatabaseCloseAfterAChangeEnrolsTheStationAgainAndKeepsAValidPath) {
  openNetwork([](network::TDBXML &db) { db.SetPol("VF", "ADRUNI", "4711"); });
  ASSERT_EQ(core::Settings.ParPrenos.TypPortu, 1);  // UDP
  const auto enrol = qlink::ConnectionHooks.StationEnrol;
  int enrolled = 0;
  qlink::ConnectionHooks.StationEnrol = [&] { ++enrolled; };
  core::Settings.UniCesta[0] = 4711;
  core::Settings.PocUniCesta = 1;

  testsupport::AnswerModal<TfParam>([](TfParam *f) { click(f, "butZavrit"); });
  window->StartFunctionById(2);
  EXPECT_EQ(enrolled, 0) << "nothing changed";

  dialogs.answerMessage(core::mbYes);  // "Save changes?"
  testsupport::AnswerModal<TfParam>([](TfParam *f) {
    retype(f->findChild<QLineEdit *>(S("eNazev")), S("Valley"));
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  EXPECT_EQ(enrolled, 1);
  EXPECT_EQ(core::Settings.PocUniCesta, 1) << "the path's station is still the first";
  EXPECT_EQ(core::Settings.UniCesta[0], 4711);
  qlink::ConnectionHooks.StationEnrol = enrol;
}

// The path runs over the second of three stations; erasing the first moves
// the third to the second position, so the path's first serial number is no
// longer the one it had: the path is dropped, not turned to another station.
TEST_F(StationRecordsTest, ADatabaseCloseDropsASerialPathWhoseFirstStationMoved) {
  openNetwork([](network::TDBXML &db) {
    db.SetPol("VF", "ADRUNI", "4711");
    for (int n : {2, 3}) {
      addStation(db, QString::number(n), QString::number(n), S("8001H"), QString::number(5 + n), S("0"));
      db.SetPol("VF", "MODUL", "1");
      db.SetPol("VF", "ADRUNI", QString::number(4710 + n));
    }
  });
  ASSERT_EQ(network::Net().DbStationCount, 3);
  auto &s = core::Settings;
  s.UniCesta[0] = 4712;
  s.UniCesta[1] = 4713;
  s.PocUniCesta = 2;
  // Nothing moves: the path stays.
  testsupport::AnswerModal<TfParam>([](TfParam *f) {
    retype(f->findChild<QLineEdit *>(S("eNazev")), S("Valley"));
    click(f, "butZavrit");
  });
  dialogs.answerMessage(core::mbYes);  // "Save changes?"
  window->StartFunctionById(2);
  EXPECT_EQ(s.PocUniCesta, 2);
  EXPECT_EQ(s.UniCesta[0], 4712);

  dialogs.answerMessage(core::mbYes);  // "Delete station?"
  QString erased;
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    click(f, "sNavigPrvni");
    erased = f->findChild<QLineEdit *>(S("eNazev"))->text();
    click(f, "sNavigSmaz");
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  EXPECT_EQ(erased, S("Valley"));
  EXPECT_EQ(network::Net().DbStationCount, 2);
  EXPECT_EQ(s.PocUniCesta, 0) << "the path's first station is another one now";
}

TEST_F(StationRecordsTest, ConnectedStationIsInsertedWithItsConfigurationAndByAddress) {
  openNetwork();
  QByteArray basic(120, '\0');
  basic[8] = 0x00, basic[9] = 0x12, basic[10] = 0x67;    // serial number 4711
  basic[47] = 1;                                         // QX-100
  basic[51] = 0x43, basic[52] = 0x31, basic[53] = 0x25;  // 433.125 MHz
  basic[98] = 0x00, basic[99] = 0x09;                    // port 1 transparent
  basic[102] = 8, basic[103] = 1;                        // 8 data bits, 1 stop bit
  basic[104] = 0x01, basic[105] = 0xF4;                  // character gap 500 ms
  basic[111] = 8, basic[112] = 1;                        // the same on port 2
  const QByteArray reply = QByteArray::fromHex("01050000") + QByteArray("\x10", 1) + char(basic.size()) +
                           basic + QByteArray::fromHex("21050009000A0D") + QByteArray::fromHex("A0");
  link->sim.setAnswer(1, 5, reply);

  window->Interaction()->ZpracujStaniciLog(77);
  ASSERT_GT(network::StationTables.ModifikovanyObjekt.value_or(0), network::Net().DbStationCount);
  window->StationPopupShown();
  QAction *insert = window->findChild<QAction *>(S("MPridatCiziDoDBF"));
  ASSERT_NE(insert, nullptr);
  EXPECT_TRUE(insert->isEnabled());
  window->findChild<QAction *>(S("MPridatSCtenim"))->trigger();
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();

  EXPECT_EQ(network::Net().DbStationCount, 2);
  network::TDBXML db;
  db.SetTableName(core::Settings.AktuDbf);
  db.SetActive(true);
  ASSERT_EQ(db.Count(), 2);
  db.Last();
  EXPECT_EQ(db.GetPol("ZM", "NAZEV").trimmed(), S("4711"));
  EXPECT_EQ(db.GetPol("ZM", "ZKRATKA").trimmed(), S("4711"));
  EXPECT_EQ(db.GetPol("VF", "MODUL").trimmed(), S("1"));
  EXPECT_EQ(db.GetPol("VF", "ADRUNI").trimmed(), S("4711"));
  EXPECT_EQ(db.GetPol("VF", "MEZERACOM1").trimmed(), S("500"));
  EXPECT_TRUE(db.GetPol("VF", "KMITOCET").contains(S("433"))) << db.GetPol("VF", "KMITOCET").toStdString();
  EXPECT_EQ(db.GetPol("P1", "ZPOZDENI").trimmed(), S("10"));
  EXPECT_EQ(db.GetPol("ZM", "DATUM"), QDate::currentDate().toString(S("d.M.yyyy")));
  // Every parameter of the record, section by section, against the
  // configuration just read: the comparison the editor makes finds nothing
  // (the relay table is stored by the routing tables, which this test
  // program does not have, so only its line is left out).
  core::Settings.Adresare.Sestavy = dir.path();
  params::CompareWithDbRecord(db, 2, nullptr);
  {
    QFile report(params::DifferenceFilePath());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLatin1(report.readAll()).split(S("\r\n"), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &l) { return l.startsWith(S("Retr. table length")); });
    EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
  }

  // By address only: the IA typed on the map.
  window->Interaction()->ZpracujStaniciLog(37);
  window->StationPopupShown();
  window->findChild<QAction *>(S("MPridatBezCteni"))->trigger();
  db.SetActive(false);
  db.SetActive(true);
  ASSERT_EQ(db.Count(), 3);
  db.Last();
  EXPECT_EQ(db.GetPol("VF", "ADR1"),
            QStringLiteral("%1").arg(network::Net().ActiveNa, 4, 16, QLatin1Char('0')).toUpper());
  EXPECT_EQ(db.GetPol("VF", "LADR1").trimmed(), S("37"));
  EXPECT_EQ(db.GetPol("VF", "ROUTTAB1"), S("0"));
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), S("37"));
  EXPECT_EQ(network::Net().DbStationCount, 3);
}

// The station's answer to the configuration read: a QX-100 with this
// serial number, transparent on both ports.
QByteArray qx100ConfigReply(quint32 serial) {
  QByteArray basic(120, '\0');
  basic[8] = char(serial >> 16), basic[9] = char(serial >> 8), basic[10] = char(serial);
  basic[47] = 1;                       // QX-100
  basic[98] = 0x00, basic[99] = 0x09;  // port 1 transparent
  basic[102] = 8, basic[103] = 1;      // 8 data bits, 1 stop bit
  basic[111] = 8, basic[112] = 1;      // the same on port 2
  return QByteArray::fromHex("01050000") + QByteArray("\x10", 1) + char(basic.size()) + basic +
         QByteArray::fromHex("21050009000A0D") + QByteArray::fromHex("A0");
}

// The read of "Insert to database" waits for its station as a function
// does: nothing else starts under it, not even a second insert, and Esc
// ends the wait without a word and without a record.
TEST_F(StationRecordsTest, InsertingWithTheConfigurationHoldsTheWindowAndEscEndsItsRead) {
  const QString path = openNetwork();
  const QByteArray before = readAll(path);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  auto *functions = window->findChild<QComboBox *>(S("CSeznamFunkci"));
  const int function = functions->currentIndex();
  window->Interaction()->ZpracujStaniciLog(77);
  const int typed = network::StationTables.ModifikovanyObjekt.value_or(0);
  ASSERT_GT(typed, network::Net().DbStationCount);
  bool waited = false, held = false, offeredAgain = true;
  link->sim.setHandler(1, 5, [&](const testsupport::SimRequest &) -> std::optional<QByteArray> {
    if (!waited) {
      waited = true;
      QTimer::singleShot(0, &link->sim, [&] {
        held = core::FunctionRunning;
        window->StationPopupShown();
        offeredAgain = window->findChild<QAction *>(S("MPridatCiziDoDBF"))->isEnabled();
        QTest::keyClick(window.get(), Qt::Key_Escape);
      });
    }
    return std::nullopt;
  });
  window->StationPopupShown();
  window->findChild<QAction *>(S("MPridatSCtenim"))->trigger();

  ASSERT_TRUE(waited);
  EXPECT_TRUE(held) << "the main window was free during the read";
  EXPECT_FALSE(offeredAgain) << "a second insert was offered under the first";
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  EXPECT_FALSE(core::FunctionRunning);
  EXPECT_EQ(network::Net().DbStationCount, 1);
  EXPECT_EQ(readAll(path), before);
  EXPECT_EQ(functions->currentIndex(), function);
  EXPECT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), typed)
      << "the typed station stays current";
}

// With no network with stations open the added station gets a network
// file of its own, named by it: by its serial number when it was read, by
// its address when it was not. Another network's file is never replaced
// unasked.
TEST_F(StationRecordsTest, ANewNetworkFileIsNamedByTheStationAddedAndReplacesNoOtherUnasked) {
  const auto insert = [this](qint32 typed, const char *item) {
    window->Interaction()->ZpracujStaniciLog(typed);
    window->StationPopupShown();
    window->findChild<QAction *>(QString::fromLatin1(item))->trigger();
  };
  link->sim.setAnswer(1, 5, qx100ConfigReply(4711));
  insert(77, "MPridatSCtenim");
  const QString read = dir.filePath(S("4711.DBR"));
  ASSERT_EQ(core::Settings.AktuDbf.toStdString(), read.toStdString());
  ASSERT_EQ(network::Net().DbStationCount, 1);
  window->findChild<QAction *>(S("MZavrit"))->trigger();
  const QByteArray kept = readAll(read);
  ASSERT_FALSE(kept.isEmpty());

  // By address alone, with the last station read still in the image.
  insert(37, "MPridatBezCteni");
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  EXPECT_EQ(readAll(read), kept);
  EXPECT_EQ(core::Settings.AktuDbf.toStdString(), dir.filePath(S("37.DBR")).toStdString());
  {
    network::TDBXML db;
    db.SetTableName(dir.filePath(S("37.DBR")));
    db.SetActive(true);
    ASSERT_EQ(db.Count(), 1);
    EXPECT_EQ(db.GetPol("ZM", "NAZEV"), S("37"));
    EXPECT_EQ(db.GetPol("ZM", "ZKRATKA"), S("37"));
    EXPECT_EQ(db.GetPol("VF", "ADR1"), S("8001")) << "the network of the link the station was reached on";
    EXPECT_EQ(db.GetPol("VF", "LADR1"), S("   37"));
  }

  // An empty network open: the read station's file holds another network.
  dialogs.answerFile(dir.filePath(S("Empty.DBR")));
  testsupport::AnswerModal<TfVybMod>([](TfVybMod *d) { d->reject(); });
  {
    testsupport::RejectModals<TfParam> editors;
    window->findChild<QAction *>(S("Nov2"))->trigger();
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(network::Net().DbStationCount, 0);
  dialogs.messages.clear();
  dialogs.answerMessage(core::mbNo);
  insert(77, "MPridatSCtenim");
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("File ") + read + S(" exists. Are you sure to overwrite?"));
  EXPECT_EQ(readAll(read), kept);
  EXPECT_EQ(core::Settings.AktuDbf.toStdString(), dir.filePath(S("Empty.DBR")).toStdString());
}

// "dd.mm.ss" in arc seconds; -1 for anything else.
int arcSecondsOfRecordText(const QString &text) {
  const QStringList p = text.trimmed().split(u'.');
  bool ok[3] = {};
  const int v = p.size() == 3 ? p[0].toInt(&ok[0]) * 3600 + p[1].toInt(&ok[1]) * 60 + p[2].toInt(&ok[2]) : -1;
  return ok[0] && ok[1] && ok[2] ? v : -1;
}

// The sample network has no map picture: the map is fitted to its
// stations. A typed station inserted by its address lands at the upper-left
// of the stations, so the map keeps its extent and no station moves, in the
// window and in the file.
TEST_F(StationRecordsTest, TypedStationInsertedWithoutAMapPictureLiesAmongTheStationsAndMovesNone) {
  const QString path = dir.filePath(S("Sample.DBR"));
  ASSERT_TRUE(QFile::copy(qxtest::SourcePath("/data/Sample.DBR"), path));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  window->resize(900, 700);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  bool created = false;
  window->Files()->OteviraniExistDBF(path, created);
  ASSERT_EQ(network::Net().DbStationCount, 20);
  ASSERT_FALSE(network::Net().MapValid);
  const auto iconAt = [this](int i) { return window->StationImage(i).center(); };
  const auto icons = [&] {
    QStringList r;
    for (int i = 0; i < 20; ++i) r << QStringLiteral("%1,%2").arg(iconAt(i).x()).arg(iconAt(i).y());
    return r.join(u' ').toStdString();
  };
  const std::string before = icons();
  // ST09 east, ST14 west, ST11 north.
  const QPoint east = iconAt(8), west = iconAt(13), north = iconAt(10);
  ASSERT_GT(east.x() - west.x(), 300) << "the sample is drawn across the map";

  window->Interaction()->ZpracujStaniciLog(77);
  ASSERT_GT(network::StationTables.ModifikovanyObjekt.value_or(0), 20);
  window->StationPopupShown();
  window->findChild<QAction *>(S("MPridatBezCteni"))->trigger();
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  ASSERT_EQ(network::Net().DbStationCount, 21);

  network::TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  ASSERT_EQ(db.Count(), 21);
  int minLat = INT_MAX, maxLat = -1, minLon = INT_MAX, maxLon = -1;
  for (int i = 0; i < 20; ++i) {
    const int lat = arcSecondsOfRecordText(db.GetPol("ZM", "POLOHA_SS"));
    const int lon = arcSecondsOfRecordText(db.GetPol("ZM", "POLOHA_VD"));
    minLat = std::min(minLat, lat), maxLat = std::max(maxLat, lat);
    minLon = std::min(minLon, lon), maxLon = std::max(maxLon, lon);
    db.Next();
  }
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), S("77"));
  const QString latText = db.GetPol("ZM", "POLOHA_SS"), lonText = db.GetPol("ZM", "POLOHA_VD");
  const int lat = arcSecondsOfRecordText(latText), lon = arcSecondsOfRecordText(lonText);
  EXPECT_TRUE(lat >= minLat && lat <= maxLat) << latText.toStdString();
  EXPECT_TRUE(lon >= minLon && lon <= maxLon) << lonText.toStdString();

  EXPECT_EQ(icons(), before);
  // At the westmost station's x and the northmost one's y.
  const QPoint added = iconAt(20);
  EXPECT_EQ(added, QPoint(west.x(), north.y())) << added.x() << ',' << added.y();
  // Opened again, the map is the same.
  window->Files()->OteviraniExistDBF(path, created);
  ASSERT_EQ(network::Net().DbStationCount, 21);
  EXPECT_EQ(icons(), before);
  EXPECT_EQ(iconAt(20), added);
}

// When the network file cannot be saved (a folder stands where its backup
// goes), each record button shows one box: the database's, which says why.
TEST_F(StationRecordsTest, RecordButtonsShowOneBoxForAFailedSave) {
  const QString path = openNetwork();
  const QString backup = dir.filePath(S("Net.BAK"));
  ASSERT_TRUE(QDir().mkpath(backup + S("/kept")));
  const QByteArray before = readAll(path);
  QMap<QString, QStringList> errors;
  testsupport::AnswerModal<TfParam>(
      [&](TfParam *f) {
        QCoreApplication::processEvents();  // what the editor queued as it opened
        const auto press = [&](const char *button, const char *typed) {
          if (typed) retype(f->findChild<QLineEdit *>(S("eNazev")), S(typed));
          dialogs.messages.clear();
          click(f, button);
          for (const core::MessageRequest &m : std::as_const(dialogs.messages))
            if (m.kind == core::MsgKind::Error) errors[S(button)] << m.text;
        };
        press("tlDoDBF", "Stored");
        press("sNavigDalsi", "Walked");
        press("sNavigPlus", nullptr);
        dialogs.answerMessage(core::mbYes);  // "Delete station?"
        press("sNavigSmaz", nullptr);
        dialogs.answerMessage(core::mbNo);  // nothing more to store
        QTimer::singleShot(0, f, [f] { f->reject(); });
      },
      30000);
  window->StartFunctionById(2);
  ASSERT_EQ(errors.size(), 4) << errors.keys().join(u' ').toStdString();
  for (auto it = errors.cbegin(); it != errors.cend(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    EXPECT_EQ(it.value().size(), 1) << it.value().join(u'|').toStdString();
    const QString shown = it.value().value(0);
    EXPECT_TRUE(shown.contains(S("cannot be saved"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(backup)) << shown.toStdString();
  }
  EXPECT_EQ(readAll(path), before);
}

// A description file taken away while the program runs: opening the
// record, and each "&Init", tells the user of it once, however many of the
// pages look for it; another missing file is told too, and the next action
// tells them again.
TEST_F(StationRecordsTest, AMissingDescriptionFileIsToldOncePerAction) {
  const QString konfig = dir.filePath(S("KONFIG"));
  ASSERT_NO_FATAL_FAILURE(useConfigCopy(konfig));
  struct Case {
    const char *name;
    QStringList gone;
  } cases[] = {
      {"module file", {S("QX100.PAR")}},
      {"module file and the protocol list", {S("QX100.PAR"), S("LISTCOM.PAR")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = openNetwork();  // reads the module's file
    for (const QString &name : c.gone) ASSERT_TRUE(QFile::rename(konfig + u'/' + name, dir.filePath(name)));
    // Per action, how often each file was named.
    QList<QMap<QString, int>> told;
    const auto count = [&] {
      QMap<QString, int> named;
      QStringList texts;
      for (const core::MessageRequest &m : std::as_const(dialogs.messages)) {
        for (const QString &name : c.gone)
          if (m.text.contains(name.chopped(4))) ++named[name];
        EXPECT_FALSE(texts.contains(m.text)) << "told again: " << m.text.toStdString();
        texts << m.text;
      }
      told << named;
      dialogs.messages.clear();
    };
    dialogs.messages.clear();
    testsupport::AnswerModal<TfParam>([&](TfParam *f) {
      count();
      for (int i = 0; i < 2; ++i) {
        dialogs.answerMessage(core::mbYes);  // "Are you sure to initiate parameters?"
        click(f, "butInit");
        count();
      }
      // A new station: its address left unchosen.
      testsupport::AnswerModal<TfEditAdr>([](TfEditAdr *d) { QTest::keyClick(d, Qt::Key_Escape); });
      click(f, "sNavigPlus");
      count();
      dialogs.answerMessage(core::mbNo);  // "Save changes?"
      click(f, "butZavrit");
    });
    window->StartFunctionById(2);
    QMap<QString, int> once;
    for (const QString &name : c.gone) once[name] = 1;
    ASSERT_EQ(told.size(), 4);
    EXPECT_EQ(told[0], once) << "opening";
    EXPECT_EQ(told[3], once) << "new station";
    // Init stops at the type's own file: nothing else is looked for.
    const QMap<QString, int> moduleOnce{{c.gone.first(), 1}};
    EXPECT_EQ(told[1], moduleOnce) << "Init";
    EXPECT_EQ(told[2], moduleOnce) << "Init again";
    for (const QString &name : c.gone) ASSERT_TRUE(QFile::rename(dir.filePath(name), konfig + u'/' + name));
    // The next case starts from its own network of one station.
    window->findChild<QAction *>(S("MZavrit"))->trigger();
    QFile::remove(path);
  }
}

// "&Init" with the station type's description taken away after the record
// was opened: nothing can be filled, so it says so once and the pages, their
// tabs and the record stay as they were.
TEST_F(StationRecordsTest, InitWithoutTheModuleFileLeavesThePages) {
  const QString konfig = dir.filePath(S("KONFIG"));
  ASSERT_NO_FATAL_FAILURE(useConfigCopy(konfig));
  openNetwork();
  const auto shown = [](TfParam *f) {
    QStringList lines;
    for (auto *tabs : f->findChildren<QTabWidget *>())
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i)) lines << tabs->tabText(i);
    for (TStringGrid1 *grid : f->findChildren<TStringGrid1 *>()) {
      lines << grid->objectName();
      for (int r = 0; r < grid->RowCount(); ++r)
        for (int c = 0; c < grid->ColCount(); ++c) lines << grid->Model()->Cell(c, r);
    }
    return lines;
  };
  QStringList before, after;
  int basicRows = 0;
  QList<core::MessageRequest> told;
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    before = shown(f);
    basicRows = f->GridByName(S("GridVF"))->RowCount();
    ASSERT_TRUE(QFile::rename(konfig + S("/QX100.PAR"), dir.filePath(S("QX100.PAR"))));
    dialogs.messages.clear();
    dialogs.answerMessage(core::mbYes);  // "Are you sure to initiate parameters?"
    click(f, "butInit");
    told = dialogs.messages;
    after = shown(f);
    dialogs.messages.clear();
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  ASSERT_TRUE(QFile::rename(dir.filePath(S("QX100.PAR")), konfig + S("/QX100.PAR")));
  EXPECT_GT(basicRows, 1);
  ASSERT_EQ(told.size(), 2);
  EXPECT_TRUE(told[1].text.contains(S("QX100"))) << told[1].text.toStdString();
  EXPECT_EQ(after.join(u'|').toStdString(), before.join(u'|').toStdString());
  // Nothing changed: closing asks nothing.
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(StationRecordsTest, RecordButtonsAddEraseAndWalk) {
  const QString path = openNetwork();
  // "Add a database item" on the station: a record with the module's
  // defaults and the address typed.
  testsupport::AnswerModal<TfEditAdr>([](TfEditAdr *d) {
    d->findChild<QLineEdit *>(S("eCisSite"))->setText(S("8001"));
    d->findChild<QLineEdit *>(S("eLogCis"))->setText(S("9"));
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  QString position;
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    QCoreApplication::processEvents();  // what the editor queued as it opened
    position = f->findChild<QGroupBox *>(S("gInfo"))->title();
    retype(f->findChild<QLineEdit *>(S("eNazev")), S("Second"));
    click(f, "tlDoDBF");
    click(f, "butZavrit");
  });
  window->Interaction()->RefreshStationIcons();
  QTest::mouseClick(window->StationIcon(1), Qt::LeftButton);
  window->StationPopupShown();
  QAction *add = window->findChild<QAction *>(S("MPridejStanici"));
  ASSERT_TRUE(add->isEnabled());
  add->trigger();
  EXPECT_EQ(position, S("Index/total 2/2"));
  EXPECT_EQ(network::Net().DbStationCount, 2);
  {
    network::TDBXML db;
    db.SetTableName(path);
    db.SetActive(true);
    ASSERT_EQ(db.Count(), 2);
    db.Last();
    EXPECT_EQ(db.GetPol("ZM", "NAZEV").trimmed(), S("Second"));
    EXPECT_EQ(db.GetPol("VF", "MODUL").trimmed(), S("1"));
  }

  // Walk and erase: the first record is erased, the map follows.
  QStringList names;
  dialogs.answerMessage(core::mbYes);  // "Delete station?"
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    click(f, "sNavigPosledni");
    names << f->findChild<QLineEdit *>(S("eNazev"))->text();
    click(f, "sNavigPrvni");
    names << f->findChild<QLineEdit *>(S("eNazev"))->text();
    click(f, "sNavigSmaz");
    names << f->findChild<QLineEdit *>(S("eNazev"))->text();
    names << f->findChild<QGroupBox *>(S("gInfo"))->title();
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  EXPECT_EQ(names, (QStringList{S("Second"), S("Hill"), S("Second"), S("Index/total 1/1")}));
  EXPECT_EQ(network::Net().DbStationCount, 1);
  EXPECT_TRUE(dialogs.messages.last().text.startsWith(S("Delete station? Hill (H1)")));
  // The map follows: one station left, the one that stayed.
  auto *stations = window->findChild<QComboBox *>(S("ZaklPopis"));
  ASSERT_NE(stations, nullptr);
  // One database station, the one that stayed (shortcut 9), then the
  // station on the link, back once it has enrolled again.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return stations->count() == 2; }));
  EXPECT_EQ(stations->itemText(0).trimmed(), S("9"));
  for (int i = 0; i < stations->count(); ++i) EXPECT_NE(stations->itemText(i).trimmed(), S("H1"));
  {
    network::TDBXML db;
    db.SetTableName(path);
    db.SetActive(true);
    ASSERT_EQ(db.Count(), 1);
    db.First();
    EXPECT_EQ(db.GetPol("ZM", "NAZEV").trimmed(), S("Second"));
  }

  // The last record erased too: the walking buttons have nowhere to go and
  // say nothing.
  dialogs.answerMessage(core::mbYes);  // "Delete station?"
  QStringList boxes;
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    click(f, "sNavigSmaz");
    const qsizetype before = dialogs.messages.size();
    click(f, "sNavigDalsi");
    click(f, "sNavigPred");
    for (qsizetype i = before; i < dialogs.messages.size(); ++i) boxes << dialogs.messages[i].text;
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  EXPECT_EQ(boxes, QStringList{});
}

}  // namespace

namespace {

TEST_F(StationRecordsTest, InitSetsTheDefaultsKeepsTheSerialNumberAndEmptiesExtendedConfigurations) {
  const QString path = openNetwork([](network::TDBXML &db) {
    db.SetPol("VF", "ADRUNI", "4711");
    db.SetPol("VF", "MEZERACOM1", "500");
    db.SetPol("VF", "KMITOCET", "440000");
    db.SetPol("P1", "EXTCONF", "0102FD");
  });
  bool fileChanged = true;
  const QByteArray before = readAll(path);
  dialogs.answerMessage(core::mbYes);  // "Are you sure to initiate parameters?"
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    QCoreApplication::processEvents();  // what the editor queued as it opened
    click(f, "butInit");
    fileChanged = readAll(path) != before;
    click(f, "tlDoDBF");
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  EXPECT_EQ(dialogs.messages.first().text, S("Are you sure to initiate parameters?"));
  EXPECT_FALSE(fileChanged) << "Init alone stores nothing";
  network::TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  db.First();
  EXPECT_EQ(db.GetPol("VF", "KMITOCET").trimmed(), S("433125"));
  EXPECT_EQ(db.GetPol("VF", "ADRUNI").trimmed(), S("4711"));
  EXPECT_TRUE(db.GetPol("P1", "EXTCONF").isEmpty());
}

// A type with an Ethernet port keeps its extended block in the record: the
// initial values replace the stored ones there too, none is dropped.
TEST_F(StationRecordsTest, InitOfATypeWithEthernetStoresTheExtendedDefaults) {
  const QString path = openNetwork([](network::TDBXML &db) {
    db.SetPol("VF", "MODUL", "24");
    bool changed = false;
    QString error;
    EXPECT_TRUE(params::CompleteDbRecordDefaults(db, changed, &error)) << error.toStdString();
    db.SetPol("EX", "IPADR", "10.0.0.7");
    db.SetPol("EX", "UDPPORT", "4000");
  });
  dialogs.answerMessage(core::mbYes);  // "Are you sure to initiate parameters?"
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    click(f, "butInit");
    click(f, "tlDoDBF");
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  network::TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  db.First();
  EXPECT_EQ(db.GetPol("EX", "IPADR").trimmed(), S("192.168.1.100"));
  EXPECT_EQ(db.GetPol("EX", "UDPPORT").trimmed(), S("30294"));
  EXPECT_EQ(db.GetPol("EX", "DELKA").trimmed(), S("31"));
}

TEST_F(StationRecordsTest, InitThenCloseAsksToSaveNoKeepsTheFileYesStoresTheDefaults) {
  const QString path = openNetwork([](network::TDBXML &db) {
    db.SetPol("VF", "KMITOCET", "440000");
    db.SetPol("P1", "EXTCONF", "0102FD");
  });
  const QByteArray before = readAll(path);
  const auto initAndClose = [&](int answer) {
    dialogs.messages.clear();
    dialogs.answerMessage(core::mbYes);  // "Are you sure to initiate parameters?"
    dialogs.answerMessage(answer);
    testsupport::AnswerModal<TfParam>([](TfParam *f) {
      QCoreApplication::processEvents();  // what the editor queued as it opened
      click(f, "butInit");
      click(f, "butZavrit");
    });
    window->StartFunctionById(2);
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages.last().text, S("Save changes?"));
  };
  initAndClose(core::mbNo);
  EXPECT_EQ(readAll(path), before) << "No leaves the file as it was";

  initAndClose(core::mbYes);
  network::TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  db.First();
  EXPECT_EQ(db.GetPol("VF", "KMITOCET").trimmed(), S("433125"));
  EXPECT_TRUE(db.GetPol("P1", "EXTCONF").isEmpty());
}

}  // namespace

namespace {

TEST_F(StationRecordsTest, TextPrintOutStartsWithTheRecordAndItsAddressesThenTheTables) {
  const QString path = openNetwork([](network::TDBXML &db) {
    db.SetPol("ZM", "POLOHA_SS", "50.02.05N");
    db.SetPol("ZM", "POLOHA_VD", "14.25.30E");
    db.SetPol("ZM", "NADM_VYSKA", "320");
    db.SetPol("ZM", "TYP_ANTENY", "Yagi");
    db.SetPol("ZM", "VYS_ANTENY", "12");
    db.SetPol("ZM", "SMER_ANTEN", "270");
    db.SetPol("ZM", "POZNAMKA", "Roof");
  });
  bool fileChanged = false;
  const QByteArray before = readAll(path);
  const QString out = dir.filePath(S("station.TXT"));
  dialogs.answerFile(out);
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    click(f, "butSoubor");
    fileChanged = readAll(path) != before;
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  EXPECT_FALSE(fileChanged);
  ASSERT_EQ(dialogs.fileRequests.size(), 1);
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  const QByteArray text = readAll(out);
  const QByteArray head = readAll(qxtest::SourcePath("/tests/params/ui/data/printout_head.txt"));
  ASSERT_FALSE(head.isEmpty());
  EXPECT_EQ(text.left(head.size()), head) << text.left(300).toHex(' ').toStdString();
  // Then the tables: both serial ports of the QX-100, no Ethernet port, no
  // factory table in database mode; blocks apart by one empty line.
  const qsizetype port1 = text.indexOf("\r\n\r\nPort protocol configuration 1\r\n");
  const qsizetype port2 = text.indexOf("\r\n\r\nPort protocol configuration 2\r\n");
  EXPECT_GT(port1, head.size());
  EXPECT_GT(port2, port1);
  EXPECT_EQ(text.indexOf("Port protocol configuration 3"), -1);
  EXPECT_EQ(text.indexOf("Factory configuration"), -1);
  EXPECT_TRUE(text.endsWith("\r\n") && !text.endsWith("\r\n\r\n"));
  // The whole print-out of this QX-100 with its defaults: column widths of
  // the longest name, value and default plus the comma and two blanks, the
  // rule their sum plus 14 long, the values and defaults of the sample
  // description files.
  const QByteArray whole = readAll(qxtest::SourcePath("/tests/params/ui/data/printout_station.txt"));
  ASSERT_FALSE(whole.isEmpty());
  EXPECT_EQ(text, whole);
}

void showPage(TfParam *f, const char *page);

// A record without a module type has no address format: its page of stored
// addresses lists none, however it was reached (opened on it, or walked to
// from a QX-100 whose format would give its route a port), and its
// print-out gives nothing of the record shown before.
TEST_F(StationRecordsTest, RecordWithoutAModuleListsNoAddressesWhateverRecordWasShownBefore) {
  openNetwork([](network::TDBXML &db) { addStation(db, S("Valley"), S("V2"), S("8001H"), S("9"), S("1")); });
  const auto shownRows = [](TfParam *f) {
    showPage(f, "tlacAdrDbf");
    TStringGrid1 *grid = f->GridByName(S("GridAdrDbf"));
    QStringList shown;
    for (int r = 0; r < grid->RowCount(); ++r)
      if (!grid->Model()->Row(r).join(QString()).trimmed().isEmpty())
        shown << grid->Model()->Row(r).join(u'|');
    return f->findChild<QLineEdit *>(S("eNazev"))->text() + u':' + shown.join(u'/');
  };
  const QString valley = S("Valley: NA| IA| Port");
  const QString out = dir.filePath(S("valley.TXT"));
  dialogs.answerFile(out);
  QStringList seen;
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    click(f, "sNavigDalsi");
    seen << shownRows(f);
    click(f, "butSoubor");
    click(f, "sNavigDalsi");
    click(f, "sNavigPred");
    seen << shownRows(f);
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  EXPECT_EQ(seen, (QStringList{valley, valley}));
  const QByteArray text = readAll(out);
  const QByteArray block =
      "\r\nAddresses\r\n NA         , IA         , Port\r\n" + QByteArray(75, '-') + "\r\n\r\n";
  EXPECT_NE(text.indexOf(block), -1) << text.left(600).toStdString();
  EXPECT_EQ(text.indexOf("8001"), -1) << "an address read by another record's type";
  EXPECT_EQ(text.indexOf("Port protocol configuration"), -1) << "the first record's ports";

  // Opened on it from the station list, then walked away and back.
  auto *stations = window->findChild<QComboBox *>(S("ZaklPopis"));
  ASSERT_NE(stations, nullptr);
  stations->setFocus();
  QTest::keyClick(stations, Qt::Key_Home);
  QTest::keyClick(stations, Qt::Key_Down);
  ASSERT_EQ(stations->currentIndex(), 1);
  seen.clear();
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    seen << shownRows(f);
    click(f, "sNavigDalsi");
    click(f, "sNavigDalsi");
    seen << shownRows(f);
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  EXPECT_EQ(seen, (QStringList{valley, valley}));
}

}  // namespace

namespace {

// A field of the first record of the network file, without blanks.
QString storedField(const QString &path, const char *section, const char *name) {
  network::TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  db.First();
  return db.GetPol(section, name).trimmed();
}

// The record without any parameter section.
void clearParams(network::TDBXML &db) {
  for (int p = 1; p <= 15; ++p) db.DelSekce("P" + QByteArray::number(p));
  db.DelSekce("EX");
  db.DelSekce("VF");
}

// A QX-300B at IA 5 with every parameter at its default.
void qx300bRecord(network::TDBXML &db) {
  clearParams(db);
  defaultRecordAtIa5(db, "24");
}

// The tab of the page clicked.
void showPage(TfParam *f, const char *page) {
  auto *tabs = f->findChild<QTabWidget *>(S("NazevVF"));
  ASSERT_NE(tabs, nullptr);
  const int index = tabs->indexOf(f->findChild<QWidget *>(QString::fromLatin1(page)));
  ASSERT_GE(index, 0) << page;
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
  ASSERT_EQ(tabs->currentIndex(), index) << page;
}

// The module button clicked on its page, the type chosen in the chooser.
void changeModuleWithTheButton(TfParam *f, const QString &modname) {
  showPage(f, "tlacObec");
  chooseModule(modname);
  click(f, "butModul");
}

TEST_F(StationRecordsTest, ModuleButtonChangesTheTypeCarryingCompatibleValuesOnly) {
  // A QX-300B with a frequency, a character gap and a serial number of its own.
  const QString path = openNetwork([](network::TDBXML &db) {
    qx300bRecord(db);
    db.SetPol("VF", "ADRUNI", "4711");
    db.SetPol("VF", "KMITOCET", "440000");
    db.SetPol("VF", "MEZERACOM1", "500");
    // The Ethernet port, of no listed protocol, as stored with its block.
    db.SetPol("P4", "DELKA", "4");
    for (const char *data : {"DATA1", "DATA2", "DATA3", "DATA4"}) db.SetPol("P4", data, "00H");
  });
  QStringList captions, listed;
  QString afterCompatible[3];
  testsupport::AnswerModal<TfParam>(
      [&](TfParam *f) {
        QCoreApplication::processEvents();  // what the editor queued as it opened
        captions << f->findChild<QPushButton *>(S("butModul"))->text();
        // The QX-300B lists the QX-200E as compatible: the values stay.
        dialogs.answerMessage(core::mbYes);  // "Are you sure to change module type? ..."
        testsupport::AnswerModal<TfVybMod>([&](TfVybMod *d) {
          auto *list = d->findChild<QListWidget *>(S("ListBox1"));
          for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
          list->setCurrentItem(list->findItems(S("QX-200E"), Qt::MatchExactly).value(0));
          QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
        });
        showPage(f, "tlacObec");
        click(f, "butModul");
        captions << f->findChild<QPushButton *>(S("butModul"))->text();
        click(f, "tlDoDBF");
        afterCompatible[0] = storedField(path, "VF", "MODUL");
        afterCompatible[1] = storedField(path, "VF", "KMITOCET");
        afterCompatible[2] = storedField(path, "VF", "MEZERACOM1");
        // The QX-200E does not list the QX-100: its initial values.
        dialogs.answerMessage(core::mbYes);
        changeModuleWithTheButton(f, S("QX-100"));
        captions << f->findChild<QPushButton *>(S("butModul"))->text();
        click(f, "tlDoDBF");
        click(f, "butZavrit");
      },
      30000);
  window->StartFunctionById(2);

  EXPECT_EQ(captions, (QStringList{S("Modul QX-300B"), S("Modul QX-200E"), S("Modul QX-100")}));
  EXPECT_TRUE(listed.contains(S("QX-90 GPRS"))) << "the button lists every type, also of other networks";
  QStringList texts = dialogs.texts();
  EXPECT_EQ(texts.count(S("Are you sure to change module type? All incompatible parameters will be set to "
                          "initiate values.")),
            2)
      << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(S("This operation cause port reduction\nPreviously :4\nNow         :3")))
      << texts.join(u'|').toStdString();
  EXPECT_EQ(afterCompatible[0], S("6"));
  EXPECT_EQ(afterCompatible[1], S("440000"));
  EXPECT_EQ(afterCompatible[2], S("500"));
  EXPECT_EQ(storedField(path, "VF", "MODUL"), S("1"));
  EXPECT_EQ(storedField(path, "VF", "KMITOCET"), S("433125"));
  EXPECT_EQ(storedField(path, "VF", "MEZERACOM1"), S("10"));
  EXPECT_EQ(storedField(path, "VF", "ADRUNI"), S("4711")) << "the serial number stays";
  EXPECT_EQ(storedField(path, "VF", "LADR1"), S("5")) << "the addresses stay";
  EXPECT_FALSE(storedField(path, "P1", "DELKA").isEmpty());
}

// A route byte keeps the port it had under the old addressing type: a bit
// outside the old route mask does not become part of the port number under
// a wider one.
TEST_F(StationRecordsTest, ModuleChangeToAWiderRouteMaskKeepsTheAddressOnItsPort) {
  // The QX-200E, compatible with the QX-300B, stores its routes in four bits.
  const paramstest::ChangedModuleList config(dir.filePath(S("config")), "QX-200E", "TYPADDR=2", "TYPADDR=4");
  ASSERT_TRUE(config.ok);
  // A QX-300B whose first address leads to port 1 with bit 3 of its route
  // byte set, a bit its three-bit route does not read.
  const QString path = openNetwork([](network::TDBXML &db) {
    qx300bRecord(db);
    db.SetPol("VF", "ROUTTAB1", "8");
  });
  QStringList portsBefore, portsAfter;
  const auto ports = [](TfParam *f) {
    QStringList out;
    TStringGrid1 *grid = f->GridByName(S("GridAdr"));
    for (int r = 1; r < grid->RowCount(); ++r) out << grid->Cells(3, r) + u'@' + grid->Cells(4, r);
    return out;
  };
  testsupport::AnswerModal<TfParam>(
      [&](TfParam *f) {
        QCoreApplication::processEvents();  // what the editor queued as it opened
        portsBefore = ports(f);
        dialogs.answerMessage(core::mbYes);  // "Are you sure to change module type? ..."
        changeModuleWithTheButton(f, S("QX-200E"));
        portsAfter = ports(f);
        click(f, "tlDoDBF");
        click(f, "butZavrit");
      },
      30000);
  window->StartFunctionById(2);
  EXPECT_EQ(storedField(path, "VF", "MODUL"), S("6"));
  ASSERT_EQ(portsBefore.size(), 1);
  EXPECT_EQ(portsAfter, portsBefore) << portsAfter.join(u'|').toStdString();
  const QString route = storedField(path, "VF", "ROUTTAB1");
  const int value = route.endsWith(u'H') ? route.chopped(1).toInt(nullptr, 16) : route.toInt();
  EXPECT_EQ(value & 0x0F, 0) << route.toStdString() << " (port 1)";
  EXPECT_EQ(storedField(path, "VF", "LADR1"), S("5"));
}

// The row of a parameter in a grid of the editor.
int rowOf(TStringGrid1 *grid, const char *name) {
  for (int r = 1; r < grid->RowCount(); ++r)
    if (const TEditPar *par = grid->Rows().RowParam(r); par && par->JmenoPar == QLatin1String(name)) return r;
  return -1;
}

// Whatever was typed, on whatever page, is asked about at the close, and Yes
// stores it: a record without a module (its name, its address rows) and a
// value of an Ethernet port's page.
TEST_F(StationRecordsTest, ClosingAsksAboutEveryEditWhateverTheModuleAndThePort) {
  const auto withoutModule = [](network::TDBXML &db) {
    clearParams(db);
    firstAddress(db, S("8001H"), S("5"), S("0"));
  };
  // A QX-300B (3 serial ports and one Ethernet port) whose Ethernet port,
  // port 4, speaks Modbus TCP.
  const auto withEthernetPort = [](network::TDBXML &db) {
    qx300bRecord(db);
    db.SetPol("EX", "SOFTFUNKCEEVP1", "0020H");
    db.SetPol("P4", "DELKA", "4");
    db.SetPol("P4", "TCPPORT", "502");
    db.SetPol("P4", "UNITID", "255");
    db.SetPol("P4", "SPOJENI", "4");
  };
  struct Case {
    const char *what;
    std::function<void(network::TDBXML &)> record;
    std::function<void(TfParam *)> edit;
    const char *section, *field, *stored;
  } cases[] = {
      {"name of a record without module", withoutModule,
       [](TfParam *f) {
         showPage(f, "tlacObec");
         retype(f->findChild<QLineEdit *>(S("eNazev")), S("Valley"));
       },
       "ZM", "NAZEV", "Valley"},
      // Typed into the grid, cell by cell; the record's own entry, which a
      // record without a module type cannot show, stays where it is.
      {"address row of a record without module", withoutModule,
       [](TfParam *f) {
         showPage(f, "tlacAdrDbf");
         TStringGrid1 *grid = f->GridByName(S("GridAdrDbf"));
         const auto editor = [grid]() -> QLineEdit * {
           for (auto *e : grid->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
             if (e->isVisible()) return e;
           return nullptr;
         };
         QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                           grid->visualRect(grid->Model()->index(1, 0)).center());
         QTest::keyClick(grid, Qt::Key_F2);
         for (const char *cell : {"8001", "6", "1"}) {
           ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 30000));
           QTest::keyClicks(editor(), S(cell));
           QTest::keyClick(editor(), Qt::Key_Tab);
         }
         EXPECT_TRUE(QTest::qWaitFor(
             [&] {
               return grid->Model()->Row(1) == (QStringList{S("8001"), S("6"), S("1")});
             },
             30000));
         EXPECT_EQ(grid->Model()->Row(1), (QStringList{S("8001"), S("6"), S("1")}));
       },
       "VF", "LADR2", "6"},
      {"value of an Ethernet port", withEthernetPort,
       [](TfParam *f) {
         showPage(f, "tETH");
         auto *ports = f->findChild<QTabWidget *>(S("PanelyEthPorty"));
         ports->setCurrentWidget(f->findChild<QWidget *>(S("tlacEth1")));
         TStringGrid1 *grid = f->GridByName(S("GridEth1"));
         const int row = rowOf(grid, "TCPPORT");
         ASSERT_GT(row, 0);
         testsupport::AnswerModal<TfEditRad>([](TfEditRad *d) {
           auto *value = d->findChild<QLineEdit *>(S("eHodnota"));
           retype(value, S("507"));
           QTest::keyClick(value, Qt::Key_Return);
         });
         const QPoint at = grid->visualRect(grid->Model()->index(row, 1)).center();
         QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
         EXPECT_EQ(grid->Cells(1, row).trimmed(), S("507"));
       },
       "P4", "TCPPORT", "507"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = openNetwork(c.record);
    dialogs.messages.clear();
    dialogs.answerMessage(core::mbYes);  // "Save changes?"
    testsupport::AnswerModal<TfParam>(
        [&](TfParam *f) {
          QCoreApplication::processEvents();  // what the editor queued as it opened
          c.edit(f);
          click(f, "butZavrit");
        },
        30000);
    window->StartFunctionById(2);
    QStringList texts = dialogs.texts();
    EXPECT_EQ(texts, QStringList{S("Save changes?")});
    EXPECT_EQ(storedField(path, c.section, c.field), S(c.stored));
    window->findChild<QAction *>(S("MZavrit"))->trigger();
    QFile::remove(path);
  }
}

// The XML text inside a zipped network file, taken out by unzip.
QByteArray unzipped(const QString &path) {
  QProcess unzip;
  unzip.start(S("unzip"), {S("-p"), path});
  return unzip.waitForFinished() && unzip.exitCode() == 0 ? unzip.readAllStandardOutput() : QByteArray();
}

// A station of the shipped sample opened in the editor and saved unchanged:
// not a byte of the network's text changes.
TEST_F(StationRecordsTest, UnchangedSaveOfASampleStationChangesNoByteOfTheNetwork) {
  const QString path = dir.filePath(S("Sample.DBR"));
  ASSERT_TRUE(QFile::copy(qxtest::SourcePath("/data/Sample.DBR"), path));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  const QByteArray before = unzipped(path);
  ASSERT_FALSE(before.isEmpty());
  bool created = false;
  window->Files()->OteviraniExistDBF(path, created);
  ASSERT_EQ(network::Net().DbStationCount, 20);
  for (int station : {1, 20}) {
    SCOPED_TRACE(station);
    network::StationTables.ModifikovanyObjekt = station;
    network::StationTables.ZaklPopisItemIndex = station - 1;
    testsupport::AnswerModal<TfParam>(
        [](TfParam *f) {
          QCoreApplication::processEvents();  // what the editor queued as it opened
          click(f, "tlDoDBF");
          click(f, "butZavrit");
        },
        30000);
    window->StartFunctionById(2);
    EXPECT_EQ(unzipped(path), before);
  }
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
}

TEST_F(StationRecordsTest, RecordWithoutOrWithAnUnknownModuleBecomesEditableAfterChoosing) {
  for (const char *module : {"", "77"}) {
    SCOPED_TRACE(module);
    const QString path = openNetwork([module](network::TDBXML &db) {
      clearParams(db);
      if (*module) db.SetPol("VF", "MODUL", module);
      firstAddress(db, S("8001H"), S("5"), S("0"));
    });
    QString before, after;
    int rowsBefore = -1, rowsAfter = -1;
    testsupport::AnswerModal<TfParam>(
        [&](TfParam *f) {
          QCoreApplication::processEvents();  // what the editor queued as it opened
          before = f->findChild<QPushButton *>(S("butModul"))->text();
          rowsBefore = f->GridByName(S("GridVF"))->RowCount();
          changeModuleWithTheButton(f, S("QX-100"));
          after = f->findChild<QPushButton *>(S("butModul"))->text();
          rowsAfter = f->GridByName(S("GridVF"))->RowCount();
          click(f, "tlDoDBF");
          click(f, "butZavrit");
        },
        30000);
    window->StartFunctionById(2);
    EXPECT_EQ(before, S("Modul ???"));
    EXPECT_EQ(after, S("Modul QX-100"));
    EXPECT_GT(rowsAfter, 5) << "the chosen type's parameters are shown (before: " << rowsBefore << ")";
    EXPECT_EQ(storedField(path, "VF", "MODUL"), S("1"));
    EXPECT_EQ(storedField(path, "VF", "MEZERACOM1"), S("10")) << "the module's defaults";
    EXPECT_EQ(storedField(path, "VF", "LADR1"), S("5")) << "the address typed before stays";
    EXPECT_FALSE(storedField(path, "P1", "DELKA").isEmpty());
    window->findChild<QAction *>(S("MZavrit"))->trigger();
    QFile::remove(path);
  }
}

// A new station after a record of an unknown module has no module either:
// the address dialog still opens and checks what is typed, and the address
// it gives is the new record's first database address. Cancelled, the new
// record stays without an address.
TEST_F(StationRecordsTest, NewStationOfNoKnownModuleGetsTheAddressTyped) {
  const QString path = openNetwork([](network::TDBXML &db) {
    clearParams(db);
    db.SetPol("VF", "MODUL", "77");
    firstAddress(db, S("8001H"), S("5"), S("0"));
  });
  QStringList row;
  int refusedOpen = 0;
  testsupport::AnswerModal<TfParam>(
      [&](TfParam *f) {
        QCoreApplication::processEvents();  // what the editor queued as it opened
        testsupport::AnswerModal<TfEditAdr>([&](TfEditAdr *d) {
          auto *ia = d->findChild<QLineEdit *>(S("eLogCis"));
          retype(d->findChild<QLineEdit *>(S("eCisSite")), S("8001"));
          retype(ia, S("5"));  // station 1's
          QTest::keyClick(ia, Qt::Key_Return);
          refusedOpen += d->isVisible() ? 1 : 0;
          retype(ia, S("9"));
          QTest::keyClick(ia, Qt::Key_Return);
        });
        click(f, "sNavigPlus");
        TStringGrid1 *grid = f->GridByName(S("GridAdrDbf"));
        if (grid->RowCount() > 1) row = QStringList{grid->Cells(0, 1), grid->Cells(1, 1), grid->Cells(2, 1)};
        // The next new station may not take the IA just given.
        testsupport::AnswerModal<TfEditAdr>([&](TfEditAdr *d) {
          auto *ia = d->findChild<QLineEdit *>(S("eLogCis"));
          retype(ia, S("9"));
          QTest::keyClick(ia, Qt::Key_Return);
          refusedOpen += d->isVisible() ? 1 : 0;
          QTest::keyClick(d, Qt::Key_Escape);
        });
        click(f, "sNavigPlus");
        click(f, "butZavrit");
      },
      30000);
  window->StartFunctionById(2);
  EXPECT_EQ(refusedOpen, 2);
  QStringList texts = dialogs.texts();
  EXPECT_TRUE(texts.contains(S("Interface address 5 exist yet."))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(S("Interface address 9 exist yet."))) << texts.join(u'|').toStdString();
  EXPECT_EQ(row, (QStringList{S("8001"), S("9"), S("1")}));
  network::TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  ASSERT_EQ(db.Count(), 3);
  db.First();
  db.Next();
  EXPECT_EQ(db.GetPol("VF", "ADR1").trimmed(), S("8001"));
  EXPECT_EQ(db.GetPol("VF", "LADR1").trimmed(), S("9"));
  EXPECT_EQ(db.GetPol("VF", "ROUTTAB1").trimmed(), S("0"));
  db.Next();
  EXPECT_FALSE(db.PolExist("VF", "ADR1")) << "a cancelled dialog gives no address";
}

// "+" in the editor, the new station's IA typed and taken by Enter (after
// `first` has set the dialog's other controls).
void plusWithIa(TfParam *f, const QString &ia, const std::function<void(TfEditAdr *)> &first = {}) {
  testsupport::AnswerModal<TfEditAdr>([&](TfEditAdr *d) {
    if (first) first(d);
    auto *edit = d->findChild<QLineEdit *>(S("eLogCis"));
    retype(edit, ia);
    QTest::keyClick(edit, Qt::Key_Return);
  });
  click(f, "sNavigPlus");
}

// "+" in the editor gives the new station the block configurations of the
// station shown; one that refused a value its record holds comes too, as
// it is shown, while the station shown keeps its own value.
TEST_F(StationRecordsTest, NewStationTakesABlockThatRefusedAValueOfTheStationShown) {
  const QString path = openNetwork([](network::TDBXML &db) {
    defaultRecordAtIa5(db, "24");  // a QX-300B: it has SMS alarms
    int file = 0;
    QString name;
    ASSERT_TRUE(params::FindOrLoadModuleParFile(params::ModuleParFile, name, 24, file, true));
    params::ClearBcInfo(params::BcInfo);
    ASSERT_TRUE(paramstest::AddDescribedBcBlock(file, 5, 1));
    params::TStanConfData &alarm = params::BcInfo.DataBC.back();
    QStringList pairs{S("ALARMTEL_M1_O1=+420600000001")};
    ASSERT_TRUE(alarm.SetParam1(S("ALARMTEL_M1"), true, &pairs));
    ASSERT_TRUE(alarm.AddFrame());
    params::SaveBcToDb(db);
    params::ClearBcInfo(params::BcInfo);
    db.SetPol("VF", "ALARMVSTUPY_M1", "12345H");  // three bytes in a two-byte field
  });
  dialogs.answerMessage(core::mbNo);  // "Save changes?"
  testsupport::AnswerModal<TfParam>(
      [&](TfParam *f) {
        QCoreApplication::processEvents();  // what the editor queued as it opened
        plusWithIa(f, S("9"));
        click(f, "butZavrit");
      },
      30000);
  window->StartFunctionById(2);
  network::TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  ASSERT_EQ(db.Count(), 2);
  db.First();
  EXPECT_EQ(db.GetPol("VF", "ALARMVSTUPY_M1"), S("12345H"));
  db.Next();
  EXPECT_EQ(db.GetPol("VF", "LADR1").trimmed(), S("9"));
  EXPECT_EQ(db.GetPol("VF", "ALARMTEL_M1_O1"), S("+420600000001"));
  network::Dbf1.Clear();
}

// "+" with "Duplicate" ticked or not: the new station takes the station
// shown before's parameters, never its serial number, which the network
// holds once per station.
TEST_F(StationRecordsTest, NewStationNeverTakesTheSerialNumberOfTheStationShownBefore) {
  for (const bool duplicate : {true, false}) {
    SCOPED_TRACE(duplicate ? "Duplicate ticked" : "Duplicate cleared");
    QFile::remove(dir.filePath(S("Net.DBR")));
    const QString path = openNetwork([](network::TDBXML &db) {
      db.SetPol("VF", "ADRUNI", "50001");
      db.Add();
      defaultRecordAtIa5(db, "1");
      db.SetPol("ZM", "NAZEV", "Valley");
      db.SetPol("VF", "LADR1", "6");
      db.SetPol("VF", "ADRUNI", "50002");
    });
    bool offered = false;
    testsupport::AnswerModal<TfParam>(
        [&](TfParam *f) {
          QCoreApplication::processEvents();  // what the editor queued as it opened
          click(f, "sNavigDalsi");
          plusWithIa(f, S("9"), [&](TfEditAdr *d) {
            auto *box = d->findChild<QCheckBox *>(S("cDuplic"));
            offered = box->isVisible();
            if (box->isChecked() != duplicate) QTest::mouseClick(box, Qt::LeftButton);
          });
          click(f, "butZavrit");
        },
        30000);
    window->StartFunctionById(2);
    EXPECT_TRUE(offered);
    network::TDBXML db;
    db.SetTableName(path);
    db.SetActive(true);
    ASSERT_EQ(db.Count(), 3);
    QStringList serials;
    for (db.First(); !db.Eof(); db.Next()) serials << db.GetPol("VF", "ADRUNI").trimmed();
    EXPECT_EQ(serials, (QStringList{S("50001"), S("50002"), S("0")}));
    db.Last();
    EXPECT_EQ(db.GetPol("VF", "LADR1").trimmed(), S("9"));
    network::Dbf1.Clear();
  }
}

}  // namespace

namespace {

QStringList sectionLines(const QString &path, const char *section) {
  network::TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  db.First();
  QStringList names, values, lines;
  db.VyberSeznam(section, names, values);
  for (int i = 0; i < names.size(); ++i) lines << names[i] + u'=' + values[i];
  return lines;
}

// "&Init" where the ports' initial protocol (Transparent) has no description
// file in the folder: the Modbus ports keep their protocol, their block and
// their extended configuration; the rest takes the initial values.
TEST_F(StationRecordsTest, InitKeepsAPortWhoseInitialProtocolHasNoDescription) {
  const QString konfig = dir.filePath(S("KONFIG"));
  useConfigCopy(konfig);
  const QString path = openNetwork([](network::TDBXML &db) {
    for (const QByteArray port : {"1", "2"}) {
      db.DelSekce("P" + port);
      db.SetPol("VF", "SOFTFUNKCECOM" + port, "1");  // Modbus RTU
    }
    db.SetPol("VF", "KMITOCET", "440000");
    bool changed = false;
    QString error;
    EXPECT_TRUE(params::CompleteDbRecordDefaults(db, changed, &error)) << error.toStdString();
    db.SetPol("P1", "MBADRESA", "17");
    db.SetPol("P1", "EXTCONF", "0102FD");
  });
  const QStringList port1 = sectionLines(path, "P1");
  ASSERT_TRUE(port1.contains(S("MBADRESA=17"))) << port1.join(u' ').toStdString();
  const QString protocol = storedField(path, "VF", "SOFTFUNKCECOM1");
  ASSERT_TRUE(QFile::rename(konfig + S("/TRANSP.PAR"), dir.filePath(S("TRANSP.PAR"))));
  params::ParamFiles.clear();  // as a program started without it
  params::ParamFileCount = 0;
  QStringList initTold;
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    dialogs.messages.clear();
    dialogs.answerMessage(core::mbYes);  // "Are you sure to initiate parameters?"
    click(f, "butInit");
    for (const auto &m : std::as_const(dialogs.messages)) initTold << m.text;
    click(f, "tlDoDBF");
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  EXPECT_EQ(initTold.size(), 2) << initTold.join(S(" | ")).toStdString();  // the question, the file
  EXPECT_EQ(dialogs.messages.size(), initTold.size()) << "the save and the close tell nothing";
  EXPECT_EQ(sectionLines(path, "P1").join(u' ').toStdString(), port1.join(u' ').toStdString());
  EXPECT_EQ(storedField(path, "VF", "SOFTFUNKCECOM1"), protocol);
  EXPECT_EQ(storedField(path, "VF", "KMITOCET"), S("433125"));
}

// Both ports on Modbus RTU, the rest at the defaults.
void modbusPorts(network::TDBXML &db) {
  for (const QByteArray port : {"1", "2"}) {
    db.DelSekce("P" + port);
    db.SetPol("VF", "SOFTFUNKCECOM" + port, "1");
  }
  bool changed = false;
  QString error;
  EXPECT_TRUE(params::CompleteDbRecordDefaults(db, changed, &error)) << error.toStdString();
}

// "+" where the new station's port protocol has no description: the file is
// named once and no record is made, so none is stored half-made; the record
// shown stays shown and is stored as edited.
TEST_F(StationRecordsTest, NewStationWhosePortProtocolHasNoDescriptionIsNotMade) {
  const QString konfig = dir.filePath(S("KONFIG"));
  useConfigCopy(konfig);
  const QString path = openNetwork(modbusPorts);
  const QString protocol = storedField(path, "VF", "SOFTFUNKCECOM1");
  // The module's default port protocol, Transparent, has no description.
  ASSERT_TRUE(QFile::remove(konfig + S("/TRANSP.PAR")));
  params::ParamFiles.clear();  // as a program started without it
  params::ParamFileCount = 0;
  QStringList told;
  QString shown, position;
  testsupport::RejectModals<TfEditAdr> addressDialogs;
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    dialogs.messages.clear();
    click(f, "sNavigPlus");
    for (const auto &m : std::as_const(dialogs.messages)) told << m.text;
    shown = f->findChild<QLineEdit *>(S("eNazev"))->text();
    position = f->findChild<QGroupBox *>(S("gInfo"))->title();
    retype(f->findChild<QLineEdit *>(S("eNazev")), S("Hill top"));
    dialogs.messages.clear();
    click(f, "tlDoDBF");
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  addressDialogs.stop();
  ASSERT_EQ(told.size(), 1) << told.join(S(" | ")).toStdString();
  EXPECT_TRUE(told[0].startsWith(S("File not found "))) << told[0].toStdString();
  EXPECT_TRUE(told[0].endsWith(S("/TRANSP.PAR."), Qt::CaseInsensitive)) << told[0].toStdString();
  EXPECT_EQ(addressDialogs.titles, QStringList()) << "no new station to give an address";
  EXPECT_EQ(shown, S("Hill"));
  EXPECT_EQ(position, S("Index/total 1/1"));
  for (const auto &m : std::as_const(dialogs.messages)) ADD_FAILURE() << m.text.toStdString();
  network::TDBXML db;
  db.SetTableName(path);
  db.SetActive(true);
  ASSERT_EQ(db.Count(), 1);
  db.First();
  EXPECT_EQ(db.GetPol("ZM", "NAZEV").trimmed(), S("Hill top"));
  EXPECT_EQ(db.GetPol("VF", "SOFTFUNKCECOM1"), protocol);
  EXPECT_EQ(network::Net().DbStationCount, 1);
}

// The module's description stops at a syntax error part-way: a record of
// that type is not read by what was read of it. The error is told with its
// line, the record shows its stored addresses, and it is stored back with
// its parameters as they were.
TEST_F(StationRecordsTest, RecordOfATypeWhoseDescriptionHasASyntaxErrorIsNotReadByPartOfIt) {
  const QString konfig = dir.filePath(S("KONFIG"));
  useConfigCopy(konfig);
  const QString path = openNetwork();
  const QString vfBefore = sectionLines(path, "VF").join(u'\n');
  // Inside VYKON's block.
  const int shownLine = testsupport::InsertLineAfter(konfig + S("/QX100.PAR"), "PARAMETR VYKON;",
                                                     "A LINE WITHOUT AN EQUALS SIGN");
  ASSERT_GT(shownLine, 0);
  params::ParamFiles.clear();  // as a program started with it
  params::ParamFileCount = 0;
  dialogs.messages.clear();
  QString module, addresses;
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    QCoreApplication::processEvents();  // what the editor queued as it opened
    module = f->findChild<QPushButton *>(S("butModul"))->text();
    showPage(f, "tlacAdrDbf");
    addresses = f->GridByName(S("GridAdrDbf"))->Model()->Row(1).join(u'|');
    retype(f->findChild<QLineEdit *>(S("eNazev")), S("Hill top"));
    click(f, "tlDoDBF");
    click(f, "butZavrit");
  });
  window->StartFunctionById(2);
  QStringList told;
  for (const auto &m : std::as_const(dialogs.messages)) told << m.text;
  EXPECT_EQ(told, QStringList{S("Syntactic error in file ") + konfig + S("/QX100.PAR at line ") +
                              QString::number(shownLine) + u'.'});
  EXPECT_EQ(module, S("Modul ???"));
  EXPECT_EQ(addresses, S("8001|5|1"));
  EXPECT_EQ(storedField(path, "ZM", "NAZEV"), S("Hill top"));
  EXPECT_EQ(sectionLines(path, "VF").join(u'\n').toStdString(), vfBefore.toStdString());
}

// A port's protocol description stops at a syntax error part-way: the
// editor opened on a record of that protocol tells the error once with its
// line, shows no page read by part of it (the rest would be "not supported"
// and take defaults), and a saved edit keeps the port's section as it was.
TEST_F(StationRecordsTest, PortWhoseProtocolDescriptionHasASyntaxErrorIsNotReadByPartOfIt) {
  const QString konfig = dir.filePath(S("KONFIG"));
  useConfigCopy(konfig);
  const QString path = openNetwork([](network::TDBXML &db) {
    modbusPorts(db);
    db.SetPol("P1", "MBREZIM", "1");
    db.SetPol("P1", "MBADRESA", "17");
  });
  const QStringList port1 = sectionLines(path, "P1");
  ASSERT_TRUE(port1.contains(S("MBADRESA=17"))) << port1.join(u' ').toStdString();
  const int shownLine = testsupport::InsertLineAfter(konfig + S("/MODBUS.PAR"), "PARAMETR MBADRESA;");
  ASSERT_GT(shownLine, 0);
  params::ParamFiles.clear();  // as a program started with it
  params::ParamFileCount = 0;
  dialogs.messages.clear();
  bool port1Shown = true;
  QStringList port1Rows;
  QStringList closing;
  testsupport::AnswerModal<TfParam>([&](TfParam *f) {
    QCoreApplication::processEvents();  // what the editor queued as it opened
    auto *tabs = f->findChild<QTabWidget *>(S("NazevVF"));
    port1Shown = tabs->isTabVisible(tabs->indexOf(f->findChild<QWidget *>(S("tlacCom1"))));
    TStringGrid1 *grid = f->GridByName(S("GridCom1"));
    for (int r = 1; r < grid->RowCount(); ++r) port1Rows << grid->Model()->Row(r).join(u'|');
    const qsizetype told = dialogs.messages.size();
    retype(f->findChild<QLineEdit *>(S("eNazev")), S("Hill top"));
    click(f, "tlDoDBF");
    click(f, "butZavrit");
    for (qsizetype i = told; i < dialogs.messages.size(); ++i) closing << dialogs.messages[i].text;
  });
  window->StartFunctionById(2);
  QStringList told;
  for (const auto &m : std::as_const(dialogs.messages)) told << m.text;
  for (const QString &m : std::as_const(closing)) told.removeOne(m);
  EXPECT_EQ(told, QStringList{S("Syntactic error in file ") + konfig + S("/MODBUS.PAR at line ") +
                              QString::number(shownLine) + u'.'});
  EXPECT_FALSE(port1Shown) << port1Rows.join(S(" / ")).toStdString();
  EXPECT_EQ(closing, QStringList());
  EXPECT_EQ(storedField(path, "ZM", "NAZEV"), S("Hill top"));
  EXPECT_EQ(sectionLines(path, "P1").join(u' ').toStdString(), port1.join(u' ').toStdString());
}

// A type chosen for a record shown without one whose defaults cannot all be
// had (its description is missing from the start or stops at a syntax error,
// or its ports' default protocol has no description): told once, and the
// record stays as it was, whether it held parameters of that type or none.
TEST_F(StationRecordsTest, ATypeWhoseDefaultsCannotAllBeHadIsNotGivenToARecord) {
  struct Case {
    const char *what;
    std::function<void(const QString &konfig)> damage;
    QString told;
    bool parameters = false;
  } cases[] = {
      {"record without parameters, description missing",
       [](const QString &konfig) { ASSERT_TRUE(QFile::remove(konfig + S("/QX100.PAR"))); }, S("/QX100.PAR")},
      {"record with that type's parameters, description missing",
       [](const QString &konfig) { ASSERT_TRUE(QFile::remove(konfig + S("/QX100.PAR"))); }, S("/QX100.PAR"),
       true},
      {"description with a syntax error",
       [](const QString &konfig) {
         QFile f(konfig + S("/QX100.PAR"));
         ASSERT_TRUE(f.open(QIODevice::Append));
         f.write("\r\nPARAMETR BROKEN;\r\n  A LINE WITHOUT AN EQUALS SIGN\r\nEND\r\n");
       },
       S("/QX100.PAR at line ")},
      {"port protocol without description",
       [](const QString &konfig) { ASSERT_TRUE(QFile::remove(konfig + S("/TRANSP.PAR"))); },
       S("/TRANSP.PAR.")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString konfig = dir.filePath(QString::fromLatin1(c.what));
    useConfigCopy(konfig);
    const QString path = openNetwork([&c](network::TDBXML &db) {
      if (c.parameters) return;
      clearParams(db);
      firstAddress(db, S("8001H"), S("5"), S("0"));
    });
    const QByteArray before = readAll(path);
    c.damage(konfig);
    params::ParamFiles.clear();  // as a program started with it so
    params::ParamFileCount = 0;
    QString caption;
    QStringList told;
    testsupport::AnswerModal<TfParam>([&](TfParam *f) {
      dialogs.messages.clear();
      changeModuleWithTheButton(f, S("QX-100"));
      caption = f->findChild<QPushButton *>(S("butModul"))->text();
      for (const auto &m : std::as_const(dialogs.messages)) told << m.text;
      dialogs.messages.clear();
      click(f, "butZavrit");
    });
    window->StartFunctionById(2);
    ASSERT_EQ(told.size(), 1) << told.join(S(" | ")).toStdString();
    EXPECT_TRUE(told[0].contains(c.told, Qt::CaseInsensitive)) << told[0].toStdString();
    EXPECT_EQ(caption, S("Modul ???"));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "closing asks nothing";
    EXPECT_EQ(readAll(path), before);
    window->findChild<QAction *>(S("MZavrit"))->trigger();
    QFile::remove(path);
  }
}

// A port whose protocol the new type does not offer goes back to the
// transparent one; when that one's description stops at an error the port
// keeps its protocol with its own values, never the old values under the
// new id.
TEST_F(StationRecordsTest, ModuleChangeKeepsAPortProtocolWhoseReplacementDescriptionIsBroken) {
  const QString konfig = dir.filePath(S("KONFIG"));
  useConfigCopy(konfig);
  // IEC 101 on ports 1 and 2: offered on a QX-300B, not on a QX-100.
  const QString path = openNetwork([](network::TDBXML &db) {
    qx300bRecord(db);
    db.SetPol("VF", "SOFTFUNKCECOM1", "0002H");
    db.SetPol("VF", "SOFTFUNKCECOM2", "0002H");
    db.SetPol("VF", "SOFTFUNKCECOM3", "0001H");
    db.SetPol("P1", "LINKADR", "7");
  });
  ASSERT_GT(testsupport::InsertLineAfter(konfig + S("/TRANSP.PAR"), "PARAMETR KONECZNAK;"), 0);
  params::ParamFiles.clear();  // as a program started with it
  params::ParamFileCount = 0;
  testsupport::AnswerModal<TfParam>(
      [&](TfParam *f) {
        QCoreApplication::processEvents();   // what the editor queued as it opened
        dialogs.answerMessage(core::mbYes);  // "Are you sure to change module type? ..."
        changeModuleWithTheButton(f, S("QX-100"));
        click(f, "tlDoDBF");
        click(f, "butZavrit");
      },
      30000);
  window->StartFunctionById(2);
  QStringList texts = dialogs.texts();
  EXPECT_EQ(storedField(path, "VF", "MODUL"), S("1")) << texts.join(u'|').toStdString();
  EXPECT_EQ(storedField(path, "VF", "SOFTFUNKCECOM1"), S("0002H"));
  const QStringList port1 = sectionLines(path, "P1");
  EXPECT_TRUE(port1.contains(S("LINKADR=7")) && !port1.contains(S("ZPOZDENI=20")))
      << port1.join(u' ').toStdString();
  EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(), [](const QString &t) {
    return t.startsWith(S("Syntactic error in file "));
  })) << texts.join(u'|').toStdString();
}

}  // namespace
