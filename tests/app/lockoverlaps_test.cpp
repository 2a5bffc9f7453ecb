// The main window's locks over the running program, as a user can make them
// overlap: the on-line journal opened during a station move, during a
// function's wait or during the duplicate login's wait; a function pressed
// under the journal or during another function's wait; a check-in over the
// journal. Each lock holds while its window or run lasts, and once the last
// one is gone every control, toolbar button and menu item is as before.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHostAddress>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/startfixture.h"
#include "core/converterror.h"
#include "core/derivedfiles.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/ui/waitwindows.h"
#include "diag/ui/diagfunctions.h"
#include "diag/ui/tfatmer.h"
#include "diag/ui/tfcio.h"
#include "diag/ui/tfpricwd.h"
#include "diag/ui/tfstavprip.h"
#include "diag/ui/tfzurnal.h"
#include "link/linkmachinery.h"
#include "link/linkstate.h"
#include "maintenance/ui/tfevidservis.h"
#include "maintenance/ui/tfladovac.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "support/menucommands.h"
#include "support/simconfig.h"
#include "support/sourcedir.h"
#include "support/stationsim.h"
#include "support/testutil.h"

namespace {

using testsupport::S;
using testsupport::WaitUntil;

// Every named control of the main window and every menu command, enabled
// or not.
struct TMainState {
  QMap<QString, bool> controls;
  QStringList commands;
  bool operator==(const TMainState &o) const { return controls == o.controls && commands == o.commands; }
};

std::string MainStateDifferences(const TMainState &was, const TMainState &now) {
  QStringList out;
  for (auto it = was.controls.begin(); it != was.controls.end(); ++it)
    if (now.controls.value(it.key(), !it.value()) != it.value())
      out << it.key() + (it.value() ? S(" disabled") : S(" enabled"));
  for (const QString &c : was.commands)
    if (!now.commands.contains(c)) out << c + S(" disabled");
  for (const QString &c : now.commands)
    if (!was.commands.contains(c)) out << c + S(" enabled");
  return out.join(S(", ")).toStdString();
}

class LockOverlaps : public apptest::StartSequence {
 protected:
  // A station with a configuration, statistics and a journal of 30
  // records, on the link over UDP; the main window shows it as current.
  void Start() {
    ServicedStation(sim, cfg, &journalReads);
    main = StartConnected(sim);
    ASSERT_NE(main, nullptr);
  }

