// The focus while a window waits for its station's answer, on a real X
// display with a window manager and real keys: the user moves the focus to
// another program's window meanwhile, types there and presses Esc there.
// The keys reach that window alone, the wait goes on, and the answer that
// arrives then is shown in the window that waited. Esc in the waiting
// window itself ends the wait at once.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/startfixture.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/ui/waitwindows.h"
#include "link/linkstate.h"
#include "maintenance/ui/tfladovac.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "support/modalanswer.h"
#include "support/simloader.h"
#include "support/testutil.h"
#include "support/windowmanager.h"

namespace {

using testsupport::S;
using testsupport::SimRequest;
using testsupport::WaitFor;

QString XdoTool(const QStringList &args) {
  QProcess xdotool;
  xdotool.start(S("xdotool"), args);
  if (!xdotool.waitForFinished(20000) || xdotool.exitCode() != 0) return {};
  return QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed();
}

// The key presses that reach the program, in order.
class KeyLog : public QObject {
 public:
  KeyLog() { qApp->installEventFilter(this); }
  bool eventFilter(QObject *watched, QEvent *event) override {
    // A key reaches the window first and is passed on to its controls; it
    // is counted where it arrives.
    if (event->type() == QEvent::KeyPress && watched->isWindowType())
      keys << static_cast<QKeyEvent *>(event)->key();
    return false;
  }
  QList<int> keys;
};

class WaitFocus : public apptest::StartSequence {
 protected:
  void TearDown() override {
    if (other.state() != QProcess::NotRunning) {
      other.kill();
      other.waitForFinished(10000);
    }
    main = nullptr;
    StartSequence::TearDown();
  }
  void Start() {
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    ASSERT_TRUE(wm.Start()) << "openbox";
    ServicedStation(sim, cfg);
    ASSERT_TRUE(sim.startUdp(0, QHostAddress(S("127.0.0.2"))));
    // The loader definitions and the firmware they name, in folders of
    // the test's own; the upload's reply time-out as the user set it.
    const QString konfig = dir.filePath(S("KONFIG")), firmware = dir.filePath(S("BIN"));
    ASSERT_TRUE(QDir().mkpath(konfig) && QDir().mkpath(firmware));
    const QDir shipped(qxtest::SourcePath("/data/config"));
    for (const QString &f : shipped.entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(shipped.filePath(f), konfig + u'/' + f));
    testsupport::WriteFile(konfig + S("/DefFile.LDR"),
                           "21 M21.BIN 8000 40000 L21.BIN 1000 8000 TYPE21 CONFIRM=N MINTIMEOUT=3000\n");
    for (int i = 0; i < 700; ++i) image.append(char(i));
    testsupport::WriteFile(firmware + S("/M21.BIN"), image);
    testsupport::WriteFile(firmware + S("/L21.BIN"), "loader");
    testsupport::WriteFile(dir.filePath(S("Tavrim.ini")),
                           S("AdresarKONFIG=%1\nAdresarLadovani=%2\nTimeOutUDP= 1000\n"
                             "Ladovani=0,4,0,60000,0,1\nRS232=1,5,0,3,0,2,%3,%4,0,0\n")
                               .arg(konfig, firmware)
                               .arg(QHostAddress(S("127.0.0.2")).toIPv4Address())
                               .arg(sim.udpPort())
                               .toUtf8());
    CreateWindows();
    main = qobject_cast<network::TKestun *>(windows->mainWindow());
    ASSERT_NE(main, nullptr);
    main->show();
    ASSERT_TRUE(testsupport::ShownAndSettled(*main)) << "the manager frames the main window";
    ChooseUdp("127.0.0.2", sim.udpPort());
    ASSERT_TRUE(WaitFor(
        [] {
          const auto &link = qlink::State();
          return link.ConnectionState == 3 && link.ConnectedStations[size_t(link.ActiveStationIndex)].Valid &&
                 network::StationTables.ModifikovanyObjekt.value_or(0) > 0;
        },
        testsupport::kLinkUpMs));
    // Another program's window the user turns to.
    other.start(S("xmessage"), {S("-name"), S("qxother"), S("-geometry"), S("+40+40"), S("another program")});
    ASSERT_TRUE(other.waitForStarted(10000)) << "xmessage";
    const QString ids =
        XdoTool({S("search"), S("--sync"), S("--onlyvisible"), S("--classname"), S("qxother")});
    otherId = ids.split(u'\n').first().toULong();
    ASSERT_NE(otherId, 0u);
  }
  // Activates a window by its id and waits until the manager names it active.
  static bool Activate(WId id) {
    // As a user clicks a window again that did not come up: the request is
    // repeated each second.
    QElapsedTimer asked;
    return WaitFor([&] {
      if (testsupport::ActiveWindow() == id) return true;
      if (!asked.isValid() || asked.elapsed() > 1000) {
        XdoTool({S("windowactivate"), QString::number(id)});
        asked.start();
      }
      return false;
    });
  }
  // While a request waits: the focus goes to the other program, the user
  // types there and presses Esc there.
  bool AwayTypingEsc() const {
    // The window the wait has just shown has the focus first: a window
    // still being mapped takes it back from one activated before.
    if (const core::TfWait *wait = core::CurrentWaitWindow(); wait && wait->isVisible())
      if (!testsupport::ActiveByManager(*wait)) return false;
    if (!Activate(otherId)) return false;
    XdoTool({S("key"), S("a"), S("b"), S("Escape")});
    return true;
  }
  // The focus is back on W and a harmless key pressed there reaches it:
  // the keys that reached the program before it (keys come in the order
  // they were pressed).
  QList<int> KeysBefore(QWidget &w, KeyLog &log) {
    if (!Activate(w.winId())) {
      ADD_FAILURE() << "the waiting window did not become active again";
      return {-1};
    }
    XdoTool({S("key"), S("shift")});
    if (!WaitFor([&log] { return log.keys.contains(int(Qt::Key_Shift)); })) {
      ADD_FAILURE() << "the key pressed in the waiting window did not reach it";
      return {-1};
    }
    return log.keys.mid(0, log.keys.indexOf(int(Qt::Key_Shift)));
  }

