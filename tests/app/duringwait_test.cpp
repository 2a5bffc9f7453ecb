// What the user does while a station command waits for its answer, on the
// simulated network of three (A on the link, B and C behind it): another
// station chosen on the map, the same menu item chosen again, Enter where
// the focus fell, a window minimised before the next run. The station's
// answer is held until the user has acted, then let go.
#include <gtest/gtest.h>
#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <optional>

#include "app/startsequence.h"
#include "app/targetsfixture.h"
#include "core/derivedfiles.h"
#include "core/fcfg.h"
#include "core/obecunit.h"
#include "core/ui/waitwindows.h"
#include "diag/ui/tfatmer.h"
#include "link/linkstate.h"
#include "network/ui/mapinteraction.h"
#include "support/modalanswer.h"
#include "support/testutil.h"

namespace {

using namespace apptest;
using testsupport::S;
using testsupport::SimRequest;
using testsupport::StationSim;
using testsupport::WaitUntil;

// The answers a station gives to one request, the first ones held: each
// held request waits until Release lets its answer go.
struct HeldAnswers {
  HeldAnswers(StationSim &carrier, StationSim &station, quint8 cls, quint8 code, QByteArray answer,
              int answeredFirst = 0)
      : carrier_(carrier), station_(station), cls_(cls), code_(code), answer_(std::move(answer)) {
    station.setHandler(cls, code, [this, answeredFirst](const SimRequest &r) -> std::optional<QByteArray> {
      if (++seen_ <= answeredFirst || released_) return answer_;
      held << r;
      return std::nullopt;
    });
  }
  // The station answers as before.
  ~HeldAnswers() { station_.setAnswer(cls_, code_, answer_); }
  // The held requests are answered, and every later one at once.
  void Release() {
    released_ = true;
    for (const SimRequest &r : std::as_const(held))
      carrier_.sendRaw(testsupport::SimTransport::Udp, station_.buildReply(r, answer_));
    held.clear();
  }
  QList<SimRequest> held;

 private:
  StationSim &carrier_, &station_;
  quint8 cls_, code_;
  QByteArray answer_;
  int seen_ = 0;
  bool released_ = false;
};

const QByteArray kModuleAnswer = QByteArray::fromHex("012e") + QByteArray(24, '\x10');

// The visible top-level windows of this class.
int WindowsOf(const char *cls) {
  int n = 0;
  for (QWidget *w : QApplication::topLevelWidgets())
    n += w->isVisible() && QLatin1String(w->metaObject()->className()) == QLatin1String(cls);
  return n;
}

// The radio module diagnostic of B, asked from the Service menu; while B's
// answer is awaited the user picks A on the map, or chooses the item again.
// One window comes, naming B, and the statistics file gets one record,
// naming B, for the one request.
TEST_F(Targets, RadioModuleDiagnosticFilesTheStationItMeasured) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Case {
    const char *name;
    std::function<void(Targets &)> meanwhile;
  } cases[] = {
      {"A picked on the map", [](Targets &t) { t.ClickIcon(IaA); }},
      {"the item chosen again", [](Targets &t) { t.Action("MDiagModul")->trigger(); }},
  };
  // B's line in the station list, its tabs as blanks.
  const QString beta = S("B Beta 77");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ClickIcon(IaB));
    ASSERT_TRUE(core::GetStaFileName().startsWith(dir.path())) << core::GetStaFileName().toStdString();
    const QByteArray before = testsupport::ReadAll(core::GetStaFileName());
    HeldAnswers answers(a, b, 0x01, 0x2E, kModuleAnswer);
    start_ = int(a.requests.size());
    QStringList shown;
    const QStringList came = Drive(
        [&] {
          Action("MDiagModul")->trigger();
          ASSERT_TRUE(WaitUntil([&] { return answers.held.size() == 1; }));
          c.meanwhile(*this);
          answers.Release();
        },
        {{"diag::TfDiagModul", [&](QWidget *w) {
            shown << w->findChild<QLineEdit *>(S("eHlavniNazev"))->text();
            // A second window would be up by now: it took the same answer.
            shown << QString::number(WindowsOf("diag::TfDiagModul"));
            Click(w, "Button2");
          }}});
    ASSERT_TRUE(WaitUntil([this] { return FunctionOver() && WindowsOf("diag::TfDiagModul") == 0; }));
    EXPECT_EQ(came, QStringList{S("diag::TfDiagModul")});
    EXPECT_EQ(shown, (QStringList{S("Beta"), S("1")}));
    EXPECT_EQ(Count(0x01, 0x2E), 1) << Addresses().toStdString();
    const QString record =
        QString::fromLatin1(testsupport::ReadAll(core::GetStaFileName()).mid(before.size()));
    EXPECT_EQ(record.count(S("radio module diagnostic\r\n")), 1) << record.toStdString();
    EXPECT_TRUE(record.contains(S("Station             :") + beta + S("\r\n"))) << record.toStdString();
    EXPECT_FALSE(record.contains(S("Alpha"))) << record.toStdString();
  }
}

