// Every window that waits for a station inside its own buttons lets the
// user out at once. The windows are opened as the user opens them, from
// the toolbar and the menus of the program's main window, on a simulated
// network of three: A on the link (IA 11), B and C behind it over the radio
// (IA 77 and 99). The station keeps the window's request unanswered; the
// user leaves by Quit, Esc, the close box or the window's Stop while it
// waits. The main window must come back at once, long before any of those
// waits could end by its own time-out, with no wait window left, and
// nothing more may be sent or shown for the run left behind. A ping run after it
// marks where "after" ends: whatever the program still sent for the left
// run reaches the station before it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "app/targetsfixture.h"
#include "core/conversions.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/ui/mainwindowlock.h"
#include "core/ui/waitwindows.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "maintenance/centralregistry.h"
#include "maintenance/mariadbserver.h"
#include "maintenance/mysqlclient.h"
#include "network/networkfixture.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "params/moduletable.h"
#include "support/simconfig.h"
#include "support/stationsim.h"
#include "support/testutil.h"

namespace {

using namespace apptest;

// A window that waits: how the user opens it, the request it waits for and
// the buttons that matter. With Repeat the first answer comes and the
// repeat is left unanswered; without it the first request is.
struct TWaitingWindow {
  const char *name;
  std::function<void(class WaitsLeft &)> open;
  const char *window;  // class, or object name
  quint8 cls, code;    // the request left unanswered
  const char *repeat;  // the button that asks again; null: the first request waits
  const char *quit;
  quint16 station = IaB;
  // Answers the station gives besides the defaults, set before the run.
  std::function<void(WaitsLeft &)> answers = {};
  // The window sends nothing until the user starts it: the first request
  // is the one of the repeat button, and it waits.
  bool firstByRepeat = false;
  // The one request the way out itself sends, without waiting for its
  // answer (hex of its first bytes); null: none.
  const char *farewell = nullptr;
  // The repeat button reads Stop while the run waits: a way out too, the
  // window staying open.
  bool stops = false;
};

class WaitsLeft : public apptest::StartSequence {
 public:
  using apptest::StartSequence::Action;
  void SetUp() override {
    StartSequence::SetUp();
    ASSERT_NO_FATAL_FAILURE(Start());
  }
  void TearDown() override {
    main = nullptr;
    registry.reset();  // while the client library is still loaded
    StartSequence::TearDown();
  }
  void Start() {
    ServicedStation(a, cfgA);
    a.config.NA = Na;
    RemoteStation(b, cfgB, IaB, SnB);
    RemoteStation(c, cfgC, IaC, SnC);
    for (StationSim *s : {&a, &b, &c}) Answers(*s);
    a.setStationBehind(&b);
    a.addStationBehind(&c);
    ASSERT_TRUE(a.startUdp(0, QHostAddress(S("127.0.0.2"))));
    const QString net = dir.filePath(S("Three.DBR"));
    ASSERT_TRUE(WriteNetworkOfThree(net, qint32(a.config.SN)));
    // The reply time-outs as a fresh install has them, but for the one of
    // stations the program knows no module of: a wait left running would
    // hold the main window for 8 s (station type 24) or 20 s.
    testsupport::WriteFile(
        dir.filePath(S("Tavrim.ini")),
        S("AdresarKONFIG=%1\nTimeOutUDP= 1000\nTimeOutInst=20000\nAktuDBF=%2\nAutodetSit=0\n")
            .arg(qxtest::SourcePath("/data/config"), net)
            .toUtf8());
    main = ShowMainWindow();
    ASSERT_NE(main, nullptr);
    ChooseUdp("127.0.0.2", a.udpPort());
    ASSERT_TRUE(WaitUntil([] { return LinkHasStation(); }, testsupport::kLinkUpMs));
    // A combined network, which offers every command.
    emit main->findChild<QComboBox *>(S("cTypSite"))->activated(3);
    ASSERT_EQ(core::Settings.ParObec.TimeOutPrijem.str(), S("20000"));
    const int type = params::FindModuleEntry(24);
    ASSERT_GE(type, 1);
    shortestTimeoutMs = std::min({core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str()),
                                  core::TextToInt(core::Settings.ParObec.TimeOutInst.str()),
                                  params::ModuleTable[size_t(type - 1)].Timeout});
    ASSERT_GE(shortestTimeoutMs, 8000);
  }
  static void Answers(StationSim &s) {
    s.setAnswer(1, 0x20, QByteArray::fromHex("0120") + QByteArray(20, '\x01'));  // watchdog causes
    s.setAnswer(1, 0x2E, QByteArray::fromHex("012e") + QByteArray(24, '\x10'));  // radio module
    s.setAnswer(1, 0x1C, QByteArray::fromHex("011c00000000"));                   // Telod slave table
    s.setAnswer(1, 0x1F, QByteArray::fromHex("011f") + "Serving\r\n");           // AT command
    s.setAnswer(1, 0x36, QByteArray::fromHex("01360000000000"));                 // complete relay table
  }
  // The station's answers as Start set them.
  void Restore(quint16 ia) {
    StationSim &s = Station(ia);
    s.clearAnswers();
    s.setFrameHook({});
    quiet = false;
    if (ia == IaA) {
      ServicedStation(a, cfgA);
      a.config.NA = Na;
    } else {
      (ia == IaB ? cfgB : cfgC).attach(s);
    }
    Answers(s);
  }
  StationSim &Station(quint16 ia) { return ia == IaA ? a : ia == IaB ? b : c; }
  // The user picks the station of this IA in the station list.
  void Choose(quint16 ia) {
    const int row = ia == IaA ? 0 : ia == IaB ? 1 : 2;
    auto *list = main->findChild<QComboBox *>(S("ZaklPopis"));
    list->setCurrentIndex(row);
    emit list->activated(row);
    ASSERT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), row + 1);
  }
  // The program's requests from the index on, without the link's own.
  QList<SimRequest> Requests(int from) const { return ProgramRequests(a.requests, from); }
  int Count(int from, quint8 cls, quint8 code) const {
    int n = 0;
    for (const SimRequest &r : Requests(from)) n += r.cls() == cls && r.code() == code;
    return n;
  }
  bool Sent(int from, quint8 cls, quint8 code, int n = 1) const {
    return WaitUntil([=, this] { return Count(from, cls, code) >= n; });
  }
  // The main window is the user's again: nothing holds its functions or
  // controls, and no wait window is up.
  bool MainWindowBack() const {
    if (core::FunctionRunning || core::LocksOn(main->findChild<QWidget *>(S("butStat"))) != 0) return false;
    const core::TfWait *wait = core::CurrentWaitWindow();
    return !(wait && wait->isVisible());
  }
  // Runs Act; the first visible top-level window named Window gets Script
  // once, from the event loop, while whatever Act started runs.
  bool During(const std::function<void()> &act, const char *window,
              const std::function<void(QWidget *)> &script) {
    bool ran = false, busy = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (ran || busy) return;
      for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (QLatin1String(w->metaObject()->className()) != QLatin1String(window) &&
            w->objectName() != QLatin1String(window))
          continue;
        busy = true;
        script(w);
        ran = true;
        busy = false;
        return;
      }
    });
    watch.start(10);
    act();
    return WaitUntil([&] { return ran && !busy; }, 60000);
  }
  // The toolbar's ping, answered and closed: whatever the program still
  // sent for a run left behind reaches the station before it.
  void PingFromToolbar() {
    const int before = int(a.requests.size());
    ASSERT_TRUE(
        During([this] { QTest::mouseClick(main->findChild<QWidget *>(S("butPing")), Qt::LeftButton); },
               "diag::TfPing",
               [&](QWidget *ping) {
                 ASSERT_TRUE(Sent(before, 0x81, 0x02));
                 QTest::mouseClick(ping->findChild<QPushButton *>(S("Button2")), Qt::LeftButton);
               }));
    ASSERT_TRUE(WaitUntil([this] { return MainWindowBack(); }, 30000));
  }

  struct TResult {
    qint64 backMs = -1, stoppedMs = -1;
    QList<SimRequest> after;
    QStringList boxes;
    int farewells = 0;
  };
  // Opens the window, leaves it while its request waits, then pings the
  // station: what came between the way out and the ping.
  TResult Run(const TWaitingWindow &w, TWayOut how) {
    TResult result;
    [&] {
      ASSERT_NO_FATAL_FAILURE(Choose(w.station));
      StationSim &s = Station(w.station);
      const int from = int(a.requests.size());
      if (w.answers) w.answers(*this);
      auto silence = [this, &s, &w] {
        quiet = true;
        s.setHandler(w.cls, w.code,
                     [](const SimRequest &) -> std::optional<QByteArray> { return std::nullopt; });
      };
      if (!w.repeat) silence();
      int mark = 0;
      qsizetype boxes = 0;
      QElapsedTimer left;
      QPointer<QWidget> window;
      int repeats = -1;  // the requests before the repeat, once clicked
      bool done = false, busy = false;
      // The user leaves once the request that waits has reached the
      // station: from the event loop of whatever wait runs then.
      auto leave = [&] {
        if (!window) return;
        mark = int(a.requests.size());
        boxes = dialogs.messages.size();
        left.start();
        done = true;
        Leave(window, how, how == TWayOut::Stop ? w.repeat : w.quit);
      };
      QTimer leaver;
      QObject::connect(&leaver, &QTimer::timeout, [&] {
        if (left.isValid() || repeats < 0) return;
        if (Count(from, w.cls, w.code) > repeats) leave();
      });
      // What the user does, step by step as the window gets there; nothing
      // here waits, so the waits of the program under it go on.
      QTimer user;
      QObject::connect(&user, &QTimer::timeout, [&] {
        // Once clicked, Repeat runs on by itself (in the click or on the
        // window's timer) until the way out.
        if (done || busy || repeats >= 0) return;
        if (!window) {
          for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible() && (QLatin1String(t->metaObject()->className()) == QLatin1String(w.window) ||
                                   t->objectName() == QLatin1String(w.window)))
              window = t;
          if (!window) return;
        }
        if (!w.firstByRepeat && Count(from, w.cls, w.code) < 1) return;
        if (!w.repeat) {
          leave();
          return;
        }
        auto *again = window->findChild<QPushButton *>(QString::fromLatin1(w.repeat));
        // The window is the user's once its first answer is in.
        if (!again || !again->isVisible() || !again->isEnabled() ||
            (window->isModal() && QApplication::activeModalWidget() != window))
          return;
        busy = true;
        silence();
        repeats = Count(from, w.cls, w.code);
        leaver.start(5);
        // The click runs the repeat and its wait; the way out comes inside it.
        QTest::mouseClick(again, Qt::LeftButton);
        busy = false;
      });
      user.start(5);
      // After Stop the window stays: the user quits it once the stopped
      // run has ended, that is once its button is the user's again.
      QTimer quitter;
      QObject::connect(&quitter, &QTimer::timeout, [&] {
        if (how != TWayOut::Stop || !done || busy || result.stoppedMs >= 0 || !window) return;
        auto *b = window->findChild<QPushButton *>(QString::fromLatin1(w.repeat));
        if (!b || !b->isEnabled() || b->text().contains(u"top")) return;
        result.stoppedMs = left.elapsed();
        Leave(window, TWayOut::Quit, w.quit);
      });
      quitter.start(5);
      w.open(*this);
      ASSERT_TRUE(WaitUntil([&] { return done && !busy; }, 60000))
          << w.window << (window ? " came, its request was not sent" : " did not come");
      ASSERT_TRUE(WaitUntil([this] { return MainWindowBack(); }, 30000));
      result.backMs = left.elapsed();
      for (qsizetype i = boxes; i < dialogs.messages.size(); ++i) result.boxes << dialogs.messages[i].text;
      // The station answers again; the ping of the toolbar marks the end,
      // on the one station picked on the map.
      Restore(w.station);
      if (core::CountSelectedStations() > 1) {
        QLabel *icon = main->StationIcon(w.station == IaA ? 1 : w.station == IaB ? 2 : 3);
        QTest::mouseClick(icon, Qt::LeftButton, Qt::NoModifier, icon->rect().center());
      }
      ASSERT_NO_FATAL_FAILURE(PingFromToolbar());
      const QByteArray farewell = QByteArray::fromHex(w.farewell ? w.farewell : "");
      for (const SimRequest &r : Requests(mark)) {
        if (r.cls() == 0x81 && r.code() == 0x02) break;
        if (!farewell.isEmpty() && r.frame.data.startsWith(farewell))
          ++result.farewells;
        else
          result.after << r;
      }
    }();
    return result;
  }

  StationSim a, b, c;
  testsupport::SimConfig cfgA, cfgB, cfgC;
  std::unique_ptr<centraltest::RegistryLock> registry;  // the SIM register's tables, while used
  bool quiet = false;                                   // the request that waits is left unanswered
  network::TKestun *main = nullptr;
  // The shortest reply time-out any of the waits may run to.
  qint64 shortestTimeoutMs = 0;
};

