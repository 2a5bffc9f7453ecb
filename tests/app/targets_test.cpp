// Every station command talks to the station the user chose. Each runs
// right after a ping of another station, which leaves that station's
// address in the link's shared state, on a simulated network of three
// stations: A on the link (IA 11), B and C behind it over the radio (IA 77
// and 99). Every request the command sends must go to the chosen station,
// to address 0 for the commands of the station on the link, or to the
// stations a function names itself (the whole network, the picked ones).
// The target comes from the program: no test sets it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/targetsfixture.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "extconf/ui/tfdatalog.h"
#include "extconf/ui/tfextkonfigprot.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/mapinteraction.h"
#include "params/editpar.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tstringgrid1.h"
#include "support/modalanswer.h"
#include "support/testutil.h"

namespace {

using namespace apptest;
using testsupport::S;
using testsupport::SimRequest;
using testsupport::StationSim;
using testsupport::WaitUntil;

TWindowScript Closed(const char *cls) { return {cls}; }

// The user chooses the menu item of this name.
std::function<void(Targets &)> item(const char *name) {
  return [name](Targets &t) {
    QAction *a = t.Action(name);
    ASSERT_NE(a, nullptr) << name;
    ASSERT_TRUE(a->isEnabled() && a->isVisible()) << name;
    a->trigger();
  };
}

// Waits for Cls/Code, clicks Button, waits for the next one.
TWindowScript Repeated(Targets *t, const char *cls, quint8 c, quint8 code, const char *button);

// The tables an earlier download left, which a run reads instead of asking
// the stations again, are taken away.
void FreshTables(Targets &t) {
  QDir aret(t.dir.filePath(S("ARET")));
  for (const QString &f : aret.entryList(QDir::Files)) ASSERT_TRUE(aret.remove(f)) << f.toStdString();
}

// A command whose request no station answers: its own short reply time-out
// ends it (the fixture's 20 s is for answers that come).
void Unanswered(Targets &) { core::Settings.ParObec.TimeOutPrijem = S("2000"); }

// The relay table download window, after its run: each station of Asked
// was asked for its table.
TWindowScript AretRun(Targets *t, QList<quint16> asked) {
  return {"routing::TfDRetab",
          [t, asked](QWidget *w) {
            const QString memo = w->findChild<QPlainTextEdit *>(S("Memo1"))->toPlainText();
            EXPECT_TRUE(memo.endsWith(S("Done"))) << memo.toStdString();
            for (quint16 ia : asked) EXPECT_TRUE(t->SentTo(0x01, 0x07, ia)) << ia;
          },
          true};
}

// --- the function list: toolbar buttons and hot keys

TEST_F(Targets, FunctionsOfTheListTalkToTheCurrentStation) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto button = [](const char *name) {
    return [name](Targets &t) { QTest::mouseClick(t.Control(name), Qt::LeftButton); };
  };
  auto hotKey = [](int id) {
    return [id](Targets &t) {
      t.Action(QStringLiteral("hFce%1").arg(id * 10 + 1).toLatin1().constData())->trigger();
    };
  };
  const TCommand commands[] = {
      {"1 Configuration", button("butParametry"), {Closed("fParam")}},
      {"3 Ping",
       button("butPing"),
       {{"diag::TfPing",
         [this](QWidget *w) {
           EXPECT_TRUE(Sent(0x81, 0x02));
           Click(w, "Button2");
         }}}},
      {"4 Statistic", button("butStat"), {Repeated(this, "diag::TfStat", 0x81, 0x04, "tlacOpak")}},
      {"5 Extended stat.", button("butRozsStat"), {Repeated(this, "diag::TfStat", 0x81, 0x04, "tlacOpak")}},
      {"6 Port statistics",
       button("butStatPort"),
       {Repeated(this, "diag::TfStPort", 0x01, 0x13, "tlacOpak")}},
      {"13 Monitoring (the station on the link: local)",
       button("butMonitoring"),
       {Closed("diag::TfMon")},
       {0}},
      {"15 CIO test",
       hotKey(15),
       {{"diag::TfCio",
         [this](QWidget *) { EXPECT_TRUE(WaitUntil([this] { return !Requests().isEmpty(); })); }}},
       {IaA},
       [](Targets &t) {
         // The CIO module's state: its read (class 4) answered.
         t.a.setFrameHook([&t](const SimRequest &r, QByteArray &send) {
           if (r.frame.kind() != testsupport::simcodec::GeneratedKind || r.cls() != 0x04) return false;
           send = t.a.buildReply(r, QByteArray::fromHex("04048312340082020003330262"));
           return true;
         });
       }},
      {"20 Rout. tab. into station, from the selected",
       hotKey(20),
       {{"routing::TfUlozST",
         [](QWidget *w) {
           Click(w, "Button2");
           EXPECT_TRUE(
               WaitUntil([w] { return w->findChild<QPushButton *>(S("Button2"))->isEnabled(); }, 30000));
         }}}},
      {"8 FRET to station, from the selected",
       hotKey(8),
       {{"routing::TfUlozST",
         [](QWidget *w) {
           Click(w, "Button2");
           EXPECT_TRUE(
               WaitUntil([w] { return w->findChild<QPushButton *>(S("Button2"))->isEnabled(); }, 30000));
         }}}},
      {"18 Test of all stations, from the selected",
       hotKey(18),
       {{"network::TfStazPar",
         [this](QWidget *w) {
           Click(w, "Button2");
           EXPECT_TRUE(Sent(0x81, 0x04));
           EXPECT_TRUE(
               WaitUntil([w] { return w->findChild<QPushButton *>(S("Button2"))->isEnabled(); }, 30000));
         }}}},
      {"9 ARET neighbour stations", hotKey(9), {AretRun(this, {IaA})}, {IaA}, FreshTables},
      // The network runs ask every station the tables name, from the one on
      // the link: A and B, not C, which no table names.
      {"10 ARET from one to all", hotKey(10), {AretRun(this, {IaA, IaB})}, {IaA, IaB}, FreshTables, IaC},
      {"12 ARET whole network", hotKey(12), {AretRun(this, {IaA, IaB})}, {IaA, IaB}, FreshTables, IaC},
      // The route between two stations picked on the map: A, then B.
      {"11 ARET between two",
       [](Targets &t) {
         auto *functions = t.main->findChild<QComboBox *>(S("CSeznamFunkci"));
         const int item = functions->findText(S("ARET between two"), Qt::MatchStartsWith);
         ASSERT_GE(item, 0);
         functions->setCurrentIndex(item);
         emit functions->activated(item);
         ASSERT_NO_FATAL_FAILURE(t.PopupItem(IaA, "MAR1"));
         ASSERT_NO_FATAL_FAILURE(t.PopupItem(IaB, "MAR1"));
         functions->setCurrentIndex(0);
         emit functions->activated(0);
       },
       {AretRun(this, {IaA, IaB})},
       {IaA, IaB},
       FreshTables,
       IaC},
      {"16 Upload firmware",
       hotKey(16),
       {{"maintenance::TfLadovac",
         [this](QWidget *w) {
           // Start is offered once the loader has answered.
           auto *start = w->findChild<QPushButton *>(S("tlacStart"));
           EXPECT_TRUE(WaitUntil([start] { return start->isEnabled(); }, 30000));
           Click(w, "tlacStart");
           auto *panel = w->findChild<QLabel *>(S("Panel1"));
           EXPECT_TRUE(WaitUntil([panel] { return panel->text() == S("Upload OK."); }, 60000))
               << panel->text().toStdString();
           EXPECT_EQ(loader->flash(0x8000, int(firmwareImage.size())), firmwareImage);
           Click(w, "tlacKonec");
         }}},
       {IaA},
       [](Targets &t) { t.loader = std::make_unique<testsupport::SimLoader>(t.a); }},
      // The configuration read is stored in the station's record.
      {"17 Download configuration, from the selected",
       hotKey(17),
       {{"network::TfStazPar",
         [this](QWidget *w) {
           Click(w, "Button2");
           EXPECT_TRUE(Sent(0x01, 0x05));
           EXPECT_TRUE(
               WaitUntil([w] { return w->findChild<QPushButton *>(S("Button2"))->isEnabled(); }, 30000));
         }}}},
      // Last, as the station takes the record's configuration, addresses and
      // all: installation of the one station on the cable, read and written
      // at address 0; after its restart the check may ask it by its IA.
      {"14 Put configuration into station",
       hotKey(14),
       {{"params::TfInstal",
         [this](QWidget *w) {
           auto *done = w->findChild<QPushButton *>(S("Button1"));
           EXPECT_TRUE(WaitUntil([done] { return done->text() == S("&OK"); }, 60000))
               << w->findChild<QPlainTextEdit *>()->toPlainText().toStdString();
           EXPECT_TRUE(SentTo(0x01, 0x06, 0));
         }}},
       {0, IaA},
       [](Targets &t) {
         t.dialogs.answerMessage(core::mbYes);  // "Save station configuration A to connected station?"
         // The station takes the configuration and restarts, announcing itself.
         t.a.setHandler(1, 6, [&t](const SimRequest &r) -> std::optional<QByteArray> {
           QTimer::singleShot(100, &t.a, [&t] { t.a.sendServiceMessage(testsupport::SimTransport::Udp); });
           return t.cfgA.writeAnswer(r.frame.data);
         });
       }},
  };
  for (const TCommand &c : commands) ASSERT_NO_FATAL_FAILURE(Run(c));
}