// The network sorted from the Show menu while B's diagnostic waits: B's row
// now holds another station, and the window takes B's answer and names B all
// the same, by IA and by serial number.
class DiagnosticAcrossASort : public Targets, public ::testing::WithParamInterface<bool> {};

TEST_P(DiagnosticAcrossASort, NamesAndHearsTheStationMeasured) {
  // B stored first: the sort by IA moves A to its row.
  prepare = [this](const QString &, const QString &net) {
    const QList<testnet::Station> stations = {
        {S("B"), S("Beta"), qint32(SnB), {{Na, IaB, 0}}, S("16.10.00"), S("49.05.00"), {}, 24},
        {S("A"), S("Alpha"), qint32(a.config.SN), {{Na, IaA, 0}}, S("16.00.00"), S("49.00.00"), {}, 24},
        {S("C"), S("Gamma"), qint32(SnC), {{Na, IaC, 0}}, S("16.20.00"), S("49.10.00"), {}, 24}};
    ASSERT_TRUE(testnet::WriteNetwork(net, stations));
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  if (GetParam()) ASSERT_NO_FATAL_FAILURE(ChooseSerialAddressing());
  QLabel *iconB = main->StationIcon(1);
  ASSERT_NE(iconB, nullptr);
  QTest::mouseClick(iconB, Qt::LeftButton, Qt::NoModifier, iconB->rect().center());
  ASSERT_EQ(core::GetStationName(1), S("Beta"));
  // Its request goes out without waiting: only over a link that has its station.
  ASSERT_NO_FATAL_FAILURE(Connected());
  HeldAnswers answers(a, b, 0x01, 0x2E, kModuleAnswer);
  start_ = int(a.requests.size());
  QString shown;
  const QStringList came = Drive(
      [&] {
        ASSERT_TRUE(Action("MDiagModul")->isEnabled()) << "the item is held";
        Action("MDiagModul")->trigger();
        ASSERT_TRUE(WaitUntil([&] { return answers.held.size() == 1; }))
            << "requests " << Addresses().toStdString();
        Action("MSetridAR")->trigger();
        answers.Release();
      },
      {{"network::TfTrideni",
        [](QWidget *w) {
          auto *done = w->findChild<QPushButton *>(S("Button1"));
          ASSERT_TRUE(WaitUntil([done] { return done->text() == S("Done"); }));
          QTest::mouseClick(done, Qt::LeftButton);
        }},
       {"diag::TfDiagModul", [&](QWidget *w) {
          shown = w->findChild<QLineEdit *>(S("eHlavniNazev"))->text();
          Click(w, "Button2");
        }}});
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver() && WindowsOf("diag::TfDiagModul") == 0; }));
  EXPECT_EQ(came, (QStringList{S("network::TfTrideni"), S("diag::TfDiagModul")}));
  ASSERT_EQ(core::GetStationName(1), S("Alpha")) << "the sort moved no station";
  EXPECT_EQ(shown, S("Beta"));
  EXPECT_EQ(Count(0x01, 0x2E), 1) << Addresses().toStdString();
}
INSTANTIATE_TEST_SUITE_P(Addressing, DiagnosticAcrossASort, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "BySerialNumber" : "ByIa"; });