std::function<void(WaitsLeft &)> Button(const char *name) {
  return [name](WaitsLeft &t) {
    QTest::mouseClick(t.main->findChild<QWidget *>(QString::fromLatin1(name)), Qt::LeftButton);
  };
}
std::function<void(WaitsLeft &)> Item(const char *name) {
  return [name](WaitsLeft &t) {
    QAction *a = t.Action(name);
    ASSERT_TRUE(a && a->isEnabled() && a->isVisible()) << name;
    a->trigger();
  };
}

// The station's CIO module answers its reads (class 4) and writes (class 5)
// until the request that waits is sent.
void CioModule(WaitsLeft &t) {
  t.a.setFrameHook([&t](const SimRequest &r, QByteArray &send) {
    if (r.frame.kind() != testsupport::simcodec::GeneratedKind || (r.cls() != 0x04 && r.cls() != 0x05))
      return false;
    if (!t.quiet) send = t.a.buildReply(r, char(r.cls()) + QByteArray::fromHex("048312340082020003330262"));
    return true;
  });
}
std::function<void(WaitsLeft &)> Function(int id) {
  return [id](WaitsLeft &t) {
    QAction *a = t.Action(QStringLiteral("hFce%1").arg(id * 10 + 1).toLatin1().constData());
    ASSERT_NE(a, nullptr);
    a->trigger();
  };
}