  TMainState State() const {
    TMainState s;
    for (QWidget *w : main->findChildren<QWidget *>())
      if (!w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"))
        s.controls.insert(w->objectName(), w->isEnabled());
    s.commands = testsupport::EnabledMenuCommands(main->menuBar());
    return s;
  }
  QWidget *Control(const char *name) const { return main->findChild<QWidget *>(QString::fromLatin1(name)); }

  // Everything as it was before, nothing held.
  void ExpectFree(const TMainState &before, const char *when) const {
    EXPECT_FALSE(core::FunctionRunning) << when;
    const TMainState now = State();
    EXPECT_TRUE(now == before) << when << ": " << MainStateDifferences(before, now);
  }
  // What a function that runs holds: its tool buttons, the list and every
  // service item.
  void ExpectFunctionLock(const char *when) const {
    EXPECT_TRUE(core::FunctionRunning) << when;
    for (const char *name :
         {"butParametry", "butStat", "butRozsStat", "butStatPort", "butPing", "butMonitoring", "tbNew",
          "tbOpen", "tbClose", "butSmazARET", "HledatStanici", "butZobrazMapu", "CSeznamFunkci"})
      EXPECT_FALSE(Control(name)->isEnabled()) << when << ": " << name;
    auto *service = main->findChild<QMenu *>(S("menuServis"));
    ASSERT_NE(service, nullptr);
    for (QAction *a : service->actions())
      if (!a->isSeparator()) EXPECT_FALSE(a->isEnabled()) << when << ": " << a->objectName().toStdString();
  }
  // What the on-line journal holds besides: its controls, the map and the
  // menu but for submenus.
  void ExpectJournalLock(const char *when) const {
    ExpectFunctionLock(when);
    for (const char *name :
         {"ZaklPopis", "ModifikovanyObjekt", "CDruhAdr", "IkonaStartStop", "Velikost", "cTypSite", "Cont"})
      EXPECT_FALSE(Control(name)->isEnabled()) << when << ": " << name;
    EXPECT_EQ(testsupport::EnabledMenuCommands(main->menuBar()), QStringList()) << when;
  }

  void OpenJournal() {
    QAction *journal = Action("MZurnal");
    ASSERT_TRUE(journal->isEnabled());
    journal->trigger();
    ASSERT_TRUE(diag::fZurnal && diag::fZurnal->isVisible());
  }
  void CloseJournal() {
    ASSERT_TRUE(diag::fZurnal);
    diag::fZurnal->close();
    ASSERT_TRUE(WaitUntil(
        [] {
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return !diag::fZurnal;
        },
        60000));
  }
  int Requests(quint8 cls, quint8 code) const {
    int n = 0;
    for (const testsupport::SimRequest &r : sim.requests) n += r.cls() == cls && r.code() == code;
    return n;
  }
  // Request Cls/Code stays unanswered; while its sender waits, Fn runs
  // once. True once it ran.
  std::shared_ptr<bool> WhileWaitingFor(quint8 cls, quint8 code, std::function<void()> fn) {
    auto ran = std::make_shared<bool>(false);
    sim.setHandler(cls, code, [this, ran, fn](const testsupport::SimRequest &) -> std::optional<QByteArray> {
      if (!*ran) {
        *ran = true;
        QTimer::singleShot(0, &sim, fn);
      }
      return std::nullopt;
    });
    return ran;
  }
  void ActivateMain() {
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  }
  // Ping tried every way a user can start it: none starts it, and no
  // window comes.
  void ExpectPingRefused(const char *when) {
    const int pings = Requests(0x81, 0x02);
    const QStringList opened = ModalsDuring([&] {
      QTest::mouseClick(Control("butPing"), Qt::LeftButton);
      QTest::mouseClick(Control("IkonaStartStop"), Qt::LeftButton);
      Action("hFce31")->trigger();
      main->StartFunctionById(3);
      QTest::keyClick(main, Qt::Key_Return);
    });
    EXPECT_TRUE(opened.isEmpty()) << when << ": " << opened.join(u' ').toStdString();
    EXPECT_EQ(Requests(0x81, 0x02), pings) << when;
  }
  static diag::TfATMer *GprsSignalWindow() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *a = qobject_cast<diag::TfATMer *>(w); a && a->isVisible()) return a;
    return nullptr;
  }

  testsupport::StationSim sim;
  testsupport::SimConfig cfg;
  network::TKestun *main = nullptr;
  int journalReads = 0;
};

// A station move with the journal opened during it, the move ended by Esc
// or by Enter on the main window: the journal keeps the combos the move
// gave back until it closes.
TEST_F(LockOverlaps, JournalOpenedDuringAStationMove) {
  Start();
  const TMainState before = State();
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Escape ? "Esc" : "Enter");
    Action("stMove")->trigger();
    ASSERT_EQ(main->Interaction()->MapMouseMode, network::mmMove);
    EXPECT_FALSE(Control("ZaklPopis")->isEnabled());
    EXPECT_FALSE(core::FunctionRunning);
    OpenJournal();
    ExpectJournalLock("journal during the move");
    ActivateMain();
    QTest::keyClick(main, key);
    EXPECT_NE(main->Interaction()->MapMouseMode, network::mmMove);
    ExpectJournalLock("move ended, journal open");
    CloseJournal();
    ExpectFree(before, "journal closed");
  }
}

