// A service record's stored configuration made into a one-station network
// ("Make DBF") and shown in the parameter editor ("Configuration"), with
// the main window and table STATIONS of the real MariaDB server.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "maintenance/centralregistry.h"
#include "maintenance/servicedata.h"
#include "maintenance/servicerecords.h"
#include "maintenance/ui/recordsexits.h"
#include "maintenance/ui/tfevidservis.h"
#include "network/networkfixture.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"
#include "params/moduletable.h"
#include "params/parfile.h"
#include "params/stationimage.h"
#include "params/ui/tfnesradr.h"
#include "params/ui/tfparam.h"
#include "params/ui/tfvybmod.h"
#include "support/fakeviews.h"
#include "support/menucommands.h"
#include "support/modalanswer.h"
#include "support/rejectmodals.h"
#include "support/sourcedir.h"

using namespace maintenance;
using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The configuration reply of a QX-100 (module 1): serial number 4711,
// 433.125 MHz, port 1 transparent with a character gap of 500 ms and a
// port block whose delay is 10.
QByteArray StoredReply(quint32 serial = 4711, quint8 module = 1) {
  QByteArray basic(120, '\0');
  basic[8] = char(serial >> 16), basic[9] = char(serial >> 8), basic[10] = char(serial);
  basic[47] = char(module);
  basic[51] = 0x43, basic[52] = 0x31, basic[53] = 0x25;
  basic[98] = 0x00, basic[99] = 0x09;
  basic[102] = 8, basic[103] = 1;  // 8 data bits, 1 stop bit
  basic[104] = 0x01, basic[105] = char(0xF4);
  basic[111] = 8, basic[112] = 1;
  return QByteArray::fromHex("01050000") + QByteArray("\x10", 1) + char(basic.size()) + basic +
         QByteArray::fromHex("21050009000A0D") + QByteArray::fromHex("A0");
}

class ServiceRecordNetwork : public kestuntest::LinkedWindowTest, protected centraltest::CentralServer {
 protected:
  void SetUp() override {
    LinkedWindowTest::SetUp();
    if (HasFatalFailure()) return;
    core::Settings.Adresare.KONFIG = qxtest::SourcePath("/data/config");
    core::Settings.Adresare.DBF = dir.path();
    params::TVlastnostiPar state;
    ASSERT_TRUE(params::LoadModuleTable(state));
    params::ResetImageState();
    ASSERT_NO_FATAL_FAILURE(ReachServer());
    TMyDB db;
    ASSERT_TRUE(centraltest::Connect(db, *server));
    ASSERT_TRUE(centraltest::CreateStationsTable(db)) << db.GetErrorText().toStdString();
    TServiceCheckIn d;
    d.VyrCislo = 4711;
    d.Na = {0x8001};
    d.Ia = {5};
    d.Params = StoredReply();
    d.ExtConf = QByteArray("\x01\x00\x07", 3) + "SMS;a'b";
    d.Notes = u"stored"_s;
    ASSERT_TRUE(db.ExecQuery(RebuildQueuedInsert(db, ServiceInsertStatement(d)).value_or("")))
        << db.GetErrorText().toStdString();
    core::TParEvidServis &p = core::Settings.ParEvidServis;
    p.kEvSvsHostname = server->host + u':' + QString::number(server->port);
    p.kEvSvsUzivatel = server->user;
    p.kEvSvsHeslo = server->password;
    p.kEvSvsJmenoSQLDB = server->db;
  }
  void TearDown() override {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<TfEvidServis *>(w)) w->close();
    QApplication::processEvents();
    network::Dbf1.Clear();
    LinkedWindowTest::TearDown();
    params::ClearModuleTable();
    params::ResetImageState();
    network::ClearNetwork();
  }
  // A further row of table STATIONS: the stored configuration of a station.
  void Store(quint32 serial, quint8 module) {
    TMyDB db;
    ASSERT_TRUE(centraltest::Connect(db, *server));
    TServiceCheckIn d;
    d.VyrCislo = serial;
    d.Params = StoredReply(serial, module);
    ASSERT_TRUE(db.ExecQuery(RebuildQueuedInsert(db, ServiceInsertStatement(d)).value_or("")))
        << db.GetErrorText().toStdString();
  }
  TfEvidServis *Window() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *s = qobject_cast<TfEvidServis *>(w); s && s->isVisible()) return s;
    return nullptr;
  }
};

}  // namespace