// B and C picked on the map (C with Ctrl), then the ping: the cyclic ping
// of the two.
void CyclicPingOfTwo(WaitsLeft &t) {
  for (int row : {2, 3}) {
    QLabel *icon = t.main->StationIcon(row);
    ASSERT_NE(icon, nullptr);
    QTest::mouseClick(icon, Qt::LeftButton, row == 2 ? Qt::NoModifier : Qt::ControlModifier,
                      icon->rect().center());
  }
  ASSERT_EQ(core::CountSelectedStations(), 2);
  Button("butPing")(t);
}

// The SIM register as the line-up window reads it when it opens, on the
// test server, held for the test; the window's form filled from the
// settings.
void SimRegister(WaitsLeft &t) {
  if (!t.registry) {
    ASSERT_TRUE(maintenance::LoadMySqlLibrary());
    const testsupport::MariaDbServer *server = testsupport::TestMariaDb();
    ASSERT_NE(server, nullptr);
    t.registry = std::make_unique<centraltest::RegistryLock>(*server);
    ASSERT_TRUE(t.registry->Held());
    maintenance::TMyDB db;
    ASSERT_TRUE(centraltest::Connect(db, *server));
    for (const char *q :
         {"DROP TABLE IF EXISTS USER_TAB", "DROP TABLE IF EXISTS APN_STATE",
          "CREATE TABLE USER_TAB (ID_USER INT, NOTES VARCHAR(100))",
          "CREATE TABLE APN_STATE (ID INT, APN VARCHAR(40))", "INSERT INTO USER_TAB VALUES (5,'Alpha')",
          "INSERT INTO APN_STATE VALUES (3,'internet')"})
      ASSERT_TRUE(db.ExecQuery(QByteArray(q))) << q << " " << db.GetErrorText().toStdString();
    auto &s = core::Settings.ParZaradSim;
    s.kJmenoHostname = server->host + u':' + QString::number(server->port);
    s.kUzivJmeno = server->user;
    s.kHeslo = server->password;
    s.kJmenoSQLDatabaze = server->db;
  }
  auto &s = core::Settings.ParZaradSim;
  s.kJmenoIpAdresa = S("10.1.2.3");
  s.kJmenoTelCis = S("420601");
  s.kJmenoTimeOut = S("720");
  s.kJmenoDataLimit = S("100");
  s.kJmenoPocUcObdobi = S("1");
  s.kJmenoStavSim = S("1");
  s.kJmenoUzivatel = S("0");
  s.kJmenoAPN = S("internet");
}