TWindowScript Repeated(Targets *t, const char *cls, quint8 c, quint8 code, const char *button) {
  return {cls, [t, c, code, button](QWidget *w) {
            EXPECT_TRUE(t->Sent(c, code));
            const int n = t->Count(c, code);
            t->Click(w, button);
            EXPECT_TRUE(t->Sent(c, code, n + 1));
          }};
}

// --- the service menu

TEST_F(Targets, ServiceCommandsTalkToTheCurrentStation) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const TCommand commands[] = {
      {"Check in station under service",
       item("MPrijDoSevisu"),
       {{"maintenance::TfEvidServis",
         [](QWidget *w) {
           auto *list = w->findChild<QListWidget *>(S("List"));
           QStringList lines;
           for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
           EXPECT_EQ(lines.value(lines.size() - 1), S("Using button INSERT data into database"))
               << lines.join(u'|').toStdString();
         },
         true}}},
      {"Station RESET",
       item("MResetStanice"),
       {{"params::TfProcRes", [](QWidget *w) { Click(w, "Button1"); }}}},
      {"Testing transmission",
       item("MVysModulace"),
       {{"diag::TfTestVys",
         [this](QWidget *w) {
           Click(w, "tlacBezModulace");
           EXPECT_TRUE(Sent(0x01, 0x14));
           Click(w, "tlacStop");
           EXPECT_TRUE(Sent(0x01, 0x16));
         }}}},
      {"WD condition",
       item("MPricinyWD"),
       {{"diag::TfPricWD", [this](QWidget *) { EXPECT_TRUE(Sent(1, 0x20)); }, true}}},
      {"journal",
       item("MZurnal"),
       {{"diag::TfZurnal", [this](QWidget *) { EXPECT_TRUE(Sent(1, 0x27)); }, true}}},
      {"radio module diagnostic",
       item("MDiagModul"),
       {Repeated(this, "diag::TfDiagModul", 0x01, 0x2E, "butOpakovat")}},
      {"Telod slave instruction table",
       item("MTelodSlave"),
       {Repeated(this, "fRadSlave", 0x01, 0x1C, "butOpakovat")}},
      {"GPRS receive signal strength measuring", item("MMereniAT"), {Closed("diag::TfATMer")}},
      {"GPRS state (the station on the link)", item("MStavPripojGPRS"), {Closed("diag::TfStavPrip")}, {0}},
      {"Duplicate login (the station on the link)", item("MDuplicPrihlGprs"), {}, {0}},
      {"Automatic speed detection of GSM module (the station on the link)", item("MAutoDetRychGSM"), {}, {0}},
      // Of the station on the link only: its band is read through the link
      // (address 0), its spectrum asked of it by its IA.
      {"Spectral analysis",
       item("MSpekAna"),
       {{"diag::TfSpekAna",
         [this](QWidget *w) {
           Click(w, "butStartStop");
           EXPECT_TRUE(Sent(0x01, 0x26));
           Click(w, "butStartStop");
         }}},
       {0, IaA}},
      {"CIO calibration (the station on the link)",
       item("MKalibCio"),
       {{"diag::TfKalibCio",
         [this](QWidget *w) {
           Click(w, "Button1");
           EXPECT_TRUE(Sent(0x01, 0x0F));
         }}},
       {0}},
      {"TestRad",
       item("MTestRad"),
       {{"diag::TfTestRad",
         [this](QWidget *w) {
           Click(w, "butStart");
           EXPECT_TRUE(Sent(0x01, 0x05));
         }}}},
      {"Neighbour table of selected station",
       item("MTabulkaSouseduVybrane"),
       {{"routing::TfTabSou", [this](QWidget *) { EXPECT_TRUE(Sent(0x01, 0x25)); }}}},
      {"Complete automatic relay table",
       item("MKompletARET"),
       {{"routing::TfKompletARET", [this](QWidget *) { EXPECT_TRUE(Sent(0x01, 0x36)); }}}},
      {"DA4",
       item("MDataEX_IOB"),
       {{"fDataLog",
         [this](QWidget *w) {
           Click(w, "butAktual");
           EXPECT_TRUE(WaitUntil([this] { return !Requests().isEmpty(); }));
         }}}},
      // The meter data ask (a data packet): unanswered, no window; its reply
      // time-out is what ends it.
      {.name = "Modbus TCP", .act = item("MnModbusTCP"), .before = Unanswered},
      {.name = "Modbus RTU", .act = item("MnModbusRTU"), .before = Unanswered},
  };
  for (const TCommand &c : commands) ASSERT_NO_FATAL_FAILURE(Run(c));
}

