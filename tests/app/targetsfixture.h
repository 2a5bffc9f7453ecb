#pragma once
// The simulated network of three stations the station commands are run on
// through the main window: A on the link (IA 11), B and C behind it over
// the radio (IA 77 and 99), and what a user does to run a command there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/startfixture.h"
#include "core/derivedfiles.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/waits.h"
#include "link/connection.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "network/networkfixture.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/stationlayer.h"
#include "params/seznamparametru.h"
#include "support/simbsl.h"
#include "support/simconfig.h"
#include "support/simloader.h"
#include "support/stationsim.h"
#include "support/testutil.h"

namespace apptest {

using testsupport::S;
using testsupport::SimRequest;
using testsupport::StationSim;
using testsupport::WaitUntil;

// A network of one-byte IAs, whose stations announce themselves in the
// extended addressing the link answers.
constexpr quint16 Na = 0x8001;
constexpr quint16 IaA = 11, IaB = 77, IaC = 99;
constexpr quint32 SnB = 70001, SnC = 70002;

// A station's automatic relay table (01 07): n entries, the header byte,
// then the vias, the states and the levels of IA 1..n. The station's own
// entry has state and level 0; a neighbour is reached directly (via
// itself, state 1, level 80); any other IA has no entry (state 255).
inline QByteArray AretAnswer(quint16 own, const QList<quint16> &neighbours) {
  int n = own;
  for (quint16 x : neighbours) n = qMax<int>(n, x);
  QByteArray via(n, '\0'), state(n, char(0xFF)), level(n, '\0');
  via[own - 1] = char(own), state[own - 1] = 0;
  for (quint16 x : neighbours) via[x - 1] = char(x), state[x - 1] = 1, level[x - 1] = 80;
  return QByteArray::fromHex("01070000") + char(n) + '\0' + via + state + level;
}

// A station behind A: module 24 with two ports.
inline void RemoteStation(StationSim &s, testsupport::SimConfig &cfg, quint16 ia, quint32 sn) {
  s.config.SN = sn;
  s.config.NA = Na;
  s.config.IA = ia;
  s.config.ModuleId = 24;
  s.config.PortStats.Ports = 2;
  cfg.basic = QByteArray(60, '\0');
  cfg.basic[8] = char(sn >> 16);
  cfg.basic[9] = char(sn >> 8);
  cfg.basic[10] = char(sn);
  cfg.basic[47] = 24;
  cfg.attach(s);
}

// The network file of the three: A (serial number SnA) only when WithA,
// then B and C.
inline bool WriteNetworkOfThree(const QString &path, qint32 snA, bool withA = true) {
  QList<testnet::Station> stations;
  if (withA)
    stations << testnet::Station{S("A"),        S("Alpha"),    snA, {{Na, IaA, 0}},
                                 S("16.00.00"), S("49.00.00"), {},  24};
  stations << testnet::Station{S("B"),        S("Beta"),     qint32(SnB), {{Na, IaB, 0}},
                               S("16.10.00"), S("49.05.00"), {},          24}
           << testnet::Station{S("C"),        S("Gamma"),    qint32(SnC), {{Na, IaC, 0}},
                               S("16.20.00"), S("49.10.00"), {},          24};
  return testnet::WriteNetwork(path, stations);
}

// The program's requests in All from the index on, without the link's own
// (identification, address query, keep-alive, its answers).
inline QList<SimRequest> ProgramRequests(const QList<SimRequest> &all, int from) {
  QList<SimRequest> out;
  for (const SimRequest &r : all.mid(from)) {
    if (r.frame.data.isEmpty() || r.frame.data == QByteArray(1, '\0') ||
        (r.frame.header & testsupport::simcodec::Response))
      continue;
    if (r.cls() == 1 && (r.code() == 0x19 || r.code() == 0x0D || r.code() == 0x0C)) continue;
    out << r;
  }
  return out;
}
// The requests as their first bytes and addresses, for a failure's text.
inline QString RequestTexts(const QList<SimRequest> &requests) {
  QStringList t;
  for (const SimRequest &r : requests)
    t << QString::fromLatin1(r.frame.data.left(3).toHex()) + S("->") + QString::number(r.frame.address.dest);
  return t.join(u' ');
}

// The ways a user leaves a window that runs: its Quit button, Esc, its
// close box, the main window's Stop, or the window's own Stop.
enum class TWayOut { Quit, Esc, CloseBox, MainStop, Stop, Enter };
inline const char *WayOutName(TWayOut w) {
  return w == TWayOut::Quit       ? "Quit"
         : w == TWayOut::Esc      ? "Esc"
         : w == TWayOut::CloseBox ? "close box"
         : w == TWayOut::Stop     ? "Stop"
         : w == TWayOut::Enter    ? "Enter"
                                  : "main window's Stop";
}
// The user leaves W: Quit is its button of that name (with Stop, the name of
// its Stop button); MainStop is the main window's.
inline void Leave(QWidget *w, TWayOut how, const char *quit, QWidget *main = nullptr) {
  switch (how) {
    case TWayOut::MainStop: {
      QWidget *stop = main ? main->findChild<QWidget *>(S("IkonaStartStop")) : nullptr;
      ASSERT_NE(stop, nullptr) << "the main window's Stop";
      QTest::mouseClick(stop, Qt::LeftButton);
      break;
    }
    case TWayOut::Quit:
    case TWayOut::Stop: {
      auto *b = w->findChild<QPushButton *>(QString::fromLatin1(quit));
      ASSERT_NE(b, nullptr) << quit;
      QTest::mouseClick(b, Qt::LeftButton);
      break;
    }
    case TWayOut::Esc:
      QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
      break;
    case TWayOut::Enter:
      QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Return);
      break;
    case TWayOut::CloseBox:
      w->close();
      break;
  }
}