// The windows that wait inside their own buttons, as the user opens them.
const TWaitingWindow WaitingWindows[] = {
    {"RFStatistics", Button("butStat"), "diag::TfStat", 0x81, 0x04, "tlacOpak", "Button2"},
    {"ExtendedRFStatistics", Button("butRozsStat"), "diag::TfStat", 0x81, 0x04, "tlacOpak", "Button2"},
    {"PortStatistics", Button("butStatPort"), "diag::TfStPort", 0x01, 0x13, "tlacOpak", "Button2"},
    {"RadioModuleDiagnostic", Item("MDiagModul"), "diag::TfDiagModul", 0x01, 0x2E, "butOpakovat", "Button2"},
    {"TelodSlaveTable", Item("MTelodSlave"), "fRadSlave", 0x01, 0x1C, "butOpakovat", "butKonec"},
    {"GprsSignalRepeat", Item("MMereniAT"), "diag::TfATMer", 0x01, 0x1F, "butOpakovat", "butKonec"},
    {"GprsSignalFirstRead", Item("MMereniAT"), "diag::TfATMer", 0x01, 0x05, nullptr, "butKonec"},
    {"WatchdogCauses", Item("MPricinyWD"), "diag::TfPricWD", 0x01, 0x20, nullptr, "Button1"},
    {"GprsState", Item("MStavPripojGPRS"), "diag::TfStavPrip", 0x81, 0x04, nullptr, "Button1", IaA},
    {"Journal", Item("MZurnal"), "diag::TfZurnal", 0x01, 0x27, nullptr, "butKonec"},
    {"CompleteRelayTable", Item("MKompletARET"), "routing::TfKompletARET", 0x01, 0x36, nullptr, "Button4"},
    // The station on the link calibrates; Start sends the first request.
    {"CioCalibration",
     Item("MKalibCio"),
     "diag::TfKalibCio",
     0x01,
     0x0F,
     "Button1",
     "Button2",
     IaA,
     {},
     true},
    // The CIO module's single-shot read and write (class 4 and 5, the
    // write's second byte the mask's high byte).
    {"CioRead", Function(15), "diag::TfCio", 0x04, 0x00, "butCteni", "butKonec", IaA, CioModule},
    {"CioWrite", Function(15), "diag::TfCio", 0x05, 0x04, "butZapis", "butKonec", IaA, CioModule, true},
    // Start sends the first ping, to B, on the window's own timer.
    {"CyclicPing", CyclicPingOfTwo, "diag::TfCyklPing", 0x81, 0x02, "butStart", "Button2", IaB, {}, true},
    // The GSM module of the station on the link: "On" sends the start; the
    // way out tells the module to stop and waits for nothing.
    {"GsmMeasurementStart",
     Item("MMereniGSM"),
     "diag::TfGsmMer",
     0x01,
     0x23,
     "butZap",
     "butKonec",
     IaA,
     {},
     true,
     "012303"},
    // The SIM line-up (central database): Continue reads the configuration
    // of the station on the link; its Stop ends the run, the window stays.
    {"SimLineUp", Item("MZaradSIM"), "fZaradSIM", 0x01, 0x05, "butStart", "butKonec", IaA, SimRegister, true,
     nullptr, true},
};