// RF calibration by message talks to the station on the link and takes its
// answer: the window opens with the station's constants.
TEST_F(Targets, RfCalibrationTakesTheAnswerOfTheStationOnTheLink) {
  ASSERT_NO_FATAL_FAILURE(Start());
  core::Settings.kKalibraceVF = 1;
  a.setAnswer(1, 0x33, QByteArray::fromHex("0133009632"));
  const TCommand c{"RF calibration",
                   [](Targets &t) { t.Action("KalibraceVF1")->trigger(); },
                   {Closed("diag::TfKalibVF")},
                   {0}};
  ASSERT_NO_FATAL_FAILURE(Run(c));
}

// --- the program menu and the terminal

TEST_F(Targets, ProgramAndTerminalCommandsTalkToTheCurrentStation) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const TCommand commands[] = {
      {"Put password into station",
       [](Targets &t) { t.Action("Zadnhesladostanice2")->trigger(); },
       {{"qlink::TfHesloST",
         [this](QWidget *w) {
           for (const char *name : {"Heslo1", "Heslo2"})
             QTest::keyClicks(w->findChild<QLineEdit *>(QString::fromLatin1(name)), S("secret"));
           Click(w, "bSave");
           EXPECT_TRUE(Sent(1, 0x2D));
         }}}},
      {"Bit error rate, from the current station to the other",
       [](Targets &t) {
         t.Action("MChybovostOdKam")->trigger();  // the transmitter: the current station
         ASSERT_NO_FATAL_FAILURE(t.Choose(IaB));
         t.Action("MChybovostOdKam")->trigger();  // the receiver
       },
       {{"diag::TfMerChyb", [this](QWidget *) { EXPECT_TRUE(Sent(0x01, 0x1B)); }}}},
      {"Terminal: Monitoring termination",
       [](Targets &t) { t.Action("MTerminal")->trigger(); },
       {{"qlink::TfMonCom",
         [this](QWidget *w) {
           auto *types = w->findChild<QComboBox *>(S("cTypZpravUziv"));
           types->setCurrentIndex(6);
           Click(w, "butStart");
           EXPECT_TRUE(Sent(1, 0x09));
         }}}},
  };
  for (const TCommand &c : commands) ASSERT_NO_FATAL_FAILURE(Run(c));
}

// The configuration download (function 17, "To &selected") from two
// selected stations, cancelled once the first one's read is "...Done": the
// end-of-function sound stays silent and the second station is not asked.
TEST_F(Targets, DownloadCancelledAfterTheFirstStationEndsWithoutTheEndSound) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QString endSound;
  QStringList played;
  const auto silence = HearSounds(endSound, played);
  ASSERT_NO_FATAL_FAILURE(SelectAAndB());
  start_ = int(a.requests.size());
  QStringList lines;
  bool cancelled = false;
  const auto done = [](QListWidget *list) {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().contains(S("...Done"))) return true;
    return false;
  };
  const QStringList came = Drive([this] { Action("hFce171")->trigger(); },
                                 {{"network::TfStazPar", [&](QWidget *w) {
                                     auto *list = w->findChild<QListWidget *>(S("Memo1"));
                                     QTimer cancel;
                                     QObject::connect(&cancel, &QTimer::timeout, w, [&, w, list] {
                                       if (cancelled || !done(list)) return;
                                       cancelled = true;
                                       Click(w, "Button4");
                                     });
                                     cancel.start(10);
                                     Click(w, "Button2");
                                     for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
                                   }}});
  ASSERT_EQ(came, QStringList{S("network::TfStazPar")});
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
  ASSERT_TRUE(cancelled) << lines.join(u'|').toStdString();
  EXPECT_TRUE(SentTo(0x01, 0x05, IaA)) << Addresses().toStdString();
  for (const SimRequest &r : Requests()) EXPECT_NE(r.frame.address.dest, IaB) << Addresses().toStdString();
  EXPECT_FALSE(played.contains(QFileInfo(endSound).absoluteFilePath())) << played.join(u'|').toStdString();
}