TEST_F(ServiceRecordNetwork, MakeDbfMakesTheStoredStationANetworkOfItsOwn) {
  CheckOutServicedStation();
  TfEvidServis *w = Window();
  ASSERT_NE(w, nullptr);
  auto *make = w->findChild<QPushButton *>(u"butGenDBF"_s);
  ASSERT_TRUE(make->isVisible());
  ASSERT_TRUE(make->isEnabled());
  QTest::mouseClick(make, Qt::LeftButton);
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();

  const QString file = dir.filePath(u"4711.DBR"_s);
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_EQ(core::Settings.AktuDbf, file);
  EXPECT_EQ(network::Net().DbStationCount, 1);
  network::TDBXML db;
  db.SetTableName(file);
  db.SetActive(true);
  ASSERT_EQ(db.Count(), 1);
  db.First();
  EXPECT_EQ(db.GetPol("ZM", "NAZEV").trimmed(), u"4711"_s);
  EXPECT_EQ(db.GetPol("ZM", "ZKRATKA").trimmed(), u"4711"_s);
  EXPECT_EQ(db.GetPol("VF", "MODUL").trimmed(), u"1"_s);
  EXPECT_EQ(db.GetPol("VF", "ADRUNI").trimmed(), u"4711"_s);
  EXPECT_EQ(db.GetPol("VF", "MEZERACOM1").trimmed(), u"500"_s);
  EXPECT_TRUE(db.GetPol("VF", "KMITOCET").contains(u"433"_s)) << db.GetPol("VF", "KMITOCET").toStdString();
  EXPECT_EQ(db.GetPol("P1", "ZPOZDENI").trimmed(), u"10"_s);
  EXPECT_EQ(db.GetPol("P1", "EXTCONF"), u"SMS;a'b"_s);
  const QByteArray made = readAll(file);

  // Made again: the existing file is asked about, and No keeps it.
  dialogs.answerMessage(core::mbNo);
  QTest::mouseClick(make, Qt::LeftButton);
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text, u"File "_s + file + u" exists. Are you sure to overwrite?"_s);
  EXPECT_EQ(readAll(file), made);
}

TEST_F(ServiceRecordNetwork, ConfigurationShowsTheStoredRecordWithNothingThatWrites) {
  CheckOutServicedStation();
  TfEvidServis *w = Window();
  ASSERT_NE(w, nullptr);
  auto *conf = w->findChild<QPushButton *>(u"butParam"_s);
  ASSERT_TRUE(conf->isVisible() && conf->isEnabled());
  bool shown = false;
  testsupport::AnswerModal<params::TfParam>([&](params::TfParam *editor) {
    shown = true;
    EXPECT_EQ(editor->windowTitle(), u"Station configuration"_s);
    for (const char *name : {"tlDoDBF", "butInit", "butAdrRozdil", "Button31", "Button32", "butSmazAdresu"})
      if (auto *b = editor->findChild<QWidget *>(QString::fromLatin1(name))) {
        EXPECT_FALSE(b->isVisible()) << name;
      }
    editor->reject();
  });
  QTest::mouseClick(conf, Qt::LeftButton);
  EXPECT_TRUE(shown);
  // The image holds the stored station.
  const auto &b = params::BasicConfigBlock;
  EXPECT_EQ(quint32(b[8]) << 16 | quint32(b[9]) << 8 | b[10], 4711u);
  EXPECT_EQ(b[params::ModuleTypeIdByte - 1], 1);
}