// While a function waits for its station (the configuration read) or the
// duplicate login waits for its answer, the journal cannot be opened: its
// requests would go out under the run, its window over the wait. Nothing
// comes, no journal request is sent, and at the end everything is free.
TEST_F(LockOverlaps, TheJournalWaitsForAFunctionOrTheLoginToEnd) {
  Start();
  struct Case {
    const char *name;
    quint8 code;
    std::function<void()> start;
  } cases[] = {
      {"configuration read", 5, [this] { QTest::mouseClick(Control("butParametry"), Qt::LeftButton); }},
      {"duplicate login", 0x1A,
       [this] {
         QAction *login = Action("MDuplicPrihlGprs");
         ASSERT_TRUE(login->isVisible() && login->isEnabled());
         login->trigger();
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A GPRS network offers the login.
    if (c.code == 0x1A) emit main->findChild<QComboBox *>(S("cTypSite"))->activated(1);
    const TMainState before = State();
    const int reads = journalReads;
    QStringList opened;
    const auto tried = WhileWaitingFor(1, c.code, [&] {
      ExpectFunctionLock("waiting");
      opened = ModalsDuring([&] { Action("MZurnal")->trigger(); });
      EXPECT_FALSE(diag::fZurnal) << "the journal opened";
      // The run then ends by its time-out.
      core::Settings.ParObec.TimeOutPrijem = S("1500");
    });
    c.start();
    ASSERT_TRUE(*tried);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
    EXPECT_EQ(journalReads, reads);
    core::Settings.ParObec.TimeOutPrijem = S("20000");
    ExpectFree(before, "ended");
  }
}

// Under the open journal, Ping cannot start: its toolbar button is greyed
// and neither it, its hot key nor the dispatcher starts it. After the
// journal, Ping runs and gives everything back.
TEST_F(LockOverlaps, PingFromTheToolbarUnderTheJournalIsRefused) {
  Start();
  const TMainState before = State();
  OpenJournal();
  const int pings = Requests(0x81, 0x02);
  const QStringList refused = ModalsDuring([&] {
    QTest::mouseClick(Control("butPing"), Qt::LeftButton);
    Action("hFce31")->trigger();
    main->StartFunctionById(3);
  });
  EXPECT_TRUE(refused.isEmpty()) << refused.join(u' ').toStdString();
  EXPECT_EQ(Requests(0x81, 0x02), pings);
  ExpectJournalLock("after the refused ping");
  CloseJournal();
  ExpectFree(before, "journal closed");

  const QStringList ran = ModalsDuring([&] { QTest::mouseClick(Control("butPing"), Qt::LeftButton); });
  EXPECT_EQ(ran, QStringList{S("diag::TfPing")});
  ExpectFree(before, "after the ping");
}

// A function pressed on the toolbar while another waits for its station
// does not start, and the first keeps its hold to its end.
TEST_F(LockOverlaps, AToolbarFunctionDuringAnotherFunctionsWaitIsRefused) {
  Start();
  const TMainState before = State();
  QStringList refused;
  const auto tried = WhileWaitingFor(1, 5, [&] {
    refused = ModalsDuring([&] {
      QTest::mouseClick(Control("butPing"), Qt::LeftButton);
      Action("hFce31")->trigger();
      main->StartFunctionById(3);
    });
    ExpectFunctionLock("after the refused ping");
    EXPECT_EQ(main->ActiveFunction(), 1);
  });
  const int pings = Requests(0x81, 0x02);
  QTest::mouseClick(Control("butParametry"), Qt::LeftButton);
  ASSERT_TRUE(*tried);
  EXPECT_TRUE(refused.isEmpty()) << refused.join(u' ').toStdString();
  EXPECT_EQ(Requests(0x81, 0x02), pings);
  ExpectFree(before, "configuration read ended");
}

// Over the open journal the check-in cannot be chosen. Started anyway, it
// first ends the journal window as its Quit would, so the journal's block
// reaches the log; the records window then holds the main window alone.
TEST_F(LockOverlaps, CheckInOverTheOpenJournal) {
  Start();
  const TMainState before = State();
  OpenJournal();
  QAction *checkIn = Action("MPrijDoSevisu");
  EXPECT_FALSE(checkIn->isEnabled());
  checkIn->trigger();
  for (QWidget *w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<maintenance::TfEvidServis *>(w) && w->isVisible()) << "a records window opened";
  EXPECT_TRUE(diag::fZurnal && diag::fZurnal->isVisible());

  const QString caption = diag::fZurnal->windowTitle();
  maintenance::CheckInServicedStation();
  maintenance::TfEvidServis *records = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *r = qobject_cast<maintenance::TfEvidServis *>(w); r && r->isVisible()) records = r;
  ASSERT_NE(records, nullptr);
  QFile log(core::GetLogFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  EXPECT_TRUE(log.readAll().contains(caption.toLatin1())) << "the journal's block";
  EXPECT_TRUE(core::FunctionRunning);
  EXPECT_FALSE(main->centralWidget()->isEnabled());
  EXPECT_EQ(testsupport::EnabledMenuCommands(main->menuBar()), QStringList());

  QPointer<maintenance::TfEvidServis> guard(records);
  records->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(WaitUntil(
      [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !diag::fZurnal;
      },
      60000));
  ExpectFree(before, "records window closed");
}

// The firmware upload is a function: it holds the main window while its
// window is open, and gives up its hold when the window closes, so that
// the station on the link is enrolled (identified) again.
TEST_F(LockOverlaps, TheFirmwareUploadEnrolsTheStationAgainWhenItCloses) {
  Start();
  const TMainState before = State();
  const int identifications = Requests(1, 0x19);
  bool heldWhileOpen = false;
  testsupport::AnswerModal<maintenance::TfLadovac>([&](maintenance::TfLadovac *w) {
    heldWhileOpen = core::FunctionRunning;
    w->reject();
  });
  main->StartFunctionById(16);
  EXPECT_TRUE(heldWhileOpen);
  EXPECT_TRUE(WaitUntil([&] { return Requests(1, 0x19) > identifications; }))
      << "the station was not identified again";
  ExpectFree(before, "upload window closed");
}

// Quit and the main window's close box do nothing while a function or a
// window holds the main window, and say what holds it; the program's own
// end (a termination signal, an installed update) still closes it.
TEST_F(LockOverlaps, TheMainWindowDoesNotCloseUnderALock) {
  Start();
  auto refusal = [&](const char *when) {
    dialogs.messages.clear();
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible()) << when;
    return dialogs.messages.size() == 1 ? dialogs.messages[0].text : QString();
  };
  const auto tried = WhileWaitingFor(1, 5, [&] {
    dialogs.messages.clear();
    Action("Konec1")->trigger();
    EXPECT_TRUE(main->isVisible()) << "Network > Quit during a function";
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, S("A function is running. End it before quitting."));
  });
  QTest::mouseClick(Control("butParametry"), Qt::LeftButton);
  ASSERT_TRUE(*tried);

  OpenJournal();
  EXPECT_FALSE(Action("Konec1")->isEnabled());
  EXPECT_EQ(refusal("the close box under the journal"),
            S("The station journal window is open. Close it before quitting."));
  CloseJournal();

  cfg.attach(sim);  // the configuration is read again
  maintenance::CheckInServicedStation();
  QPointer<maintenance::TfEvidServis> records;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *r = qobject_cast<maintenance::TfEvidServis *>(w); r && r->isVisible()) records = r;
  ASSERT_TRUE(records);
  EXPECT_EQ(refusal("the close box under the records window"),
            S("The service records window is open. Close it before quitting."));
  records->close();
  ASSERT_TRUE(WaitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !core::FunctionRunning;
  }));

  emit main->findChild<QComboBox *>(S("cTypSite"))->activated(1);
  QString underGprs;
  const auto measured = WhileWaitingFor(1, 0x1F, [&] {
    underGprs = refusal("the close box under the GPRS signal window");
    GprsSignalWindow()->reject();
  });
  Action("MMereniAT")->trigger();
  ASSERT_TRUE(*measured);
  EXPECT_EQ(underGprs, S("The GPRS signal measuring window is open. Close it before quitting."));

  OpenJournal();
  core::ProgramSwitches.EndTavrim = true;
  EXPECT_TRUE(main->close());
  core::ProgramSwitches.EndTavrim = false;
  CloseJournal();
}