// Relay tables into two selected stations (function 8, "To &selected"),
// cancelled once the first station's write is in the memo: neither the memo
// nor the program log says the tables were saved to all stations, the
// end-of-function sound stays silent, and the second station gets nothing.
TEST_F(Targets, TablesTransferCancelledAfterTheFirstStationReportsNoSuccess) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QString endSound;
  QStringList played;
  const auto silence = HearSounds(endSound, played);
  ASSERT_NO_FATAL_FAILURE(SelectAAndB());
  start_ = int(a.requests.size());
  const qsizetype logBefore = testsupport::ReadAll(qlink::LogFileName()).size();
  QString memo;
  bool cancelled = false;
  const QStringList came = Drive([this] { Action("hFce81")->trigger(); },
                                 {{"routing::TfUlozST", [&](QWidget *w) {
                                     auto *log = w->findChild<QPlainTextEdit *>(S("Memo1"));
                                     // The run goes on under the click; Cancel comes when A's
                                     // "...OK" is in the memo.
                                     QTimer cancel;
                                     QObject::connect(&cancel, &QTimer::timeout, w, [&, w, log] {
                                       if (cancelled || !log->toPlainText().contains(S("...OK"))) return;
                                       cancelled = true;
                                       Click(w, "Button4");
                                     });
                                     cancel.start(10);
                                     Click(w, "Button2");
                                     memo = log->toPlainText();
                                   }}});
  ASSERT_EQ(came, QStringList{S("routing::TfUlozST")});
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
  ASSERT_TRUE(cancelled) << memo.toStdString();
  EXPECT_TRUE(SentTo(0x01, 0x06, IaA)) << Addresses().toStdString();
  for (const SimRequest &r : Requests()) EXPECT_NE(r.frame.address.dest, IaB) << Addresses().toStdString();
  EXPECT_FALSE(memo.contains(S("saved to all stations"))) << memo.toStdString();
  ExpectNotSavedToAll(logBefore);
  EXPECT_FALSE(played.contains(QFileInfo(endSound).absoluteFilePath())) << played.join(u'|').toStdString();
}

// The station on the link announces itself while a station command runs
// on the other station (the password 103, the GPRS level 104, the watchdog
// causes 105, the RESET 106), which would make the modem the current
// station: the command's station stays the current one, and what the
// command sends goes to it. The announcement comes while the command's
// dialog asks, or while its first request waits for the station.
TEST_F(Targets, TheCurrentStationStaysWhileAStationCommandRuns) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The modem announces itself; its answer and the refresh that follows
  // have run when this returns.
  auto announce = [this] {
    const int answers = int(a.requests.size());
    a.sendServiceMessage(testsupport::SimTransport::Udp);
    EXPECT_TRUE(WaitUntil([&] {
      for (const SimRequest &r : a.requests.mid(answers))
        if (r.cls() == 1 && r.code() == 0x0C) return !qlink::RefreshRequest;
      return false;
    }));
    EXPECT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), 2)
        << "the modem took the current station";
  };
  struct THold {
    const char *name;
    std::function<void(Targets &)> act;
    quint8 code;                               // its request to the station, class 1
    const char *dialog = "";                   // the dialog that asks before the request
    std::function<void(QWidget *)> then = {};  // in the dialog, after the announcement
  };
  const THold holds[] = {
      {"Station RESET", item("MResetStanice"), 0x0B, "params::TfProcRes",
       [](QWidget *w) { Click(w, "Button1"); }},
      {"Put password into station", item("Zadnhesladostanice2"), 0x2D, "qlink::TfHesloST",
       [](QWidget *w) {
         for (const char *name : {"Heslo1", "Heslo2"})
           QTest::keyClicks(w->findChild<QLineEdit *>(QString::fromLatin1(name)), S("secret"));
         Click(w, "bSave");
       }},
      {"WD condition", item("MPricinyWD"), 0x20},
      {"GPRS receive signal strength measuring", item("MMereniAT"), 0x05},
  };
  for (const THold &h : holds) {
    SCOPED_TRACE(h.name);
    ASSERT_NO_FATAL_FAILURE(Choose(IaB));
    start_ = int(a.requests.size());
    QList<TWindowScript> dialog;
    if (*h.dialog) {
      dialog = {{h.dialog, [&](QWidget *w) {
                   announce();
                   h.then(w);
                   EXPECT_TRUE(Sent(1, h.code));
                 }}};
    } else {
      // The station keeps the command waiting meanwhile.
      b.setHandler(1, h.code, [&, done = false](const SimRequest &) mutable -> std::optional<QByteArray> {
        if (!done) QTimer::singleShot(0, &b, announce);
        done = true;
        return std::nullopt;
      });
    }
    Drive([&] { h.act(*this); }, dialog);
    ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
    Answers(b);
    b.setAnswer(1, 0x07, AretAnswer(IaB, {IaA}));
    cfgB.attach(b);
    EXPECT_TRUE(Sent(1, h.code));
    EXPECT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), 2);
    bool elsewhere = false;
    for (const SimRequest &r : Requests()) elsewhere = elsewhere || r.frame.address.dest != IaB;
    EXPECT_FALSE(elsewhere) << "requests went elsewhere: " << Addresses().toStdString();
  }
}