// A stored record's configuration is of the station with its serial
// number, whichever station the main window has chosen: the editor's header,
// the question for a module type the table lacks and the match with the
// network's records go by that station, or by the serial number where the
// network has no such station.
TEST_F(ServiceRecordNetwork, ARecordsConfigurationIsNamedByItsOwnStation) {
  testsupport::ViewsRemovedAtEnd views;
  network::InstallStationTablesView();  // as the program's start does
  const QString net = dir.filePath(u"svc.DBR"_s);
  ASSERT_TRUE(testnet::WriteNetwork(net, {{u"MAP"_s, u"Mapped"_s, 1001, {{0x8001, 1, 0}}, {}, {}, {}, 1},
                                          {u"SVC"_s, u"Serviced"_s, 4711, {{0x8001, 5, 0}}, {}, {}, {}, 1}}));
  core::Settings.AktuDbf = net;
  network::Dbf1.Clear();
  network::Dbf1.SetTableName(net);
  window->Files()->OtevreniDBF();
  ASSERT_EQ(network::Net().DbStationCount, 2);
  window->ChooseCurrentStation(1);
  // Module 99 is of no type the table knows.
  ASSERT_NO_FATAL_FAILURE(Store(4711, 99));
  ASSERT_NO_FATAL_FAILURE(Store(4800, 99));
  CheckOutServicedStation();
  TfEvidServis *w = Window();
  ASSERT_NE(w, nullptr);
  auto *grid = w->findChild<QTableWidget *>(u"Grid"_s);
  ASSERT_EQ(grid->rowCount(), 3);
  auto *conf = w->findChild<QPushButton *>(u"butParam"_s);

  struct Case {
    int row;
    QString type, header, index;
  };
  for (const Case &c : {Case{1, u"Select station type SVC"_s, u" Serviced (SVC)"_s, u"Index/total 2/2"_s},
                        Case{2, u"Select station type 4800"_s, u" 4800"_s, u"Index/total ---/2"_s}}) {
    SCOPED_TRACE(c.header.toStdString());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualItemRect(grid->item(c.row, 2)).center());
    ASSERT_EQ(grid->currentRow(), c.row);
    QString type, header, index;
    testsupport::AnswerModal<params::TfVybMod>([&](params::TfVybMod *d) {
      type = d->windowTitle();
      auto *list = d->findChild<QListWidget *>(u"ListBox1"_s);
      ASSERT_TRUE(list && list->count() > 0);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
      QTest::mouseClick(d->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    });
    testsupport::AnswerModal<params::TfParam>([&](params::TfParam *editor) {
      auto *info = editor->findChild<QGroupBox *>(u"gInfo"_s);
      header = info->findChild<QLineEdit *>(u"eHlavniNazev"_s)->text();
      index = info->title();
      editor->reject();
    });
    testsupport::RejectModals<params::TfNesrAdr> questions;
    QTest::mouseClick(conf, Qt::LeftButton);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(header, c.header);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(questions.titles, QStringList()) << "a record of its own station raises no question";
  }
}

// A cancelled type question for a stored record of a type the module table
// lacks ends the opening: asked once, no editor and no message.
TEST_F(ServiceRecordNetwork, CancelOfTheTypeQuestionOpensNoEditor) {
  ASSERT_NO_FATAL_FAILURE(Store(4711, 99));
  CheckOutServicedStation();
  TfEvidServis *w = Window();
  ASSERT_NE(w, nullptr);
  auto *grid = w->findChild<QTableWidget *>(u"Grid"_s);
  ASSERT_EQ(grid->rowCount(), 2);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(1, 2)).center());
  ASSERT_EQ(grid->currentRow(), 1);
  int asked = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto *d = qobject_cast<params::TfVybMod *>(QApplication::activeModalWidget())) {
      ++asked;
      QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape);
    }
  });
  answer.start(10);
  testsupport::RejectModals<params::TfParam> editors;
  dialogs.messages.clear();
  QTest::mouseClick(w->findChild<QPushButton *>(u"butParam"_s), Qt::LeftButton);
  answer.stop();
  editors.stop();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(editors.titles, QStringList());
  QStringList told = dialogs.texts();
  EXPECT_EQ(told, QStringList());
  EXPECT_EQ(params::BasicConfigBlock[params::ModuleTypeIdByte - 1], 99);
  EXPECT_TRUE(w->isVisible());
}