// A menu command that waits for its station (the meter data read-out) keeps
// the main window: its close box is refused as during a function, and after
// Esc in the wait window it closes.
TEST_F(LockOverlaps, TheMainWindowDoesNotCloseDuringAMenuCommandsWait) {
  Start();
  bool tried = false;
  QString refusal;
  sim.setDataPacketHandler([&](const QByteArray &) -> std::optional<QByteArray> {
    if (!tried) {
      tried = true;
      QTimer::singleShot(0, &sim, [&] {
        dialogs.messages.clear();
        EXPECT_FALSE(main->close());
        EXPECT_TRUE(main->isVisible());
        if (dialogs.messages.size() == 1) refusal = dialogs.messages[0].text;
        QWidget *wait = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
          if (w->isVisible() && w->objectName() == u"fWait") wait = w;
        ASSERT_NE(wait, nullptr);
        QTest::keyClick(wait, Qt::Key_Escape);
      });
    }
    return std::nullopt;
  });
  Action("MnModbusTCP")->trigger();
  ASSERT_TRUE(tried);
  EXPECT_EQ(refusal, S("A function is running. End it before quitting."));
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(main->close());
}

// "GPRS receive signal strength measuring" holds the main window while its
// window exists, as the journal does: the menu keeps none of its commands,
// no function starts during its waits, and every way out gives back
// exactly what was there before.
TEST_F(LockOverlaps, TheGprsSignalWindowHoldsTheMainWindowUntilEveryWayOut) {
  Start();
  emit main->findChild<QComboBox *>(S("cTypSite"))->activated(1);  // a GPRS network offers it
  const TMainState before = State();
  const QByteArray report = QByteArray::fromHex("011f") + "Serving\r\n";
  auto click = [](const char *button) {
    return [button](diag::TfATMer *w) {
      QTest::mouseClick(w->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
    };
  };
  struct Way {
    const char *name;
    quint8 silentCode;  // the request left unanswered, 0 none
    std::function<void(diag::TfATMer *)> whileWaiting;
    std::function<void(diag::TfATMer *)> whenModal;  // the window shown modally at the end
    QStringList messages;
  };
  const Way ways[] = {
      {"Quit during the request", 0x1F, click("butKonec"), {}, {}},
      {"Esc during the request", 0x1F, [](diag::TfATMer *w) { QTest::keyClick(w, Qt::Key_Escape); }, {}, {}},
      {"close box during the request", 0x1F, [](diag::TfATMer *w) { w->close(); }, {}, {}},
      {"configuration not read", 0x05, {}, {}, {S("Comm. error.")}},
      {"no answer, then Quit", 0x1F, {}, click("butKonec"), {S("Comm. error.")}},
      {"Repeat, then Quit",
       0,
       {},
       [&](diag::TfATMer *w) {
         ExpectJournalLock("the report shown");
         click("butOpakovat")(w);
         EXPECT_EQ(w->MemoLines().last(), S("Serving"));
         ExpectJournalLock("after Repeat");
         click("butKonec")(w);
       },
       {}},
  };
  for (const Way &way : ways) {
    SCOPED_TRACE(way.name);
    cfg.attach(sim);
    sim.setAnswer(1, 0x1F, report);
    // A silent request that is waited out gets a short time-out, set as the
    // configuration read goes out (its own wait was fixed as it was sent) or,
    // when that read is the silent one, before the window opens.
    const bool waitedOut = way.silentCode != 0 && !way.whileWaiting;
    core::Settings.ParObec.TimeOutPrijem = S(waitedOut && way.silentCode == 0x05 ? "1500" : "20000");
    sim.setFrameHook([waitedOut](const testsupport::SimRequest &r, QByteArray &) {
      if (waitedOut && r.cls() == 1 && r.code() == 0x05) core::Settings.ParObec.TimeOutPrijem = S("1500");
      return false;
    });
    bool waited = false;
    std::shared_ptr<bool> ran;
    if (way.silentCode)
      ran = WhileWaitingFor(1, way.silentCode, [&] {
        waited = true;
        ExpectJournalLock("while the window waits");
        ExpectPingRefused("while the window waits");
        if (way.whileWaiting) way.whileWaiting(GprsSignalWindow());
      });
    if (way.whenModal) testsupport::AnswerModal<diag::TfATMer>(way.whenModal, 30000);
    dialogs.messages.clear();
    Action("MMereniAT")->trigger();
    EXPECT_EQ(waited, way.silentCode != 0);
    QStringList messages;
    for (const core::MessageRequest &m : std::as_const(dialogs.messages)) messages << m.text;
    EXPECT_EQ(messages, way.messages);
    EXPECT_EQ(main->ActiveFunction(), 0);
    ExpectFree(before, "window gone");
  }
}

// Its Help opens the program's help as Help > Content does.
TEST_F(LockOverlaps, TheGprsSignalWindowsHelpOpensTheProgramsHelp) {
  Start();
  emit main->findChild<QComboBox *>(S("cTypSite"))->activated(1);
  sim.setAnswer(1, 0x1F, QByteArray::fromHex("011f") + "Serving\r\n");
  dialogs.messages.clear();
  Action("Obsah1")->trigger();  // no help file beside the test: the same message either way
  ASSERT_EQ(dialogs.messages.size(), 1);
  const QString content = dialogs.messages[0].text;
  bool enabled = false;
  testsupport::AnswerModal<diag::TfATMer>([&](diag::TfATMer *w) {
    auto *help = w->findChild<QPushButton *>(S("butNapoveda"));
    enabled = help->isEnabled();
    dialogs.messages.clear();
    QTest::mouseClick(help, Qt::LeftButton);
    w->reject();
  });
  Action("MMereniAT")->trigger();
  EXPECT_TRUE(enabled);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, content);
}