  int Uploads() const {
    int n = 0;
    for (const SimRequest &r : sim.requests) n += r.cls() == 1 && r.code() == 0x0A;
    return n;
  }

  testsupport::WindowManager wm;
  testsupport::StationSim sim;
  testsupport::SimConfig cfg;
  network::TKestun *main = nullptr;
  QProcess other;
  WId otherId = 0;
  QByteArray image;
};

// The main window's wait for the station's answer to the DNS login, and
// the map's Esc.
TEST_F(WaitFocus, MainWindowWaitGoesOnWhileAnotherWindowHasTheFocusAndItsEscEndsIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QAction *login = main->findChild<QAction *>(S("MDuplicPrihlGprs"));
  ASSERT_NE(login, nullptr);
  KeyLog log;
  bool away = false;
  sim.setHandler(1, 0x1A, [&](const SimRequest &) -> std::optional<QByteArray> {
    if (!away) {
      away = true;
      EXPECT_TRUE(AwayTypingEsc()) << "the other window did not become active";
    }
    return QByteArray::fromHex("011A80");
  });
  login->trigger();
  ASSERT_TRUE(away) << "the request did not come";
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text, S("DNS login done."));
  EXPECT_EQ(KeysBefore(*main, log), QList<int>{});

  // Esc on the map while the main window's request waits: it ends at once,
  // and the station is not blamed for it.
  dialogs.messages.clear();
  int asked = 0;
  QElapsedTimer pressed;
  sim.setHandler(1, 0x1A, [&](const SimRequest &) -> std::optional<QByteArray> {
    ++asked;
    return std::nullopt;
  });
  QTimer esc;
  QObject::connect(&esc, &QTimer::timeout, [&] {
    if (asked == 0 || pressed.isValid()) return;
    // The wait window has the focus first; the user clicks the map.
    const core::TfWait *wait = core::CurrentWaitWindow();
    EXPECT_TRUE(wait && wait->isVisible() && testsupport::ActiveByManager(*wait));
    EXPECT_TRUE(Activate(main->winId()));
    pressed.start();
    XdoTool({S("key"), S("Escape")});
  });
  esc.start(5);
  login->trigger();
  ASSERT_TRUE(pressed.isValid()) << "the request did not come";
  const qint64 after = pressed.elapsed();
  std::printf("DNS login: ended %lld ms after Esc\n", static_cast<long long>(after));
  EXPECT_LT(after, 5000) << "the wait ran to its 20 s time-out";
  for (const auto &m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
  EXPECT_FALSE(core::FunctionRunning);
}

// The firmware upload window: its station's answer comes while another
// program has the focus.
TEST_F(WaitFocus, FirmwareUploadGoesOnWhileAnotherWindowHasTheFocus) {
  ASSERT_NO_FATAL_FAILURE(Start());
  testsupport::SimLoader loader(sim);
  KeyLog log;
  bool started = false, away = false;
  sim.setFrameHook([&](const SimRequest &r, QByteArray &) {
    if (started && !away && r.cls() == 1 && r.code() == 0x0A && !loader.blockAddresses.isEmpty()) {
      away = true;
      EXPECT_TRUE(AwayTypingEsc()) << "the other window did not become active";
    }
    return false;
  });
  bool answered = false;
  QElapsedTimer pressed;
  qint64 closed = -1;
  testsupport::AnswerModal<maintenance::TfLadovac>([&](maintenance::TfLadovac *w) {
    auto *start = w->findChild<QPushButton *>(S("tlacStart"));
    auto *panel = w->findChild<QLabel *>(S("Panel1"));
    ASSERT_TRUE(start && panel);
    ASSERT_TRUE(WaitFor([start] { return start->isEnabled(); }, 30000));
    ASSERT_TRUE(testsupport::ShownAndSettled(*w));
    ASSERT_TRUE(testsupport::ActiveByManager(*w));
    started = true;
    ASSERT_TRUE(testsupport::RealClick(start));
    ASSERT_TRUE(WaitFor([&] { return away; }, 30000)) << "no block was sent";
    EXPECT_TRUE(w->isVisible()) << "Esc in the other window closed the upload window";
    ASSERT_TRUE(WaitFor([panel] { return panel->text() == S("Upload OK."); }, 60000))
        << panel->text().toStdString();
    EXPECT_NE(testsupport::ActiveWindow(), w->winId()) << "the upload took the focus back";
    EXPECT_EQ(loader.flash(0x8000, int(image.size())), image);
    EXPECT_EQ(KeysBefore(*w, log), QList<int>{});
    // Started again and left unanswered: Esc in the window ends the wait
    // at once (its reply time-out is a minute).
    loader.silentFrom = 0;
    ASSERT_TRUE(WaitFor([start] { return start->isEnabled(); }, 30000));
    const int sent = Uploads();
    ASSERT_TRUE(testsupport::RealClick(start));
    ASSERT_TRUE(WaitFor([&] { return Uploads() > sent; }, 30000)) << "Start sent nothing";
    pressed.start();
    XdoTool({S("key"), S("Escape")});
    ASSERT_TRUE(WaitFor([w] { return !w->isVisible(); }, 90000));
    closed = pressed.elapsed();
    answered = true;
  });
  main->findChild<QAction *>(S("hFce161"))->trigger();
  ASSERT_TRUE(answered) << "the upload window did not come";
  std::printf("firmware upload: window closed %lld ms after Esc\n", static_cast<long long>(closed));
  // At once: told from the minute's time-out by half of it.
  EXPECT_LT(closed, 30000);
  EXPECT_LT(pressed.elapsed(), 30000) << "the upload window's wait held the main window";
  EXPECT_FALSE(qlink::State().LoaderOwnsPort);
  const int left = Uploads();
  ASSERT_TRUE(WaitFor([] { return !core::FunctionRunning; }, 30000));
  EXPECT_EQ(Uploads(), left) << "a request went out after the window closed";
}

}  // namespace
