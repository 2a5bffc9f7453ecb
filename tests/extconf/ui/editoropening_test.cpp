// Function 1 with the extended configurations of the ports left unread (the
// default): a record that holds the station's parameters and an extended
// configuration of its own is no difference, so the editor offers no
// difference list and asks nothing when it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "extconf/bcfile.h"
#include "extconf/extconfig.h"
#include "extconf/ui/tfextkonfigprot.h"
#include "extconf/ui/tfopenvpn.h"
#include "extconf/ui/tfunibc.h"
#include "extconf/unibclist.h"
#include "link/connection.h"
#include "link/linkviewimpl.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestunfixture.h"
#include "network/ui/networkfiles.h"
#include "params/bcblock_test.h"
#include "params/compare.h"
#include "params/configread.h"
#include "params/configwrite.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/stationimage.h"
#include "params/ui/changedmodulelist.h"
#include "params/ui/functionentries.h"
#include "params/ui/tfparam.h"
#include "params/ui/tstringgrid1.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/simconfig.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

using testsupport::S;

namespace {

constexpr quint16 kNa = 0x1234;

class EditorOpening : public kestuntest::LinkedWindowTest {
 protected:
  void SetUp() override {
    LinkedWindowTest::SetUp();
    if (HasFatalFailure()) return;
    core::Settings.Adresare.KONFIG = qxtest::SourcePath("/data/config");
    core::Settings.Adresare.Sestavy = dir.filePath(S("reports"));
    core::Settings.kPovolCistExtCfg = false;
    params::TVlastnostiPar state;
    ASSERT_TRUE(params::LoadModuleTable(state));
    qlink::InstallLinkView();
    network::InstallStationTablesView();
    extconf::InstallExtConfigView();
    net = dir.filePath(S("net.dbr"));
    ASSERT_TRUE(
        testnet::WriteNetwork(net, {
                                       {S("A1"), S("Alpha"), 1001, {{kNa, 1, 0}}, {}, {}, {}, 24, {}, 0},
                                       {S("B2"), S("Beta"), 1002, {{kNa, 2, 0}}, {}, {}, {}, 24, {}, 0},
                                   }));
    openNetworkAndWaitForAddress(net, kNa);
    if (HasFatalFailure()) return;
    ASSERT_EQ(network::Net().DbStationCount, 2);
    params::DbStoreState() = {};
  }
  void TearDown() override {
    params::SetExtConfigView(nullptr);
    params::SetExtConfigSender(nullptr);
    network::Dbf1.Clear();
    LinkedWindowTest::TearDown();
    params::ResetImageState();
    params::ClearModuleTable();
    network::ClearNetwork();
    network::StationTables.Clear();
  }