// --- the current station is one thing

// Saving a record in the database editor reopens the network behind the
// map: the station edited stays the current one on the list, the number
// edit and the map, and the next ping goes to it.
TEST_F(Targets, AfterSavingARecordTheStationShownIsTheOnePinged) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Choose(IaC));
  start_ = int(a.requests.size());
  const QStringList came = Drive(
      [this] { Action("hFce21")->trigger(); },
      {{"fParam", [](QWidget *w) {
          Click(w, "tlDoDBF");
          // "Configuration is saved to file." for a second: the button
          // comes back after it.
          EXPECT_TRUE(WaitUntil([w] { return w->findChild<QPushButton *>(S("tlDoDBF"))->isEnabled(); }));
        }}});
  ASSERT_EQ(came, QStringList{S("fParam")});
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
  EXPECT_EQ(ShownIa(), IaC);
  ExpectCurrent(RowOf(IaC) + 1);
  EXPECT_EQ(ToolbarPing(), QList<quint16>{IaC});
}

// Program > Properties with another map grid places the map anew, the
// connected station (no record of its own, last in the list) taken off and
// put back: it stays the current station, and the next ping goes to the
// station the list shows.
TEST_F(Targets, AfterNewMapPropertiesTheStationShownIsTheOnePinged) {
  ASSERT_NO_FATAL_FAILURE(Start(3, false));
  // The modem on the link comes to the map after the stations of the file.
  ASSERT_TRUE(WaitUntil([this] { return Stations()->count() == 3; }));
  ASSERT_NO_FATAL_FAILURE(Choose(IaA));
  ExpectCurrent(RowOf(IaA) + 1);
  const QStringList came = Drive([this] { Action("menuCinnostProg")->trigger(); },
                                 {{"core::TfNastav", [](QWidget *w) {
                                     auto *grid = w->findChild<QLineEdit *>(S("eRastrX"));
                                     ASSERT_NE(grid, nullptr);
                                     QTest::mouseClick(grid, Qt::LeftButton);
                                     grid->selectAll();
                                     QTest::keyClicks(grid, grid->text() == S("37") ? S("38") : S("37"));
                                     Click(w, "butOk");
                                   }}});
  ASSERT_EQ(came, QStringList{S("core::TfNastav")});
  EXPECT_EQ(ShownIa(), IaA) << "the list left the station chosen";
  ExpectCurrent(Stations()->currentIndex() + 1);
  const quint16 shown = ShownIa();
  EXPECT_EQ(ToolbarPing(), QList<quint16>{shown});
}

// "Put configuration into station" reopens the network behind the map when
// it is over: the map stays at the scale its combo shows.
TEST_F(Targets, PutConfigurationIntoStationKeepsTheShownScale) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto *scale = main->findChild<QComboBox *>(S("Velikost"));
  ASSERT_EQ(scale->itemText(4), S("150%"));
  const TCommand c{"14 Put configuration into station",
                   [](Targets &t) { t.Action("hFce141")->trigger(); },
                   {{"params::TfInstal",
                     [this](QWidget *w) {
                       auto *done = w->findChild<QPushButton *>(S("Button1"));
                       EXPECT_TRUE(WaitUntil([done] { return done->text() == S("&OK"); }, 60000));
                       EXPECT_TRUE(SentTo(0x01, 0x06, 0));
                     }}},
                   {0, IaA},
                   [scale](Targets &t) {
                     scale->setCurrentIndex(4);
                     t.dialogs.answerMessage(core::mbYes);  // "Save station configuration A to ...?"
                     t.a.setHandler(1, 6, [&t](const SimRequest &r) -> std::optional<QByteArray> {
                       QTimer::singleShot(100, &t.a,
                                          [&t] { t.a.sendServiceMessage(testsupport::SimTransport::Udp); });
                       return t.cfgA.writeAnswer(r.frame.data);
                     });
                   }};
  ASSERT_NO_FATAL_FAILURE(Run(c));
  EXPECT_EQ(scale->currentIndex(), 4);
  network::TMapInteraction *map = main->Interaction();
  EXPECT_EQ(map->MapScale, 1.5);
  for (int n = 1; n <= network::Net().MapStationCount; ++n)
    EXPECT_LE((map->StationPixelNow(n) - main->StationPixel(n - 1) * 1.5).manhattanLength(), 2)
        << "station " << n;
}

// An address added in the editor of a station read from the air changes
// nothing in the main window: the station's row stays as the network file
// has it while the editor is open, and after "No" to saving.
TEST_F(Targets, AnAddressAddedToAStationLeavesItsRowUntilSaved) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Choose(IaB));
  const int row = RowOf(IaB);
  const QString listed = Stations()->itemText(row);
  QString whileOpen;
  bool added = false;
  dialogs.answerMessage(core::mbNo);  // "Save changes?"
  const QStringList came =
      Drive([this] { QTest::mouseClick(Control("butParametry"), Qt::LeftButton); },
            {{"fParam", [&](QWidget *w) {
                auto *tabs = w->findChild<QTabWidget *>(S("NazevVF"));
                ASSERT_NE(tabs, nullptr);
                QWidget *page = w->findChild<QWidget *>(S("tlacAdresy"));
                ASSERT_NE(page, nullptr);
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                                  tabs->tabBar()->tabRect(tabs->indexOf(page)).center());
                ASSERT_TRUE(page->isVisible());
                testsupport::AnswerModal<params::TfEditAdr>([&](params::TfEditAdr *d) {
                  added = true;
                  QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
                });
                QTest::mouseClick(page->findChild<QPushButton *>(S("Button32")), Qt::LeftButton);
                whileOpen = Stations()->itemText(row);
              }}});
  ASSERT_EQ(came, QStringList{S("fParam")});
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
  ASSERT_TRUE(added);
  bool asked = false;
  for (const core::MessageRequest &m : dialogs.messages) asked = asked || m.text == S("Save changes?");
  EXPECT_TRUE(asked);
  EXPECT_EQ(whileOpen.toStdString(), listed.toStdString());
  EXPECT_EQ(Stations()->itemText(row).toStdString(), listed.toStdString());
}