// The GPRS signal measuring of B: while its report is awaited the user types
// A's number into the station edit and presses Enter. The report filed is
// B's all the same.
TEST_F(Targets, GprsSignalReportFilesTheStationItMeasured) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ClickIcon(IaB));
  const QByteArray before = testsupport::ReadAll(core::GetStaFileName());
  HeldAnswers answers(a, b, 0x01, 0x1F, QByteArray::fromHex("011f") + "Serving\r\n");
  start_ = int(a.requests.size());
  auto *edit = qobject_cast<QLineEdit *>(Control("ModifikovanyObjekt"));
  ASSERT_NE(edit, nullptr);
  // The user acts from the wait's own event loop, once the request is out.
  bool typed = false, typedAddress = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (typed || answers.held.size() != 1) return;
    typed = true;
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::number(RowOf(IaA) + 1));
    QTest::keyClick(edit, Qt::Key_Return);
    typedAddress = Control("DocasneLog")->isVisible();
    answers.Release();
  });
  user.start(5);
  bool shown = false;
  testsupport::AnswerModal<diag::TfATMer>([&](diag::TfATMer *w) {
    shown = true;
    Click(w, "butKonec");
  });
  Action("MMereniAT")->trigger();
  EXPECT_TRUE(typed);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(typedAddress) << "the number went on as a typed address";
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver() && WindowsOf("diag::TfATMer") == 0; }));
  EXPECT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), RowOf(IaB) + 1);
  const QString record = QString::fromLatin1(testsupport::ReadAll(core::GetStaFileName()).mid(before.size()));
  EXPECT_TRUE(record.contains(S("------AT comm. tunneling--------------\r\nB\tBeta\t77\r\n")))
      << record.toStdString();
  EXPECT_EQ(Count(0x01, 0x1F), 1) << Addresses().toStdString();
}

// B moved on the map by an arrow key; meanwhile the user types an IA where
// the focus is and a number into the station edit, then Enter. The station
// is held while it moves: no typed address starts (it would make another
// station current and build the icons anew, putting B back where it
// started), the edit takes nothing, and Enter ends the move with B's shift
// kept and B current.
TEST_F(Targets, AStationMoveHoldsTheTypedStation) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(PopupItem(IaB, "stMove"));
  const int n = RowOf(IaB) + 1;
  ASSERT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), n);
  ASSERT_EQ(main->Interaction()->MapMouseMode, network::mmMove);
  const int stations = network::Net().MapStationCount;
  const QPoint start = main->StationIcon(n)->pos();
  const auto focused = [this] { return QApplication::focusWidget() ? QApplication::focusWidget() : main; };
  QTest::keyClick(focused(), Qt::Key_Right);
  ASSERT_EQ(main->StationIcon(n)->pos(), start + QPoint(10, 0));
  QTest::keyClicks(focused(), S("5"));
  EXPECT_FALSE(Control("DocasneLog")->isVisible()) << "a typed address started";
  auto *edit = qobject_cast<QLineEdit *>(Control("ModifikovanyObjekt"));
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->isEnabled());
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClicks(focused(), QString::number(RowOf(IaA) + 1));
  EXPECT_FALSE(Control("DocasneLog")->isVisible()) << "a typed address started";
  QTest::keyClick(focused(), Qt::Key_Return);
  EXPECT_NE(main->Interaction()->MapMouseMode, network::mmMove);
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_EQ(network::StationTables.ModifikovanyObjekt.value_or(0), n);
  EXPECT_EQ(int(network::Net().MapStationCount), stations);
  EXPECT_EQ(main->StationIcon(n)->pos(), start + QPoint(10, 0));
}