// A station move that another command leaves ends as Esc ends it: the
// station goes back where it was, the combos come back, and Enter on the
// main window runs the selected function again.
TEST_F(LockOverlaps, AStationMoveEndsWhenAnotherCommandTakesTheMap) {
  Start();
  auto *types = main->findChild<QComboBox *>(S("cTypSite"));
  emit types->activated(0);  // a radio network: hot key 7 builds relay tables
  auto *functions = main->findChild<QComboBox *>(S("CSeznamFunkci"));
  auto selectPing = [&] {
    for (int i = 0; i < functions->count(); ++i)
      if (functions->itemData(i).toInt() == 3) functions->setCurrentIndex(i);
  };
  selectPing();
  const TMainState before = State();
  const int n = network::StationTables.ModifikovanyObjekt.value_or(0);
  ASSERT_GE(n, 1);
  const QRect home = main->StationImage(n - 1);
  struct Way {
    const char *name;
    std::function<void()> take;
  };
  const Way ways[] = {
      {"network type", [&] { emit types->activated(0); }},
      {"hot key 7", [&] { ModalsDuring([&] { Action("hFce71")->trigger(); }); }},
      {"Ping from the toolbar",
       [&] { ModalsDuring([&] { QTest::mouseClick(Control("butPing"), Qt::LeftButton); }); }},
  };
  for (const Way &way : ways) {
    SCOPED_TRACE(way.name);
    Action("stMove")->trigger();
    ASSERT_EQ(main->Interaction()->MapMouseMode, network::mmMove);
    ActivateMain();
    QTest::keyClick(main, Qt::Key_Left);  // the icon moves with the keys
    ASSERT_NE(main->StationImage(n - 1), home);
    way.take();
    EXPECT_NE(main->Interaction()->MapMouseMode, network::mmMove);
    EXPECT_EQ(main->StationImage(n - 1), home);
    for (const char *name : {"ZaklPopis", "CSeznamFunkci", "CDruhAdr"})
      EXPECT_TRUE(Control(name)->isEnabled()) << name;
    EXPECT_FALSE(core::FunctionRunning);

    selectPing();
    ActivateMain();
    const QStringList ran = ModalsDuring([&] { QTest::keyClick(main, Qt::Key_Return); });
    EXPECT_EQ(ran, QStringList{S("diag::TfPing")});
    ExpectFree(before, "after the ping");
  }
}