// "Insert to database" of the modem on the link, which has no record: its
// configuration is read from it, not from the station pinged before.
TEST_F(Targets, InsertToDatabaseReadsTheStationChosen) {
  ASSERT_NO_FATAL_FAILURE(Start(3, false));
  ASSERT_TRUE(WaitUntil([this] { return Stations()->count() == 3; }));
  const TCommand c{"Insert to database, with configuration reading",
                   [](Targets &t) { ASSERT_NO_FATAL_FAILURE(t.PopupItem(IaA, "MPridatSCtenim")); }};
  ASSERT_NO_FATAL_FAILURE(Run(c));
  EXPECT_GE(Count(1, 0x05), 1) << Addresses().toStdString();
}

// A record whose port runs a protocol with an extended configuration but
// holds no valid one (its check byte is wrong): the database editor opens
// the port's configuration cell on the protocol's default and asks no
// station, least of all the one an earlier ping left in the link.
TEST_F(Targets, TheDatabaseEditorAsksNoStationForAPortsConfiguration) {
  prepare = [](const QString &konfig, const QString &net) {
    testsupport::WriteFile(konfig + S("/METERS.PAR"),
                           "PARAMETR EXTCFG;\r\n  TEXT_E=Extended configuration; FUNKCE=EXTCONF;\r\nEND\r\n");
    QFile list(konfig + S("/LISTCOM.PAR"));
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write(
        "\r\nPROTOKOL\r\n  NAME=Meters; ID=61; FILE=METERS.PAR;\r\n  TYPPROT=SERLINE; "
        "MODEMTYPE=24;\r\nEND\r\n");
    list.close();
    network::TDBXML db;
    db.SetTableName(net);
    db.SetActive(true);
    db.First();  // A
    db.Edit();
    db.SetPol("VF", "SOFTFUNKCECOM1", S("003DH"));
    db.SetPol("P1", "EXTCONF", S("01000000"));  // the check byte would be FF
    ASSERT_TRUE(db.Post()) << db.LastError().toStdString();
    ASSERT_TRUE(db.Save()) << db.LastError().toStdString();
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(PingOf(IaC));
  ASSERT_NO_FATAL_FAILURE(Choose(IaA));
  start_ = int(a.requests.size());
  QString root;
  const QStringList came = Drive(
      [this] { Action("hFce21")->trigger(); },
      {{"fParam", [&root](QWidget *w) {
          auto *tabs = w->findChild<QTabWidget *>(S("NazevVF"));
          QWidget *page = w->findChild<QWidget *>(S("tlacCom1"));
          ASSERT_TRUE(tabs && page);
          const int tab = tabs->indexOf(page);
          ASSERT_TRUE(tabs->isTabVisible(tab));
          QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
          ASSERT_EQ(tabs->currentWidget(), page);
          auto *grid = w->findChild<params::TStringGrid1 *>(S("GridCom1"));
          ASSERT_NE(grid, nullptr);
          int row = -1;
          for (int r = 1; r < grid->RowCount() && row < 0; ++r)
            if (const params::TEditPar *par = grid->Rows().RowParam(r); par && par->JmenoPar == u"EXTCFG")
              row = r;
          ASSERT_GT(row, 0) << "no row of the extended configuration";
          testsupport::AnswerModal<extconf::TfExtKonfigProt>([&root](extconf::TfExtKonfigProt *x) {
            root = x->findChild<QTreeWidget *>(S("Tree"))->topLevelItem(0)->text(0);
            QTest::mouseClick(x->findChild<QPushButton *>(S("butZrusit")), Qt::LeftButton);
          });
          const QPoint at = grid->visualRect(grid->Model()->index(row, 1)).center();
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
          QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
          EXPECT_TRUE(WaitUntil([&root] { return !root.isEmpty(); }));
        }}});
  ASSERT_EQ(came, QStringList{S("fParam")});
  EXPECT_EQ(root, S("Port1")) << "the window showed the port";
  EXPECT_EQ(Addresses(), QString()) << "the editor asked a station";
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
}

}  // namespace

// Serial-number addressing of B, whose record holds its serial number as
// the station has it on the wire (70001, below the shown form's 0x400000):
// its answers name the same serial number (the same low 21 bits) and are
// taken.
TEST_F(Targets, AnswersInSerialAddressingAreTakenByTheLowBitsOfTheSerialNumber) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ChooseSerialAddressing());
  ASSERT_NO_FATAL_FAILURE(Choose(IaB));
  dialogs.messages.clear();
  bool shown = false;
  ASSERT_NO_FATAL_FAILURE(ShowStatistics(shown));
  EXPECT_TRUE(shown) << "the statistics of B were not shown";
  for (const auto &m : dialogs.messages) ADD_FAILURE() << "box: " << m.text.toStdString();
}