// What the user does in a window that a command opens: its class name and
// the steps, after which the window is closed if it is still open.
struct TWindowScript {
  const char *cls;
  std::function<void(QWidget *)> does = {};
  // A window that stays open after its command returned: its script runs
  // then, not beneath the command's own waits.
  bool afterCommand = false;
};

class Targets : public apptest::StartSequence {
 public:
  using apptest::StartSequence::Action;
  using apptest::StartSequence::dialogs;
  using apptest::StartSequence::dir;
  // The three stations and their network, with A on the link, in a
  // combined network, which offers every command. Without A in the
  // database, the modem on the link is a station of no record.
  void Start(int networkType = 3, bool aInDb = true) {
    ServicedStation(a, cfgA);
    a.config.NA = Na;
    // Firmware of 2010-05-01: the automatic relay tables of today's format.
    a.config.FwVersion = 0x2010, a.config.FwBuild = 0x05, a.config.FwFlags = 0x01;
    RemoteStation(b, cfgB, IaB, SnB);
    RemoteStation(c, cfgC, IaC, SnC);
    for (StationSim *s : {&a, &b, &c}) Answers(*s);
    cfgA.attachWrites(a);
    // B and A hear each other; C is out of their range.
    a.setAnswer(1, 0x07, AretAnswer(IaA, {IaB}));
    b.setAnswer(1, 0x07, AretAnswer(IaB, {IaA}));
    c.setAnswer(1, 0x07, AretAnswer(IaC, {}));
    a.setStationBehind(&b);
    a.addStationBehind(&c);
    ASSERT_TRUE(a.startUdp(0, QHostAddress(S("127.0.0.2"))));
    const QString net = dir.filePath(S("Three.DBR"));
    ASSERT_TRUE(WriteNetworkOfThree(net, qint32(a.config.SN), aInDb));
    rows_ = aInDb ? QList<quint16>{IaA, IaB, IaC} : QList<quint16>{IaB, IaC, IaA};
    // The configuration folder with the loader definitions, the firmware
    // they name, the folder of the relay table downloads and the statistics
    // folder: the test's own, not the program folder's, which the test
    // processes that run beside it share.
    const QString konfig = dir.filePath(S("KONFIG")), firmware = dir.filePath(S("BIN"));
    for (const QString &folder : {konfig, firmware, dir.filePath(S("ARET")), dir.filePath(S("STA"))})
      ASSERT_TRUE(QDir().mkpath(folder));
    const QDir shipped(qxtest::SourcePath("/data/config"));
    for (const QString &f : shipped.entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(shipped.filePath(f), konfig + u'/' + f));
    if (prepare) ASSERT_NO_FATAL_FAILURE(prepare(konfig, net));
    // A program started anew: no description file of an earlier test's folder.
    params::ParamFiles.clear();
    testsupport::WriteFile(konfig + S("/DefFile.LDR"),
                           "21 M21.BIN 8000 40000 L21.BIN 1000 8000 TYPE21 CONFIRM=N MINTIMEOUT=3000\n");
    for (int i = 0; i < 700; ++i) firmwareImage.append(char(i));
    testsupport::WriteFile(firmware + S("/M21.BIN"), firmwareImage);
    testsupport::WriteFile(firmware + S("/L21.BIN"), "loader");
    testsupport::WriteFile(dir.filePath(S("Tavrim.ini")),
                           S("AdresarKONFIG=%1\nAdresarLadovani=%2\nAdresarARET=%3\nTimeOutUDP= 1000\n"
                             "TimeOutPrijem=20000\nAktuDBF=%4\nAutodetSit=0\nAdresarSTA=%5\n")
                               .arg(konfig, firmware, dir.filePath(S("ARET")), net, dir.filePath(S("STA")))
                               .toUtf8());
    main = ShowMainWindow();
    ASSERT_NE(main, nullptr);
    ChooseUdp("127.0.0.2", a.udpPort());
    ASSERT_NO_FATAL_FAILURE(Connected());
    emit main->findChild<QComboBox *>(S("cTypSite"))->activated(networkType);
  }
  // The link has its station (again, after a function that restarts it).
  void Connected() {
    ASSERT_TRUE(WaitUntil([] { return LinkHasStation(); }, testsupport::kLinkUpMs))
        << qlink::StatusPanel3().toStdString();
  }
  // What every station answers besides its defaults.
  static void Answers(StationSim &s) {
    s.setAnswer(1, 0x0B, StationSim::StatusReply(1, 0x0B, 0));                   // RESET
    s.setAnswer(1, 0x20, QByteArray::fromHex("0120") + QByteArray(20, '\x01'));  // watchdog causes
    s.setAnswer(1, 0x2E, QByteArray::fromHex("012e") + QByteArray(24, '\x10'));  // radio module
    s.setAnswer(1, 0x1C, QByteArray::fromHex("011c00000000"));                   // Telod slave table
    s.setAnswer(1, 0x1F, QByteArray::fromHex("011f") + "Serving\r\n");           // AT command
    s.setAnswer(1, 0x25, QByteArray::fromHex("0125") + QByteArray(8, '\0'));     // neighbour table
    s.setAnswer(1, 0x1B, QByteArray::fromHex("011b000000000000"));               // bit error rate
    s.setAnswer(1, 0x0F, QByteArray::fromHex("010f0123"));                       // CIO calibration word
    s.setAnswer(1, 0x1A, StationSim::StatusReply(1, 0x1A, 0));                   // duplicate login
    s.setAnswer(1, 0x36, QByteArray::fromHex("01360000000000"));                 // complete relay table
    s.setAnswer(1, 0x23, QByteArray::fromHex("0123000000"));                     // GSM start refused
  }
  QComboBox *Stations() const { return main->findChild<QComboBox *>(S("ZaklPopis")); }
  int RowOf(quint16 ia) const { return int(rows_.indexOf(ia)); }
  // The user picks the station of this IA in the station list.
  void Choose(quint16 ia) {
    const int row = RowOf(ia);
    ASSERT_GE(row, 0) << ia;
    Stations()->setCurrentIndex(row);
    emit Stations()->activated(row);
    ASSERT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), row + 1);
  }
  // "SN addr." chosen in the addressing combo.
  void ChooseSerialAddressing() {
    auto *addressing = main->findChild<QComboBox *>(QStringLiteral("CDruhAdr"));
    ASSERT_NE(addressing, nullptr);
    addressing->setCurrentIndex(1);
    emit addressing->activated(1);
    ASSERT_EQ(core::Settings.DruhAdresovani, core::Uni);
  }
  // "RF stat" on the chosen station; Shown tells whether its statistics came.
  void ShowStatistics(bool &shown) {
    Drive([this] { QTest::mouseClick(Control("butStat"), Qt::LeftButton); },
          {{"diag::TfStat", [&shown](QWidget *w) {
              auto *pcTime = w->findChild<QLineEdit *>(QStringLiteral("ePCTime"));
              ASSERT_NE(pcTime, nullptr);
              shown = WaitUntil([pcTime] { return !pcTime->text().isEmpty(); }, 30000);
            }}});
    ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }));
  }
  // A click on the station's icon on the map, with Ctrl or not.
  void ClickIcon(quint16 ia, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QLabel *icon = main->StationIcon(RowOf(ia) + 1);
    ASSERT_NE(icon, nullptr) << ia;
    QTest::mouseClick(icon, Qt::LeftButton, keys, icon->rect().center());
  }
  // The station's popup on the map: a right click on its icon; the item
  // of this name is chosen in it.
  void PopupItem(quint16 ia, const char *item) {
    QLabel *icon = main->StationIcon(RowOf(ia) + 1);
    ASSERT_NE(icon, nullptr) << ia;
    const QPoint at = icon->rect().center();
    QTest::mouseClick(icon, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, icon->mapToGlobal(at));
    QApplication::sendEvent(icon, &menu);
    auto *popup = main->findChild<QMenu *>(S("MenuStanice"));
    ASSERT_TRUE(popup && popup->isVisible());
    QAction *action = main->findChild<QAction *>(QString::fromLatin1(item));
    ASSERT_NE(action, nullptr) << item;
    ASSERT_TRUE(action->isEnabled() && action->isVisible()) << item;
    popup->hide();
    action->trigger();
  }
  QWidget *Control(const char *name) const { return main->findChild<QWidget *>(QString::fromLatin1(name)); }
  static void Click(QWidget *w, const char *button) {
    auto *b = w->findChild<QPushButton *>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // The requests of the program since the command started, without the
  // link's own (identification, address query, keep-alive, its answers).
  QList<SimRequest> Requests() const { return ProgramRequests(a.requests, start_); }
  int Count(quint8 cls, quint8 code) const {
    int n = 0;
    for (const SimRequest &r : Requests()) n += r.cls() == cls && r.code() == code;
    return n;
  }
  bool Sent(quint8 cls, quint8 code, int n = 1) const {
    return WaitUntil([=, this] { return Count(cls, code) >= n; });
  }
  // A request Cls/Code to this address came.
  bool SentTo(quint8 cls, quint8 code, quint16 dest) const {
    return WaitUntil([=, this] {
      for (const SimRequest &r : Requests())
        if (r.cls() == cls && r.code() == code && r.frame.address.dest == dest) return true;
      return false;
    });
  }
  QString Addresses() const { return RequestTexts(Requests()); }
  // A ping of the station of this IA, as the user runs it from the toolbar:
  // its address is what the link holds afterwards.
  void PingOf(quint16 ia) {
    ASSERT_NO_FATAL_FAILURE(Connected());
    // Picked on the map: one station alone is selected then.
    ASSERT_NO_FATAL_FAILURE(ClickIcon(ia));
    ASSERT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), RowOf(ia) + 1);
    ASSERT_LE(core::CountSelectedStations(), 1);
    start_ = int(a.requests.size());
    const QStringList came = Drive([this] { QTest::mouseClick(Control("butPing"), Qt::LeftButton); },
                                   {{"diag::TfPing", [this](QWidget *w) {
                                       EXPECT_TRUE(Sent(0x81, 0x02));
                                       Click(w, "Button2");
                                     }}});
    ASSERT_EQ(came, QStringList{S("diag::TfPing")});
    ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
    ASSERT_EQ(qlink::State().TargetIa, ia) << "the ping left its station's address";
  }
  // Runs Act. A window of a scripted class that shows meanwhile (or that
  // Act leaves open) gets its script once and is closed after; any other
  // modal window is closed at once. The classes of the windows that came.
  QStringList Drive(const std::function<void()> &act, const QList<TWindowScript> &scripts) {
    QStringList came;
    QSet<QWidget *> done;
    bool busy = false;
    // A window is known by its class, or by its name when its class has no
    // meta-object of its own.
    auto named = [](QWidget *w, const char *cls) {
      return QLatin1String(w->metaObject()->className()) == QLatin1String(cls) ||
             w->objectName() == QLatin1String(cls);
    };
    auto scriptOf = [&scripts, named](QWidget *w) -> const TWindowScript * {
      for (const TWindowScript &s : scripts)
        if (named(w, s.cls)) return &s;
      return nullptr;
    };
    bool returned = false;
    auto pending = [&]() -> QWidget * {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !done.contains(w) && scriptOf(w) && (returned || !scriptOf(w)->afterCommand))
          return w;
      return nullptr;
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (busy) return;
      if (QWidget *w = pending()) {
        // A window without steps of its own is closed once it has asked its
        // station, as a user would. Until then it is left alone: a wait here
        // could run inside the window's own loop and hold back the request
        // it waits for.
        if (!scriptOf(w)->does && Requests().isEmpty()) return;
        done.insert(w);
        came << QString::fromLatin1(scriptOf(w)->cls);
        busy = true;
        QPointer<QWidget> window(w);
        if (scriptOf(w)->does) scriptOf(w)->does(w);
        if (window && window->isVisible()) window->close();
        busy = false;
        return;
      }
      QWidget *modal = QApplication::activeModalWidget();
      if (modal && !done.contains(modal)) {
        done.insert(modal);
        came << QString::fromLatin1(modal->metaObject()->className());
        modal->close();
      }
    });
    watch.start(10);
    act();
    returned = true;
    // Windows that come later (a command may only start its window's
    // timer) are waited for.
    auto allCame = [&] {
      for (const TWindowScript &s : scripts)
        if (!came.contains(QString::fromLatin1(s.cls))) return false;
      return true;
    };
    EXPECT_TRUE(WaitUntil([&] { return allCame() && !busy && !pending(); }, 60000));
    return came;
  }

  // The last command is over as a user sees it: no function holds the main
  // window and the waits its windows left have unwound.
  bool FunctionOver() const {
    return !core::FunctionRunning && main->ActiveFunction() == 0 && !core::WaitLeft();
  }

  // One command after the ping of the other station.
  struct TCommand {
    const char *name;
    std::function<void(Targets &)> act;
    QList<TWindowScript> windows = {};
    QList<quint16> to = {IaA};  // the addresses its requests may go to
    std::function<void(Targets &)> before = {};
    quint16 leftover = IaB;  // the station pinged before: named by none of To
  };
  void Run(const TCommand &c) {
    SCOPED_TRACE(c.name);
    // The ping and the choice are answered: a fresh install's time-out, not
    // the short one a command before may have left.
    core::Settings.ParObec.TimeOutPrijem = S("20000");
    ASSERT_NO_FATAL_FAILURE(PingOf(c.leftover));
    ASSERT_NO_FATAL_FAILURE(Choose(IaA));
    if (c.before) c.before(*this);
    dialogs.messages.clear();
    start_ = int(a.requests.size());
    const QStringList came = Drive([&] { c.act(*this); }, c.windows);
    for (const TWindowScript &w : c.windows)
      EXPECT_TRUE(came.contains(QString::fromLatin1(w.cls)))
          << w.cls << " did not come: " << Addresses().toStdString();
    // What went out last reaches the station in its own time.
    WaitUntil([this] { return !Requests().isEmpty(); }, 60000);
    const QList<SimRequest> sent = Requests();
    EXPECT_FALSE(sent.isEmpty()) << "nothing sent";
    bool elsewhere = false;
    for (const SimRequest &r : sent) elsewhere = elsewhere || !c.to.contains(r.frame.address.dest);
    EXPECT_FALSE(elsewhere) << "requests went elsewhere: " << Addresses().toStdString();
    ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
  }

  // The current station as the user sees it: the row of the station list,
  // the number edit and the one station marked on the map are station n.
  void ExpectCurrent(int n) const {
    EXPECT_EQ(Stations()->currentIndex() + 1, n) << "the station list";
    EXPECT_EQ(main->findChild<QLineEdit *>(S("ModifikovanyObjekt"))->text().trimmed(), QString::number(n))
        << "the number edit";
    EXPECT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), n);
    QList<int> marked;
    for (int m = 1; m <= main->StationLayer()->Count(); ++m)
      if (const int shape = main->StationLayer()->Station(m).Shape; shape == 2 || shape == 4 || shape == 6)
        marked << m;
    EXPECT_EQ(marked, QList<int>{n}) << "the map";
  }
  // A ping from the toolbar, nothing picked before: the addresses of its
  // requests.
  QList<quint16> ToolbarPing() {
    start_ = int(a.requests.size());
    dialogs.messages.clear();
    Drive([this] { QTest::mouseClick(Control("butPing"), Qt::LeftButton); },
          {{"diag::TfPing", [this](QWidget *w) {
              EXPECT_TRUE(Sent(0x81, 0x02));
              Click(w, "Button2");
            }}});
    for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
    EXPECT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
    QList<quint16> to;
    for (const SimRequest &r : Requests())
      if (r.cls() == 0x81 && r.code() == 0x02) to << r.frame.address.dest;
    return to;
  }
  // Sounds on, the end of a function's sound a file of the test's folder
  // (its path in EndSound): every sound the program plays goes to Played
  // while the result lives.
  [[nodiscard]] auto HearSounds(QString &endSound, QStringList &played) {
    endSound = dir.filePath(S("end.wav"));
    testsupport::WriteFile(endSound, "RIFF");
    core::Settings.Zvuky.VypVse = false;
    core::Settings.Zvuky.Sound5 = endSound;
    core::SetSoundPlayer([&played](const QString &path) { played << path; });
    return qScopeGuard([] { core::SetSoundPlayer(nullptr); });
  }
  // A and B picked on the map, B with Ctrl: the two stations selected.
  void SelectAAndB() {
    ASSERT_NO_FATAL_FAILURE(Connected());
    ASSERT_NO_FATAL_FAILURE(ClickIcon(IaA));
    ASSERT_NO_FATAL_FAILURE(ClickIcon(IaB, Qt::ControlModifier));
    ASSERT_EQ(core::CountSelectedStations(), 2);
  }
  // What a cancelled tables transfer wrote to the program log after
  // LogBefore (the log the program has written since its start, which may
  // hold earlier runs'): no word of tables saved to all stations.
  static void ExpectNotSavedToAll(qsizetype logBefore) {
    EXPECT_GT(logBefore, 0) << qlink::LogFileName().toStdString();
    const QByteArray programLog = testsupport::ReadAll(qlink::LogFileName()).mid(logBefore);
    EXPECT_FALSE(programLog.contains("saved to all stations")) << programLog.right(400).toStdString();
  }
  // The IA of the station the station list shows.
  quint16 ShownIa() const {
    const int row = Stations()->currentIndex();
    return row >= 0 && row < rows_.size() ? rows_[row] : 0;
  }

  // Before the windows are made: the configuration folder and the network file.
  std::function<void(const QString &konfig, const QString &net)> prepare;
  StationSim a, b, c;
  testsupport::SimConfig cfgA, cfgB, cfgC;
  network::TKestun *main = nullptr;
  QByteArray firmwareImage;
  std::unique_ptr<testsupport::SimLoader> loader;  // the firmware loader of A, once asked for
  std::unique_ptr<testsupport::SimBsl> bsl;        // the EX-IOB board on A's port, once asked for
  int start_ = 0;
  QList<quint16> rows_;  // the IA of each row of the station list
};

}  // namespace apptest