  // Imports a file of one static route into the basic part's block through
  // its row and window, as a user does, and confirms it.
  bool importRoute(params::TfParam *f) {
    params::TStringGrid1 *grid = f->GridByName(S("GridVF"));
    int row = -1;
    for (int r = 1; r < grid->RowCount() && row < 0; ++r)
      if (const params::TEditPar *par = grid->Rows().RowParam(r); par && par->JmenoPar == u"TRASY") row = r;
    if (row < 0) return false;
    // The file as "&Export" writes it.
    const int file = grid->Rows().LinePole[size_t(row)].IdxRam;
    params::TStanConfData routes;
    if (!paramstest::PreassignBcBlock(routes, file, 7, 1)) return false;
    extconf::TUniBcList list;
    list.LoadBcParams(routes, file);
    list.AddBcInstance(routes, file);
    const QString name = dir.filePath(S("routes.xml"));
    if (!list.WriteBack(routes, file) || !extconf::ExportUniBcXml(routes, file, name, nullptr)) return false;
    bool imported = false;
    testsupport::AnswerModal<extconf::TfUniBc>([&](extconf::TfUniBc *u) {
      const qsizetype before = dialogs.messages.size();
      dialogs.answerFile(name);
      QTest::mouseClick(u->findChild<QPushButton *>(S("butImport")), Qt::LeftButton);
      imported = dialogs.messages.size() == before;
      QTest::mouseClick(u->findChild<QPushButton *>(S("butZavrit")), Qt::LeftButton);
    });
    grid->scrollTo(grid->Model()->index(row, 1));
    const QPoint at = grid->visualRect(grid->Model()->index(row, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    return imported;
  }

  // The simulated station is B2: a QX-300B with serial number 1002 and IA 2,
  // its basic block that of a record of the type (`edit` changes the record).
  void simulateB2(const std::function<void(network::TDBXML &)> &edit = {}) {
    network::TDBXML rec;
    rec.SetActive(true);
    rec.Add();
    rec.SetPol("VF", "MODUL", S("24"));
    rec.SetPol("VF", "ADRUNI", S("1002"));
    if (edit) edit(rec);
    rec.SetSevatAddr(1, kNa, 2, 0);
    ASSERT_TRUE(params::LoadImageFromDb(rec, false, nullptr));
    cfg.basic = QByteArray(reinterpret_cast<const char *>(params::BasicConfigBlock.data()),
                           params::StationImage.BasicLength);
    cfg.attach(link->sim);
    params::ResetImageState();
  }

  QString net;
  testsupport::SimConfig cfg;
  testsupport::ViewsRemovedAtEnd views;
};

TEST_F(EditorOpening, UnreadExtendedConfigurationsAreNoDifference) {
  // A type of no relay table: the relay table is stored by another part of
  // the program, not linked here.
  const paramstest::ChangedModuleList config(dir.filePath(S("config")), "QX-300B", "TYPRET=AUTO",
                                             "TYPRET=ZADNA");
  ASSERT_TRUE(config.ok);
  ASSERT_NO_FATAL_FAILURE(simulateB2());
  struct Shown {
    bool editor = false, diff = true;
  };
  const auto open = [this] {
    Shown shown;
    EXPECT_TRUE(chooseStation(2));
    testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
      shown.editor = true;
      shown.diff = f->findChild<QPushButton *>(S("butAdrRozdil"))->isEnabled();
      f->accept();
    });
    params::OpenParamsFromStation();
    return shown;
  };
  // The first reading puts the station's parameters into its record.
  dialogs.answerMessage(core::mbYes);
  ASSERT_TRUE(open().editor);
  ASSERT_EQ(dialogs.messages.size(), 1);
  ASSERT_EQ(dialogs.messages[0].text, S("Missing or invalid configuration in database.\n\rStart of update?"));
  // The record gets a meter list on port 1.
  network::TDBXML &db = network::Dbf1;
  if (!db.Active()) db.SetActive(true);
  db.First();
  db.MoveBy(1);
  db.Edit();
  db.SetPol("P1", "EXTCONF", S("010000FF"));
  ASSERT_TRUE(db.Save()) << db.LastError().toStdString();

  dialogs.messages.clear();
  const Shown shown = open();
  ASSERT_TRUE(shown.editor);
  EXPECT_EQ(params::DbStoreState().MatchedDbStation, 2);
  EXPECT_FALSE(shown.diff);
  QFile report(params::DifferenceFilePath());
  if (report.open(QIODevice::ReadOnly)) EXPECT_EQ(report.readAll().toStdString(), std::string());
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  if (!db.Active()) db.SetActive(true);
  db.First();
  db.MoveBy(1);
  EXPECT_EQ(db.GetPol("P1", "EXTCONF"), S("010000FF"));
}

// With the ports' extended configurations read (EnReadExtCFG=1) from a
// station whose ports have none, the extended configuration row goes on
// as it does when they are left unread: to the station for the port's
// configuration (which the simulator does not answer), without a database
// error or an unknown module type.
TEST_F(EditorOpening, ExtendedConfigurationRowAsksTheStationWhenNoneWasRead) {
  const paramstest::ChangedModuleList config(dir.filePath(S("config")), "QX-300B", "TYPRET=AUTO",
                                             "TYPRET=ZADNA");
  ASSERT_TRUE(config.ok);
  // Ports of protocols without an extended configuration.
  ASSERT_NO_FATAL_FAILURE(simulateB2([](network::TDBXML &rec) {
    for (const char *port : {"SOFTFUNKCECOM1", "SOFTFUNKCECOM2", "SOFTFUNKCECOM3"})
      rec.SetPol("VF", port, S("0009H"));
  }));
  // A protocol page with an extended configuration row.
  testsupport::WriteFile(dir.filePath(S("EXT.PAR")),
                         "PARAMETR EXTCFG;\r\n  TEXT_E=Extended configuration; FUNKCE=EXTCONF;\r\nEND\r\n");
  core::Settings.kPovolCistExtCfg = true;
  ASSERT_TRUE(chooseStation(2));
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    extconf::InstallExtConfigWindows();
    int file = 0;
    ASSERT_TRUE(params::FindOrLoadParFile(dir.filePath(S("EXT.PAR")), params::ModuleParFile, file));
    auto *tabs = f->findChild<QTabWidget *>(S("NazevVF"));
    tabs->setCurrentWidget(f->findChild<QWidget *>(S("tlacCom1")));
    params::TStringGrid1 *grid = f->GridByName(S("GridCom1"));
    const int row = grid->RowCount();
    grid->setRowCount(row + 1);
    grid->Rows().LinePole[size_t(row)] = {file, 1, false};
    grid->Rows().PovolenaEditace[size_t(row)] = true;
    grid->setCurrent(1, row);
    f->GridVFDblClick(grid);
    f->reject();
  });
  dialogs.answerMessage(core::mbYes);  // the record takes the station's parameters
  params::OpenParamsFromStation();
  core::Settings.kPovolCistExtCfg = false;
  params::SetExtConfigHooks({});
  QStringList shown = dialogs.texts();
  shown.sort();
  EXPECT_EQ(shown, (QStringList{S("Comm. error."),
                                S("Missing or invalid configuration in database.\n\rStart of update?")}));
}