// Counts the showings of the windows of one class (or object name).
class ShowingsOf : public QObject {
 public:
  explicit ShowingsOf(const char *window) : window_(window) { qApp->installEventFilter(this); }
  bool Is(const QWidget *w) const {
    return w->isWindow() && (QLatin1String(w->metaObject()->className()) == QLatin1String(window_) ||
                             w->objectName() == QLatin1String(window_));
  }
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::Show && o->isWidgetType() && Is(static_cast<QWidget *>(o))) ++count;
    return false;
  }
  int count = 0;

 private:
  const char *window_;
};

// A Service item chosen again while its first request waits: no second
// request, no second window taking the same answer.
TEST_F(Targets, AnItemChosenAgainDuringItsWaitRunsOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Case {
    const char *item, *window;
    quint8 code;
    QByteArray answer;
  } cases[] = {
      {"MTelodSlave", "fRadSlave", 0x1C, QByteArray::fromHex("011c00000000")},
      {"MPricinyWD", "diag::TfPricWD", 0x20, QByteArray::fromHex("0120") + QByteArray(20, '\x01')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_NO_FATAL_FAILURE(ClickIcon(IaB));
    HeldAnswers answers(a, b, 0x01, c.code, c.answer);
    start_ = int(a.requests.size());
    ShowingsOf windows(c.window);
    bool again = false, returned = false;
    // The second click comes from the wait's own event loop; the answer
    // is let go once it has been handled. A window that came is closed
    // once it has its answer: a modal one at once, the others after the
    // command.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && windows.Is(w) && (w->isModal() || returned) && answers.held.isEmpty() && again)
          w->close();
      if (answers.held.isEmpty() || !user.isActive()) return;
      if (!again) {
        again = true;
        Action(c.item)->trigger();
        return;
      }
      answers.Release();
    });
    user.start(5);
    Action(c.item)->trigger();
    returned = true;
    ASSERT_TRUE(WaitUntil([&] {
      if (!FunctionOver()) return false;
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && windows.Is(w)) return false;
      return true;
    }));
    EXPECT_TRUE(again);
    EXPECT_EQ(windows.count, 1);
    EXPECT_EQ(Count(0x01, c.code), 1) << Addresses().toStdString();
  }
}

// Enter pressed during a repeat's wait, where the focus is: neither a
// second request while the first is unanswered, nor the window closed
// under its read. Repeat is clicked; its answer is held meanwhile.
TEST_F(Targets, EnterWhileRepeatWaitsDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto item = [](const char *name) { return [name](Targets &t) { t.Action(name)->trigger(); }; };
  struct Case {
    const char *name;
    std::function<void(Targets &)> open;
    const char *window;
    quint8 cls, code;
    QByteArray answer;
    const char *repeat, *quit;
  } cases[] = {
      {"radio module diagnostic", item("MDiagModul"), "diag::TfDiagModul", 0x01, 0x2E, kModuleAnswer,
       "butOpakovat", "Button2"},
      {"TELOD slave table", item("MTelodSlave"), "fRadSlave", 0x01, 0x1C, QByteArray::fromHex("011c00000000"),
       "butOpakovat", "butKonec"},
      // B's two ports in one answer.
      {"port statistics", [](Targets &t) { QTest::mouseClick(t.Control("butStatPort"), Qt::LeftButton); },
       "diag::TfStPort", 0x01, 0x13, b.portStatisticsReply(0x98, 1, 2), "tlacOpak", "Button2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ClickIcon(IaB));
    HeldAnswers answers(a, b, c.cls, c.code, c.answer, 1);
    start_ = int(a.requests.size());
    bool openAfterEnter = false, waitOver = false;
    int sent = 0;
    Drive([&] { c.open(*this); },
          {{c.window, [&](QWidget *w) {
              QPointer<QWidget> window(w);
              auto *repeat = w->findChild<QPushButton *>(QString::fromLatin1(c.repeat));
              // Inside the repeat's wait: Enter where the focus is, then the
              // station answers.
              QTimer user;
              QObject::connect(&user, &QTimer::timeout, [&] {
                if (answers.held.isEmpty()) return;
                user.stop();
                QTest::keyClick(window->focusWidget() ? window->focusWidget() : window.data(),
                                Qt::Key_Return);
                openAfterEnter = window && window->isVisible();
                answers.Release();
              });
              user.start(5);
              QTest::mouseClick(repeat, Qt::LeftButton);
              waitOver = WaitUntil([&] {
                const core::TfWait *wait = core::CurrentWaitWindow();
                return !window || (repeat->isEnabled() && !(wait && wait->isVisible()) && !user.isActive());
              });
              sent = Count(c.cls, c.code);
              if (window) Click(window, c.quit);
            }}});
    ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }));
    EXPECT_TRUE(waitOver);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(sent, 2) << Addresses().toStdString();
  }
}