class EveryWayOut : public WaitsLeft, public ::testing::WithParamInterface<TWaitingWindow> {};

// Quit, Esc and the close box, each while the window's request waits, and
// the window's own Stop where it has one: the main window is back at once,
// nothing more is sent or shown. "At once" is
// told from a wait run to its end by the half of the shortest time-out: a
// busy machine delays the way out by a second or so, never by four.
TEST_P(EveryWayOut, GivesTheMainWindowBackAtOnce) {
  const TWaitingWindow &w = GetParam();
  for (TWayOut how : {TWayOut::Quit, TWayOut::Esc, TWayOut::CloseBox, TWayOut::Stop}) {
    if (how == TWayOut::Stop && !w.stops) continue;
    SCOPED_TRACE(std::string(w.name) + ", " + WayOutName(how));
    const TResult r = Run(w, how);
    if (HasFatalFailure()) return;
    std::printf("%-22s %-9s back after %5lld ms, requests after %lld, boxes after %lld%s%s\n", w.name,
                WayOutName(how), static_cast<long long>(r.backMs), static_cast<long long>(r.after.size()),
                static_cast<long long>(r.boxes.size()), r.boxes.isEmpty() ? "" : ": ",
                r.boxes.join(S(" | ")).toLocal8Bit().constData());
    EXPECT_LT(r.backMs, shortestTimeoutMs / 2);
    if (how == TWayOut::Stop)
      EXPECT_TRUE(r.stoppedMs >= 0 && r.stoppedMs < shortestTimeoutMs / 2) << "stopped after " << r.stoppedMs;
    EXPECT_TRUE(r.after.isEmpty()) << RequestTexts(r.after).toStdString();
    EXPECT_TRUE(r.boxes.isEmpty()) << r.boxes.join(S(" | ")).toStdString();
    EXPECT_EQ(r.farewells, w.farewell ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWayOut, ::testing::ValuesIn(WaitingWindows),
                         [](const ::testing::TestParamInfo<TWaitingWindow> &i) {
                           return std::string(i.param.name);
                         });

// "Monitoring" of B: the monitoring mode request waits before the window
// opens, with the main window's Esc and Stop as the ways out. The run ends
// there: no monitoring window, no message about the mode, nothing sent
// after.
TEST_F(WaitsLeft, MonitoringModeRequest) {
  for (const char *how : {"Stop", "Esc"}) {
    SCOPED_TRACE(how);
    ASSERT_NO_FATAL_FAILURE(Choose(IaB));
    const int from = int(a.requests.size());
    // The station hears nothing of the mode request: no acknowledgement,
    // no answer.
    b.setFrameHook([](const SimRequest &r, QByteArray &) {
      return r.cls() == 1 && r.code() == 0x09 && r.frame.data.size() > 2 && r.frame.data[2] != 0;
    });
    int mark = -1;
    qsizetype boxes = 0;
    QElapsedTimer left;
    bool monitoringCame = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == S("fMon")) {
          monitoringCame = true;
          QTest::mouseClick(w->findChild<QPushButton *>(S("bQuit")), Qt::LeftButton);
          return;
        }
      if (mark >= 0) return;
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == S("fMonOt")) {
          QTest::mouseClick(w->findChild<QPushButton *>(S("bYes")), Qt::LeftButton);
          return;
        }
      if (Count(from, 1, 0x09) < 1) return;
      // The user's key goes to the main window, active once the question
      // has gone.
      if (QLatin1String(how) == QLatin1String("Esc") && QApplication::activeWindow() != main) {
        main->activateWindow();
        return;
      }
      mark = int(a.requests.size());
      boxes = dialogs.messages.size();
      left.start();
      if (QLatin1String(how) == QLatin1String("Esc"))
        QTest::keyClick(main->focusWidget() ? main->focusWidget() : main, Qt::Key_Escape);
      else
        QTest::mouseClick(main->findChild<QWidget *>(S("IkonaStartStop")), Qt::LeftButton);
    });
    user.start(5);
    Function(13)(*this);
    user.stop();
    ASSERT_GE(mark, 0) << "the mode request was not sent: " << RequestTexts(Requests(from)).toStdString();
    ASSERT_TRUE(WaitUntil([this] { return MainWindowBack() && main->ActiveFunction() == 0; }, 30000));
    EXPECT_LT(left.elapsed(), shortestTimeoutMs / 2);
    EXPECT_FALSE(monitoringCame) << "the monitoring window came";
    QStringList shown;
    for (qsizetype i = boxes; i < dialogs.messages.size(); ++i) shown << dialogs.messages[i].text;
    EXPECT_EQ(shown.join(S(" | ")).toStdString(), "");
    Restore(IaB);
    ASSERT_NO_FATAL_FAILURE(PingFromToolbar());
    QList<SimRequest> after;
    for (const SimRequest &r : Requests(mark)) {
      if (r.cls() == 0x81 && r.code() == 0x02) break;
      after << r;
    }
    EXPECT_EQ(RequestTexts(after).toStdString(), "");
  }
}

}  // namespace