// A function whose routine throws ends like any other: Start usable, Stop
// not, no function active, the shape lime with its start hint; the next
// function starts.
TEST_F(LockOverlaps, AFunctionWhoseRoutineThrowsEndsLikeAnyOther) {
  Start();
  const TMainState before = State();
  network::TKestun::SetFunctionRoutine(
      4, [] { throw core::ConvertError(core::ConvertError::Range, S("Range check error")); });
  const auto restore = qScopeGuard([] { diag::InstallDiagFunctions(); });
  EXPECT_THROW(main->StartFunctionById(4), core::ConvertError);
  EXPECT_TRUE(Action("AkceStart")->isEnabled());
  EXPECT_FALSE(Action("AkceStop")->isEnabled());
  EXPECT_EQ(main->ActiveFunction(), 0);
  EXPECT_EQ(Control("IkonaStartStop")->toolTip(), S("Function start"));
  EXPECT_TRUE(Control("IkonaStartStop")->styleSheet().contains(S("lime")));
  ExpectFree(before, "after the throw");
  const QStringList ran = ModalsDuring([&] { QTest::mouseClick(Control("butPing"), Qt::LeftButton); });
  EXPECT_EQ(ran, QStringList{S("diag::TfPing")});
}

// A station named with 300 characters: CIO runs and shows it in its title,
// its window as wide as the whole title.
TEST_F(LockOverlaps, AnOverlongStationNameRunsCio) {
  Start();
  const int row = network::StationTables.ModifikovanyObjekt.value_or(0);
  ASSERT_GE(row, 1);
  const QString name(300, u'N');
  core::SetStationName(row, name);
  // The CIO module's state: its read (class 4) answered.
  sim.setFrameHook([this](const testsupport::SimRequest &r, QByteArray &send) {
    if (r.frame.kind() != testsupport::simcodec::GeneratedKind || r.cls() != 0x04) return false;
    send = sim.buildReply(r, QByteArray::fromHex("0404831234008202000333"
                                                 "0262"));
    return true;
  });
  const TMainState before = State();
  QString title;
  testsupport::AnswerModal<diag::TfCio>([&](diag::TfCio *w) {
    title = w->windowTitle();
    EXPECT_GE(w->width(), core::CaptionWidth(title));
    w->reject();
  });
  EXPECT_NO_THROW(main->StartFunctionById(15));
  EXPECT_TRUE(title.contains(name)) << title.toStdString();
  EXPECT_TRUE(dialogs.messages.isEmpty());
  ExpectFree(before, "CIO closed");
}