// "Extended stat." started by Enter on the main window and stopped during
// its wait, the key still held: its repeats start the function no more.
TEST_F(Targets, AHeldEnterStartsAFunctionOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ClickIcon(IaA));
  auto *functions = main->findChild<QComboBox *>(S("CSeznamFunkci"));
  const int item = functions->findText(S("Extended stat."), Qt::MatchStartsWith);
  ASSERT_GE(item, 0);
  functions->setCurrentIndex(item);
  emit functions->activated(item);
  HeldAnswers answers(a, a, 0x81, 0x04, {});
  start_ = int(a.requests.size());
  QWidget *focus = main->focusWidget() ? main->focusWidget() : main;
  // Enter as the system gives it while it is held: a press, then repeated
  // presses.
  auto press = [focus](bool repeat) {
    QTest::simulateEvent(focus, true, Qt::Key_Return, Qt::NoModifier, QString(), repeat);
  };
  int stops = 0;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (answers.held.size() <= stops) return;
    ++stops;
    press(true);
    QTest::mouseClick(Control("IkonaStartStop"), Qt::LeftButton);
  });
  user.start(5);
  press(false);
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver() && Count(0x81, 0x04) >= 1; }));
  press(true);
  QTest::simulateEvent(focus, false, Qt::Key_Return, Qt::NoModifier, QString(), false);
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }));
  EXPECT_EQ(Count(0x81, 0x04), 1) << Addresses().toStdString();
}

// The relay table download window, minimised by the user after a run, is
// brought back by the next run (functions 9 and 12): its progress, Next,
// Cancel and Save are in sight again.
TEST_F(Targets, MinimisedAretDownloadComesBackForTheNextRun) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ClickIcon(IaA));
  QPointer<QWidget> window;
  for (int id : {12, 9, 12}) {
    SCOPED_TRACE(id);
    // No tables of the last run to read instead of asking.
    QDir aret(dir.filePath(S("ARET")));
    for (const QString &f : aret.entryList(QDir::Files)) ASSERT_TRUE(aret.remove(f));
    start_ = int(a.requests.size());
    Action(QStringLiteral("hFce%1").arg(id * 10 + 1).toLatin1().constData())->trigger();
    ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
    for (QWidget *w : QApplication::topLevelWidgets())
      if (QLatin1String(w->metaObject()->className()) == QLatin1String("routing::TfDRetab")) window = w;
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible() && !window->isMinimized()) << window->windowState().toInt();
    EXPECT_TRUE(window->findChild<QPlainTextEdit *>(S("Memo1"))->toPlainText().endsWith(S("Done")));
    EXPECT_TRUE(Sent(0x01, 0x07));
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
  }
  window->close();
}