// A block configuration edited in its own window is a change of the
// configuration: leaving the editor, by Esc or by its close box, asks
// "Save changes?" as an edited value does, where it asked nothing (or
// offered only the database repair) and the edit was gone.
TEST_F(EditorOpening, AnEditedBlockConfigurationIsOfferedForSavingOnClose) {
  const paramstest::ChangedModuleList config(dir.filePath(S("config")), "QX-300B", "TYPRET=AUTO",
                                             "TYPRET=ZADNA");
  ASSERT_TRUE(config.ok);
  ASSERT_NO_FATAL_FAILURE(simulateB2());
  extconf::InstallBcEditors();
  // The first reading puts the station's parameters into its record: the
  // later openings find nothing to repair.
  ASSERT_TRUE(chooseStation(2));
  testsupport::AnswerModal<params::TfParam>([](params::TfParam *f) { f->accept(); });
  dialogs.answerMessage(core::mbYes);
  params::OpenParamsFromStation();
  ASSERT_EQ(dialogs.messages.size(), 1);

  enum Way { Esc, CloseBox };
  for (Way way : {Esc, CloseBox}) {
    SCOPED_TRACE(way == Esc ? "Esc" : "close box");
    dialogs.messages.clear();
    dialogs.answerMessage(core::mbNo);
    bool imported = false, closed = false;
    testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
      imported = importRoute(f);
      if (way == Esc) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : f, Qt::Key_Escape);
      } else {
        f->close();
      }
      closed = !f->isVisible();
    });
    params::OpenParamsFromStation();
    EXPECT_TRUE(imported);
    EXPECT_TRUE(closed);
    // Nothing of the editor holds the main window afterwards.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window->isEnabled());
    QStringList asked = dialogs.texts();
    EXPECT_EQ(asked.join(u'|').toStdString(), "Save changes?");
    // "No" wrote nothing to the station.
    EXPECT_TRUE(link->requestsOf(6).isEmpty());
  }
  params::SetBcEditors({});
}

// The same on a network record ("Edit database"): the question offers the
// imported block, Cancel keeps the window, No leaves the record as it was.
TEST_F(EditorOpening, AnEditedBlockConfigurationOfARecordIsOfferedForSavingOnClose) {
  extconf::InstallBcEditors();
  params::InstallMainWindowFunctions();
  window->ChooseCurrentStation(2);
  const QByteArray before = testsupport::ReadAll(net);
  dialogs.answerMessage(core::mbCancel);
  dialogs.answerMessage(core::mbNo);
  bool imported = false, keptOnCancel = false, closed = false;
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *f) {
    imported = importRoute(f);
    f->close();
    keptOnCancel = f->isVisible();
    f->close();
    closed = !f->isVisible();
  });
  window->StartFunctionById(2);
  network::TKestun::SetFunctionRoutine(1, {});
  network::TKestun::SetFunctionRoutine(2, {});
  params::SetBcEditors({});
  EXPECT_TRUE(imported);
  EXPECT_TRUE(keptOnCancel);
  EXPECT_TRUE(closed);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(window->isEnabled());
  QStringList asked = dialogs.texts();
  EXPECT_EQ(asked.join(u'|').toStdString(), "Save changes?|Save changes?");
  EXPECT_EQ(testsupport::ReadAll(net), before);
}

}  // namespace