// A Service command that waits for its station's answer holds the main
// window as a function does: the toolbar's function buttons, the hot keys,
// Enter, the service items and the station popup's held items start
// nothing. The wait for the watchdog causes (a request's reply) and the
// meter read-out ("Processing" up) are left every way: the answer, the
// time-out, Esc, the close box, the main window's Stop. Each gives back
// exactly what was there before.
TEST_F(LockOverlaps, AServiceCommandsWaitHoldsTheMainWindow) {
  Start();
  const TMainState before = State();
  enum class End { Answer, TimeOut, Esc, CloseBox, Stop };
  struct Way {
    const char *name;
    const char *item;
    End end;
  };
  const Way ways[] = {
      {"WD condition answered", "MPricinyWD", End::Answer},
      {"WD condition timed out", "MPricinyWD", End::TimeOut},
      {"WD condition, Esc", "MPricinyWD", End::Esc},
      {"WD condition, close box", "MPricinyWD", End::CloseBox},
      {"WD condition, Stop", "MPricinyWD", End::Stop},
      {"meter read-out, Esc in Processing", "MnModbusTCP", End::Esc},
  };
  const QByteArray causes = QByteArray::fromHex("0120") + QByteArray(20, '\x01');
  for (const Way &way : ways) {
    SCOPED_TRACE(way.name);
    const bool meter = QLatin1String(way.item) == QLatin1String("MnModbusTCP");
    bool waited = false;
    QStringList opened;
    int pings = 0;
    auto whileWaiting = [&](const std::function<void()> &answer) {
      waited = true;
      ExpectFunctionLock("waiting");
      for (const char *item : {"MSmazatStanici", "MPridejStanici", "MChybovostOdKam"})
        EXPECT_FALSE(Action(item)->isEnabled()) << item;
      pings = Requests(0x81, 0x02);
      opened = ModalsDuring([&] {
        QTest::mouseClick(Control("butPing"), Qt::LeftButton);
        Action("hFce31")->trigger();
        ActivateMain();
        QTest::keyClick(main, Qt::Key_Return);
      });
      EXPECT_EQ(Requests(0x81, 0x02), pings) << "Ping went out under the wait";
      QWidget *window = meter ? core::CurrentWaitWindow() : static_cast<QWidget *>(diag::fPricWD);
      ASSERT_NE(window, nullptr);
      switch (way.end) {
        case End::Answer:
          answer();
          break;
        case End::TimeOut:
          break;
        case End::Esc:
          // Where the user presses it: in the window that waits.
          window->activateWindow();
          ASSERT_TRUE(QTest::qWaitForWindowActive(window));
          QTest::keyClick(window, Qt::Key_Escape);
          break;
        case End::CloseBox:
          window->close();
          break;
        case End::Stop:
          QTest::mouseClick(Control("IkonaStartStop"), Qt::LeftButton);
          break;
      }
    };
    if (meter) {
      sim.setDataPacketHandler([&](const QByteArray &) -> std::optional<QByteArray> {
        if (!waited) QTimer::singleShot(0, &sim, [&] { whileWaiting({}); });
        return std::nullopt;
      });
    } else {
      sim.setHandler(1, 0x20, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
        if (!waited)
          QTimer::singleShot(0, &sim, [&, r] {
            whileWaiting([&] { sim.sendRaw(testsupport::SimTransport::Udp, sim.buildReply(r, causes)); });
          });
        return std::nullopt;
      });
    }
    Action(way.item)->trigger();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
    if (way.end == End::Answer) {
      ASSERT_TRUE(diag::fPricWD);
      EXPECT_NE(diag::fPricWD->Lines().value(0), S("Comm. error.")) << "the answer was taken";
    }
    ExpectFree(before, "the wait over");
    if (diag::fPricWD) diag::fPricWD->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sim.setDataPacketHandler({});
  }
}