// Serial-number addressing of A, the station on the link: its requests go
// to A alone, the path's only entry, and A answers them.
TEST_F(Targets, SerialAddressingOfTheStationOnTheLinkNamesItOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ChooseSerialAddressing());
  ASSERT_NO_FATAL_FAILURE(Choose(IaA));
  dialogs.messages.clear();
  bool shown = false;
  ASSERT_NO_FATAL_FAILURE(ShowStatistics(shown));
  const QList<SimRequest> sent = Requests();
  ASSERT_FALSE(sent.isEmpty());
  for (const SimRequest &r : sent) {
    ASSERT_EQ(r.frame.address.mode, testsupport::simcodec::SnPath) << r.cls() << "/" << r.code();
    ASSERT_EQ(r.frame.address.path.size(), 1) << Addresses().toStdString();
    EXPECT_EQ(r.frame.address.path[0] & 0x1FFFFF, a.config.SN & 0x1FFFFF);
  }
  EXPECT_TRUE(shown) << "the statistics of A were not shown";
  for (const auto &m : dialogs.messages) ADD_FAILURE() << "box: " << m.text.toStdString();
}

// The data logger (DA4) in serial-number addressing asks the station the
// user chose, with or without a path set on the map: the station on the
// link by itself, a station of the path along the path up to it, the
// path's last along the whole path; and it shows that station's answer.
TEST_F(Targets, DataLoggerInSerialAddressingAsksTheChosenStationAlongItsPath) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Each station's newest record names it: its DC supply is its IA in volts.
  for (StationSim *s : {&a, &b, &c}) {
    QByteArray record = QByteArray::fromHex("000000010000000100000000");
    record[10] = char((s->config.IA * 100) >> 8);
    record[11] = char(s->config.IA * 100);
    record.append(QByteArray(44, '\0'));
    s->setAnswer(1, 0x38,
                 QByteArray::fromHex("0138000000010038") + record + QByteArray::fromHex("0000000100000002"));
  }
  ASSERT_NO_FATAL_FAILURE(ChooseSerialAddressing());
  const auto ask = [this](quint16 ia, const QList<quint32> &path) {
    SCOPED_TRACE(ia);
    ASSERT_NO_FATAL_FAILURE(Choose(ia));
    start_ = int(a.requests.size());
    dialogs.messages.clear();
    QString status, dc;
    Drive([this] { Action("MDataEX_IOB")->trigger(); },
          {{"fDataLog", [&](QWidget *w) {
              auto *log = dynamic_cast<extconf::TfDataLog *>(w);
              ASSERT_NE(log, nullptr);
              Click(w, "butAktual");
              WaitUntil([log] { return log->Stav == 0; }, 30000);
              status = log->StatusText();
              dc = w->findChild<QLineEdit *>(S("eNapajeni"))->text();
            }}});
    ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }));
    QList<QList<quint32>> paths;
    for (const SimRequest &r : Requests()) {
      if (r.cls() != 1 || r.code() != 0x38) continue;
      QList<quint32> p;
      for (quint32 sn : r.frame.address.path) p << (sn & 0x1FFFFF);
      paths << p;
    }
    QList<quint32> expected;
    for (quint32 sn : path) expected << (sn & 0x1FFFFF);
    EXPECT_EQ(paths, QList<QList<quint32>>{expected});
    EXPECT_EQ(status, S("Data OK"));
    EXPECT_EQ(dc, QString::number(ia) + S(".00")) << "another station's record";
    for (const auto &m : dialogs.messages) ADD_FAILURE() << "box: " << m.text.toStdString();
  };
  ASSERT_NO_FATAL_FAILURE(ask(IaA, {a.config.SN}));
  // The path A, B, C drawn on the map.
  for (quint16 ia : {IaB, IaC}) {
    ASSERT_NO_FATAL_FAILURE(Choose(ia));
    ASSERT_NO_FATAL_FAILURE(PopupItem(ia, "Unicesta1"));
  }
  const auto &s = core::Settings;
  ASSERT_EQ(QList<qint32>(s.UniCesta.begin(), s.UniCesta.begin() + s.PocUniCesta),
            (QList<qint32>{qint32(a.config.SN), qint32(SnB), qint32(SnC)}));
  ASSERT_NO_FATAL_FAILURE(ask(IaC, {a.config.SN, SnB, SnC}));
  ASSERT_NO_FATAL_FAILURE(ask(IaB, {a.config.SN, SnB}));
  ASSERT_NO_FATAL_FAILURE(ask(IaA, {a.config.SN}));
}

// Relay tables into the selected station in serial-number addressing, with
// the path A, B, C drawn on the map and B chosen: the tables go to B along
// A, B, and the memo names B, not the path's last station.
TEST_F(Targets, TablesTransferInSerialAddressingServesTheChosenStationNotThePathsEnd) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ChooseSerialAddressing());
  for (quint16 ia : {IaB, IaC}) {
    ASSERT_NO_FATAL_FAILURE(Choose(ia));
    ASSERT_NO_FATAL_FAILURE(PopupItem(ia, "Unicesta1"));
  }
  ASSERT_EQ(core::Settings.PocUniCesta, 3);
  ASSERT_NO_FATAL_FAILURE(Choose(IaB));
  start_ = int(a.requests.size());
  QString memo;
  Drive([this] { Action("hFce81")->trigger(); },
        {{"routing::TfUlozST", [&](QWidget *w) {
            Click(w, "Button2");
            EXPECT_TRUE(
                WaitUntil([w] { return w->findChild<QPushButton *>(S("Button2"))->isEnabled(); }, 30000));
            memo = w->findChild<QPlainTextEdit *>(S("Memo1"))->toPlainText();
          }}});
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
  const QString nameB = core::GetStationDisplayText(core::FindStationBySn(qint32(SnB)));
  const QString nameC = core::GetStationDisplayText(core::FindStationBySn(qint32(SnC)));
  EXPECT_TRUE(memo.contains(S("Station configuration ") + nameB)) << memo.toStdString();
  EXPECT_FALSE(memo.contains(nameC)) << memo.toStdString();
  ASSERT_FALSE(Requests().isEmpty());
  for (const SimRequest &r : Requests()) {
    QList<quint32> p;
    for (quint32 sn : r.frame.address.path) p << (sn & 0x1FFFFF);
    EXPECT_EQ(p, (QList<quint32>{a.config.SN & 0x1FFFFF, SnB & 0x1FFFFF}));
  }
}