// Every way out of the records window unlocks the main window, also after
// "Make DBF" opened a network meanwhile: while the window is open nothing of
// the main menu can be chosen, and afterwards its commands are those of the
// network then open. While the journal window is open no way out closes it.
TEST_F(ServiceRecordNetwork, EveryWayOutUnlocksTheMainWindow) {
  window->show();
  auto *bar = window->findChild<QToolBar *>(u"ToolBar1"_s);
  ASSERT_NE(bar, nullptr);
  const auto commands = [this] { return testsupport::EnabledMenuCommands(window->menuBar()); };
  const auto unlocked = [&](const char *what) {
    EXPECT_TRUE(window->centralWidget()->isEnabled()) << what;
    EXPECT_TRUE(bar->isEnabled()) << what;
    EXPECT_FALSE(core::FunctionRunning) << what;
    EXPECT_FALSE(core::ServiceRecordMode) << what;
  };
  auto exits = recordstest::RecordsWindowExits();
  exits.push_back({"reject", [](TfEvidServis *w) { w->reject(); }});
  for (const bool makeDbf : {false, true}) {
    for (const auto &e : exits) {
      const std::string what = std::string(e.what) + (makeDbf ? " after Make DBF" : "");
      if (QAction *close = window->findChild<QAction *>(u"MZavrit"_s); close->isEnabled()) close->trigger();
      const QStringList before = commands();
      ASSERT_FALSE(before.contains(u"MZavrit"_s)) << what << ": no network open";
      CheckOutServicedStation();
      QPointer<TfEvidServis> w = Window();
      ASSERT_FALSE(w.isNull()) << what;
      EXPECT_EQ(commands(), QStringList()) << what;
      if (makeDbf) {
        dialogs.answerMessage(core::mbYes);  // the file of an earlier round is overwritten
        QTest::mouseClick(w->findChild<QPushButton *>(u"butGenDBF"_s), Qt::LeftButton);
        ASSERT_TRUE(window->NetworkOpen()) << what;
        EXPECT_EQ(commands(), QStringList()) << what << ": the new network leaves the menu locked";
      }
      e.leave(w);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(w.isNull()) << what;
      unlocked(what.c_str());
      const QStringList after = commands();
      // Every command is back, but for a recent network that is now the
      // open one and has left the list.
      for (const QString &c : before) {
        const QAction *item = window->findChild<QAction *>(c);
        EXPECT_TRUE(after.contains(c) || (item && !item->isVisible())) << what << ": " << c.toStdString();
      }
      EXPECT_EQ(after.contains(u"MZavrit"_s), makeDbf) << what;
      EXPECT_EQ(after.contains(u"MUlozitJako"_s), makeDbf) << what;
    }
  }

  // The journal window open: every way out is refused and says why.
  CheckOutServicedStation();
  QPointer<TfEvidServis> w = Window();
  ASSERT_FALSE(w.isNull());
  {
    QWidget journal;
    journal.setObjectName(u"fZurnal"_s);
    journal.show();
    for (const auto &e : exits) {
      dialogs.messages.clear();
      e.leave(w);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ASSERT_FALSE(w.isNull()) << e.what;
      EXPECT_TRUE(w->isVisible()) << e.what;
      EXPECT_TRUE(core::ServiceRecordMode) << e.what;
      EXPECT_EQ(commands(), QStringList()) << e.what;
      ASSERT_FALSE(dialogs.messages.isEmpty()) << e.what;
      EXPECT_EQ(dialogs.messages.last().text, u"Close the journal window first."_s) << e.what;
    }
  }
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  unlocked("after the journal window");
}