// The GPRS state window polls its station: only each poll's wait holds
// the main window. Between polls everything is free and the item brings
// the window up again; its close box during a poll or between polls ends
// the polling and gives everything back.
TEST_F(LockOverlaps, TheGprsStateWindowHoldsOnlyDuringItsPolls) {
  Start();
  emit main->findChild<QComboBox *>(S("cTypSite"))->activated(1);  // a GPRS network offers it
  const TMainState before = State();
  auto window = [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<diag::TfStavPrip *>(w)) return static_cast<diag::TfStavPrip *>(w);
    return static_cast<diag::TfStavPrip *>(nullptr);
  };
  // A long pause between the polls: the user acts in it.
  const QString pause = core::Settings.ParObec.ProdlevaZprav.str();
  core::Settings.ParObec.ProdlevaZprav = S("60000");
  for (const bool duringPoll : {true, false}) {
    SCOPED_TRACE(duringPoll ? "closed during a poll" : "closed between polls");
    int polls = 0;
    bool freeBetween = false, broughtUp = false;
    sim.setHandler(0x81, 0x04, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      ++polls;
      ExpectFunctionLock("polling");
      if (duringPoll) {
        QTimer::singleShot(0, &sim, [&] { window()->close(); });
        return std::nullopt;
      }
      return sim.statisticsReply(r.frame.data.size() > 2 ? quint8(r.frame.data[2]) : 0);
    });
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (duringPoll || polls != 1 || core::FunctionRunning || !window() || !window()->isVisible()) return;
      user.stop();
      ExpectFree(before, "between polls");
      freeBetween = true;
      window()->showMinimized();
      Action("MStavPripojGPRS")->trigger();
      broughtUp = window() && window()->isVisible() && !window()->isMinimized();
      window()->close();
    });
    user.start(5);
    Action("MStavPripojGPRS")->trigger();
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(freeBetween, !duringPoll);
    EXPECT_EQ(broughtUp, !duringPoll);
    ExpectFree(before, "window closed");
  }
  core::Settings.ParObec.ProdlevaZprav = pause;
}

}  // namespace