// Station RESET of the stations picked on the map, with no pause between
// them: the lines of the run's list.
static QStringList ResetPicked(Targets &t) {
  QStringList lines;
  t.start_ = int(t.a.requests.size());
  t.Drive([&t] { t.Action("MResetStanice")->trigger(); },
          {{"params::TfProcRes", [&lines](QWidget *w) {
              auto *pause = w->findChild<QLineEdit *>(S("eProdleva"));
              ASSERT_NE(pause, nullptr);
              pause->setFocus();
              QTest::keyClick(pause, Qt::Key_A, Qt::ControlModifier);
              QTest::keyClicks(pause, S("0"));
              Targets::Click(w, "Button1");
              auto *list = w->findChild<QListWidget *>(S("List"));
              for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
            }}});
  EXPECT_TRUE(WaitUntil([&t] { return t.FunctionOver(); }, 60000));
  return lines;
}

// In serial-number addressing each picked station gets its RESET along
// its own path, not along the path of the station shown in the list.
TEST_F(Targets, ResetOfPickedStationsInSerialAddressingReachesEachOfThem) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ChooseSerialAddressing());
  ASSERT_NO_FATAL_FAILURE(ClickIcon(IaB));
  ASSERT_NO_FATAL_FAILURE(ClickIcon(IaC, Qt::ControlModifier));
  ASSERT_EQ(core::CountSelectedStations(), 2);
  const QStringList lines = ResetPicked(*this);
  EXPECT_EQ(lines, QStringList({S("Message sent to station : B"), S("Delay..."),
                                S("Message sent to station : C"), S("Done")}));
  QList<QList<quint32>> paths;
  for (const SimRequest &r : Requests()) {
    if (r.cls() != 1 || r.code() != 0x0B) continue;
    QList<quint32> p;
    for (quint32 sn : r.frame.address.path) p << (sn & 0x1FFFFF);
    paths << p;
  }
  const quint32 snA = a.config.SN & 0x1FFFFF;
  EXPECT_EQ(paths, (QList<QList<quint32>>{{snA, SnB}, {snA, SnC}}));
}

// A picked station with no address in the network gets nothing, and
// above all the station on the cable does not get its RESET instead.
TEST_F(Targets, ResetOfAPickedStationWithoutAnAddressResetsNoOtherStation) {
  prepare = [this](const QString &, const QString &net) {
    ASSERT_TRUE(testnet::WriteNetwork(
        net, {{S("A"), S("Alpha"), qint32(a.config.SN), {{Na, IaA, 0}}, S("16.00.00"), S("49.00.00"), {}, 24},
              {S("B"), S("Beta"), qint32(SnB), {{Na, IaB, 0}}, S("16.10.00"), S("49.05.00"), {}, 24},
              {S("C"), S("Gamma"), qint32(SnC), {}, S("16.20.00"), S("49.10.00"), {}, 24}}));
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  // C last would be the current station, whose missing address ends the
  // command before it starts.
  ASSERT_NO_FATAL_FAILURE(ClickIcon(IaC));
  ASSERT_NO_FATAL_FAILURE(ClickIcon(IaB, Qt::ControlModifier));
  ASSERT_EQ(core::CountSelectedStations(), 2);
  const QStringList lines = ResetPicked(*this);
  EXPECT_EQ(lines,
            QStringList({S("Message sent to station : B"), S("Delay..."),
                         // The list names a station out of the network so.
                         S("Message not sent to station : ------- (Interface address is not selected.)"),
                         S("Done")}))
      << lines.join(u'|').toStdString();
  QList<quint16> to;
  for (const SimRequest &r : Requests())
    if (r.cls() == 1 && r.code() == 0x0B) to << r.frame.address.dest;
  EXPECT_EQ(to, QList<quint16>{IaB});
}

// The cyclic ping of the stations picked on the map in serial-number
// addressing pings each row's station along its own path and counts the
// answer of that station.
TEST_F(Targets, CyclicPingInSerialAddressingPingsEachPickedStation) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ChooseSerialAddressing());
  ASSERT_NO_FATAL_FAILURE(ClickIcon(IaB));
  ASSERT_NO_FATAL_FAILURE(ClickIcon(IaC, Qt::ControlModifier));
  ASSERT_EQ(core::CountSelectedStations(), 2);
  start_ = int(a.requests.size());
  QStringList rows;
  Drive([this] { Action("mCyklPing")->trigger(); },
        {{"diag::TfCyklPing", [&rows](QWidget *w) {
            auto *list = w->findChild<QListWidget *>(S("ZaklPopis"));
            ASSERT_EQ(list->count(), 2);
            Click(w, "butStart");
            // Each row's successes column counts its station's answer.
            const auto answered = [list](int row) { return list->item(row)->text().endsWith(S("       1")); };
            EXPECT_TRUE(WaitUntil([&] { return answered(0) && answered(1); }, 30000));
            for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
            Click(w, "butStart");
          }}});
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
  QList<QList<quint32>> paths;
  for (const SimRequest &r : Requests()) {
    if (r.cls() != 0x81 || r.code() != 0x02) continue;
    QList<quint32> p;
    for (quint32 sn : r.frame.address.path) p << (sn & 0x1FFFFF);
    paths << p;
  }
  const quint32 snA = a.config.SN & 0x1FFFFF;
  ASSERT_GE(paths.size(), 2) << rows.join(u'|').toStdString();
  EXPECT_EQ(paths.mid(0, 2), (QList<QList<quint32>>{{snA, SnB}, {snA, SnC}}))
      << rows.join(u'|').toStdString();
}