// "ARET from one to all" run from A, where C is reached through B. The
// user then picks C on the map and has the map drawn again ("Use station
// shift" off and on): the route from A to C stays, because the trace is
// of the run's source, whichever station is chosen afterwards.
TEST_F(Targets, OneToAllTraceKeepsTheRouteToAStationChosenLater) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Table of Own, whose entry for Dest goes through Via.
  auto through = [](quint16 own, quint16 dest, quint16 via, QList<quint16> neighbours) {
    QByteArray t = AretAnswer(own, neighbours << dest);
    const int n = quint8(t[4]);
    t[6 + dest - 1] = char(via);
    t[6 + n + dest - 1] = 2;
    return t;
  };
  a.setAnswer(1, 0x07, through(IaA, IaC, IaB, {IaB}));
  b.setAnswer(1, 0x07, AretAnswer(IaB, {IaA, IaC}));
  c.setAnswer(1, 0x07, through(IaC, IaA, IaB, {IaB}));
  ASSERT_NO_FATAL_FAILURE(ClickIcon(IaA));
  Action("hFce101")->trigger();
  ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
  EXPECT_TRUE(SentTo(0x01, 0x07, IaC)) << Addresses().toStdString();
  const int posB = RowOf(IaB) + 1, posC = RowOf(IaC) + 1;
  auto lineBC = [&] {
    const QStringList names = main->LinkLineNames();
    return names.contains(QStringLiteral("spoj%1%2")
                              .arg(posB, 4, 16, QLatin1Char('0'))
                              .arg(posC, 4, 16, QLatin1Char('0'))) ||
           names.contains(QStringLiteral("spoj%1%2")
                              .arg(posC, 4, 16, QLatin1Char('0'))
                              .arg(posB, 4, 16, QLatin1Char('0')));
  };
  ASSERT_TRUE(lineBC()) << main->LinkLineNames().join(u' ').toStdString();
  ASSERT_NO_FATAL_FAILURE(ClickIcon(IaC));
  Action("MPouzitPosuny")->trigger();
  Action("MPouzitPosuny")->trigger();
  EXPECT_TRUE(lineBC()) << main->LinkLineNames().join(u' ').toStdString();
  for (QWidget *w : QApplication::topLevelWidgets())
    if (QLatin1String(w->metaObject()->className()) == QLatin1String("routing::TfDRetab")) w->close();
}

// "ARET whole network" waits for B's table. The menu items that do what the
// held toolbar buttons do (erase the ARET files, close, open or create a
// network, a recent network, pick a saved ARET copy, search), the sorts
// (each rewrites the network file and reorders its rows), a station's move
// and "Restore all station" (both store shifts into the file), the complete
// ARET and the map popup's "Start IA =" are greyed with the buttons: chosen,
// they do nothing and show no box that would hold the run. So are the
// service items (a station reset, the module diagnostic, the port switch,
// every relay table set to ARET, the PEVIX save) and the station popup's
// items that change the network file or start a measurement (erase, add,
// bit error rate). However the run ends (its end, a station's errors, Esc,
// the main window's Stop, the close box of its window), they are usable
// again.
TEST_F(Targets, MenuItemsOfHeldButtonsFollowTheirButtons) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const char *items[] = {"MSmazARET",       "MZavrit",       "OtevriExist",       "Nov2",
                         "MSouborARET",     "MOt0",          "MenuHledatStanici", "MOznaceni",
                         "MKompletARET",    "MResetStanice", "MDiagModul",        "MPrepMeziPorty",
                         "NastavARETDBF",   "MUlozPEVIX",    "MSmazatStanici",    "MPridejStanici",
                         "MChybovostOdKam", "MSetridAR",     "MSetridNazvy",      "MSetridZkr",
                         "stMove",          "MNavratVsech"};
  const quint16 port = core::Settings.ParPrenos.TypPortu;
  enum class End { Done, Errors, Esc, Stop, CloseBox };
  const std::pair<End, const char *> ends[] = {{End::Done, "done"},
                                               {End::Errors, "errors"},
                                               {End::Esc, "Esc"},
                                               {End::Stop, "Stop"},
                                               {End::CloseBox, "close box"}};
  ASSERT_NO_FATAL_FAILURE(ClickIcon(IaA));
  for (const auto &[way, name] : ends) {
    SCOPED_TRACE(name);
    const End end = way;
    QDir aret(dir.filePath(S("ARET")));
    for (const QString &f : aret.entryList(QDir::Files)) ASSERT_TRUE(aret.remove(f));
    QMap<QString, bool> before;
    for (const char *item : items) before[S(item)] = Action(item)->isEnabled();
    for (const char *item : {"MZavrit", "MOznaceni", "MKompletARET", "MResetStanice", "MPrepMeziPorty",
                             "NastavARETDBF", "MSmazatStanici"})
      ASSERT_TRUE(before[S(item)]) << item;
    HeldAnswers answers(a, b, 0x01, 0x07,
                        end == End::Errors ? StationSim::ErrorReply(0x02) : AretAnswer(IaB, {IaA}));
    bool acted = false;
    QPointer<QWidget> window;
    QObject::connect(&b, &StationSim::requestReceived, main, [&](const SimRequest &r) {
      if (r.frame.data.left(2) != QByteArray::fromHex("0107") || acted) return;
      acted = true;
      QTimer::singleShot(0, main, [&] {
        const qsizetype boxes = dialogs.messages.size();
        for (const char *item : items) {
          EXPECT_FALSE(Action(item)->isEnabled()) << item;
          // An item left usable would open its window over the run.
          if (!Action(item)->isEnabled()) Action(item)->trigger();
        }
        EXPECT_EQ(dialogs.messages.size(), boxes);
        EXPECT_TRUE(dialogs.fileRequests.isEmpty());
        for (QWidget *w : QApplication::topLevelWidgets())
          if (QLatin1String(w->metaObject()->className()) == QLatin1String("routing::TfDRetab")) window = w;
        ASSERT_TRUE(window);
        switch (end) {
          case End::Done:
          case End::Errors:
            answers.Release();
            break;
          case End::Esc:
            QTest::keyClick(window->findChild<QPlainTextEdit *>(S("Memo1")), Qt::Key_Escape);
            break;
          case End::Stop:
            QTest::mouseClick(Control("IkonaStartStop"), Qt::LeftButton);
            break;
          case End::CloseBox:
            window->close();
            break;
        }
      });
    });
    Action("hFce121")->trigger();
    ASSERT_TRUE(WaitUntil([this] { return FunctionOver(); }, 60000));
    QObject::disconnect(&b, &StationSim::requestReceived, main, nullptr);
    EXPECT_TRUE(acted);
    for (const char *item : items) EXPECT_EQ(Action(item)->isEnabled(), before[S(item)]) << item;
    EXPECT_EQ(network::Net().DbStationCount, 3);
    EXPECT_EQ(core::Settings.ParPrenos.TypPortu, port);
    if (window) window->close();
  }
}

// The main window closed while a station command's wait window is up: by
// its close box, or by the program asked to end (the desktop's log-out,
// SIGTERM). The run ends rather than going on with no window, holding the
// folder so that the next start is refused.
class EndDuringAWait : public Targets {
 protected:
  void ExpectTheRunEnds(const std::function<void()> &end) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ClickIcon(IaB));
    app::EndRunWithMainWindow(main);
    HeldAnswers answers(a, b, 0x01, 0x2E, kModuleAnswer);
    bool waitShown = false;
    QTimer::singleShot(0, [&] { Action("MDiagModul")->trigger(); });
    QObject::connect(&b, &StationSim::requestReceived, main, [&](const SimRequest &r) {
      if (r.frame.data.left(2) != QByteArray::fromHex("012e")) return;
      QTimer::singleShot(0, main, [&] {
        waitShown =
            WaitUntil([] { return core::CurrentWaitWindow() && core::CurrentWaitWindow()->isVisible(); });
        end();
      });
    });
    // Only a run that never ends fires this.
    QTimer hung;
    hung.setSingleShot(true);
    QObject::connect(&hung, &QTimer::timeout, [] {
      ADD_FAILURE() << "the run went on with the main window closed";
      QCoreApplication::exit(1);
    });
    hung.start(60000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(waitShown);
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(FunctionOver());
  }
};

TEST_F(EndDuringAWait, TheCloseBox) {
  ExpectTheRunEnds([this] { main->windowHandle()->close(); });
}

TEST_F(EndDuringAWait, TheRequestToEnd) {
  ExpectTheRunEnds([] { ::raise(SIGTERM); });
}

}  // namespace
