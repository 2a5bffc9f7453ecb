// The runs over the stations of a network whose window shows their
// progress, the neighbour tables and the ARET download, end at once on
// every way out of that window (Quit, Esc, the close box): while a
// station's request waits, and between two stations, after one station's
// answer and before the next one's request. Nothing more is sent, logged or
// shown for the run left behind, and the main window is the user's again.
// Opened from the main window's menu and function keys on the simulated
// network of three (A on the link, B and C behind it). The ARET window is
// not modal: the main window's Stop, given between two requests of its run,
// ends the run there as well.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "app/targetsfixture.h"
#include "controls/ui/tstringgrid.h"
#include "core/globprom.h"
#include "link/programlog.h"
#include "support/testutil.h"

namespace {

using namespace apptest;

enum class TMoment { Waiting, Between };

QWidget *Shown(const char *cls) {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && (QLatin1String(w->metaObject()->className()) == QLatin1String(cls) ||
                           w->objectName() == QLatin1String(cls)))
      return w;
  return nullptr;
}

class RunsLeft : public Targets {
 public:
  void SetUp() override {
    Targets::SetUp();
    ASSERT_NO_FATAL_FAILURE(Start());
    // A fresh install's reply time-out: a wait left running would hold the
    // main window for 8 s (station type 24) or 20 s, a left one not at all.
    core::Settings.ParObec.TimeOutPrijem = S("20000");
    core::Settings.ParObec.TimeOutInst = S("20000");
  }
  // The moment of the way out, as the program stood then.
  struct TLeft {
    bool done = false;
    int requests = 0;
    qsizetype log = 0, boxes = 0;
    QElapsedTimer clock;
  };
  void Mark(TLeft &l) {
    l.done = true;
    l.requests = int(a.requests.size());
    l.log = testsupport::ReadAll(qlink::LogFileName()).size();
    l.boxes = dialogs.messages.size();
    l.clock.start();
  }
  // After the command returned: the main window is back at once,
  // nothing was logged or shown, and nothing was sent before the ping that
  // follows.
  void Check(const TLeft &l) {
    ASSERT_TRUE(l.done) << "the way out did not come";
    ASSERT_TRUE(WaitUntil([this] { return !core::FunctionRunning && main->ActiveFunction() == 0; }, 30000));
    // At once, told from a wait run to its end by half the shortest of
    // those time-outs: a busy machine delays the way out by a second or so.
    EXPECT_LT(l.clock.elapsed(), 4000);
    EXPECT_EQ(testsupport::ReadAll(qlink::LogFileName()).mid(l.log).toStdString(), "");
    QStringList boxes;
    for (qsizetype i = l.boxes; i < dialogs.messages.size(); ++i) boxes << dialogs.messages[i].text;
    EXPECT_EQ(boxes.join(S(" | ")).toStdString(), "");
    // The stations answer again.
    b.setAnswer(1, 0x25, QByteArray::fromHex("0125") + QByteArray(8, '\0'));
    a.setAnswer(1, 0x07, AretAnswer(IaA, {IaB}));
    b.setAnswer(1, 0x07, AretAnswer(IaB, {IaA}));
    // What the left run still sent reaches the station before the ping.
    ASSERT_NO_FATAL_FAILURE(PingOf(IaB));
    QStringList after;
    for (const SimRequest &r : a.requests.mid(l.requests)) {
      if (r.frame.data.isEmpty() || (r.frame.header & testsupport::simcodec::Response)) continue;
      if (r.cls() == 0x81 && r.code() == 0x02) break;
      if (r.cls() == 1 && (r.code() == 0x19 || r.code() == 0x0D || r.code() == 0x0C)) continue;
      after << QString::fromLatin1(r.frame.data.left(2).toHex()) + S("->") +
                   QString::number(r.frame.address.dest);
    }
    EXPECT_EQ(after.join(u' ').toStdString(), "");
  }
  // The ARET download's folder as a fresh run finds it: no table of an
  // earlier run.
  void ClearAret() {
    QDir tables(dir.filePath(S("ARET")));
    for (const QString &f : tables.entryList(QDir::Files)) ASSERT_TRUE(tables.remove(f));
  }
  // The user of an ARET run, on User's ticks: finds its window and leaves
  // it by How, while the second relay table request waits or once A's table
  // has been logged (at the first processing of window messages after it).
  // The window outlives the run: what watches its memo goes with User.
  void LeaveAret(QTimer &user, TMoment moment, TWayOut how, TLeft &left, QPointer<QWidget> &window) {
    QObject::connect(&user, &QTimer::timeout, [this, &user, moment, how, &left, &window] {
      if (left.done) return;
      if (!window) {
        window = Shown("fDRetab");
        if (!window || moment != TMoment::Between) return;
        auto *memo = window->findChild<QPlainTextEdit *>(S("Memo1"));
        QObject::connect(
            memo->document(), &QTextDocument::contentsChanged, &user, [this, how, &left, &window, memo] {
              if (left.done || !memo->toPlainText().contains(S("LOG=11..OK"))) return;
              Mark(left);
              // The user's click, handled where the run next lets messages run.
              QTimer::singleShot(0, window, [this, how, &window] { Leave(window, how, "Button4", main); });
            });
        return;
      }
      if (moment == TMoment::Waiting && Count(1, 0x07) >= 2) {
        Mark(left);
        Leave(window, how, "Button4", main);
      }
    });
    user.start(1);
  }
  // After the Stop of the main window the ARET window stays to be read, its
  // run ended; it is closed then. Either way no window is left.
  static void CheckAretWindow(TWayOut how, const QPointer<QWidget> &window) {
    if (how == TWayOut::MainStop) {
      ASSERT_TRUE(window && window->isVisible());
      EXPECT_TRUE(window->findChild<QPlainTextEdit *>(S("Memo1"))->toPlainText().endsWith(S("Done")));
      EXPECT_EQ(window->findChild<QPushButton *>(S("Button4"))->text(), S("&Quit"));
      window->close();
    }
    EXPECT_FALSE(window && window->isVisible());
  }
};

// "Neighbour tables" of the whole network: left while B's request waits, or
// between A's answer and B's request (the pause between two stations).
TEST_F(RunsLeft, NeighbourTablesOfTheWholeNetwork) {
  for (TMoment moment : {TMoment::Waiting, TMoment::Between})
    for (TWayOut how : {TWayOut::Quit, TWayOut::Esc, TWayOut::CloseBox}) {
      SCOPED_TRACE(std::string(moment == TMoment::Waiting ? "waiting, " : "between, ") + WayOutName(how));
      ASSERT_NO_FATAL_FAILURE(Choose(IaA));
      if (moment == TMoment::Waiting)
        b.setHandler(1, 0x25, [](const SimRequest &) -> std::optional<QByteArray> { return std::nullopt; });
      start_ = int(a.requests.size());
      TLeft left;
      bool started = false;
      QTimer user;
      QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget *w = Shown("routing::TfTabSou");
        if (!w || left.done) return;
        if (!started) {
          started = true;
          // The click runs the whole run; the way out comes meanwhile.
          QTimer::singleShot(0, w, [w] { Click(w, "butVse"); });
          return;
        }
        const bool aShown = !w->findChild<controls::TStringGrid *>(S("Grid"))->Cells(0, 1).isEmpty();
        if (moment == TMoment::Waiting ? Count(1, 0x25) < 2 : !(aShown && Count(1, 0x25) == 1)) return;
        Mark(left);
        Leave(w, how, "butKonec", main);
      });
      user.start(5);
      Action("MSousedi")->trigger();
      user.stop();
      ASSERT_NO_FATAL_FAILURE(Check(left));
    }
}

// "ARET whole network": A's table names B by radio and C by cable. Left
// while B's request waits, or at the first processing of window messages
// after A's answer, before the cable request and B's request.
TEST_F(RunsLeft, AretOfTheWholeNetwork) {
  QByteArray aret = AretAnswer(IaA, {IaB, IaC});
  aret[6 + 2 * quint8(aret[4]) + IaC - 1] = 10;  // C's level: a cable
  for (TMoment moment : {TMoment::Waiting, TMoment::Between})
    for (TWayOut how : {TWayOut::Quit, TWayOut::Esc, TWayOut::CloseBox, TWayOut::MainStop}) {
      if (how == TWayOut::MainStop && moment == TMoment::Waiting) continue;
      SCOPED_TRACE(std::string(moment == TMoment::Waiting ? "waiting, " : "between, ") + WayOutName(how));
      ASSERT_NO_FATAL_FAILURE(ClearAret());
      if (moment == TMoment::Waiting) {
        a.setAnswer(1, 0x07, AretAnswer(IaA, {IaB}));
        b.setHandler(1, 0x07, [](const SimRequest &) -> std::optional<QByteArray> { return std::nullopt; });
      } else {
        a.setAnswer(1, 0x07, aret);
      }
      ASSERT_NO_FATAL_FAILURE(Choose(IaA));
      start_ = int(a.requests.size());
      TLeft left;
      QPointer<QWidget> window;
      QTimer user;
      LeaveAret(user, moment, how, left, window);
      Action("hFce121")->trigger();
      user.stop();
      ASSERT_NO_FATAL_FAILURE(Check(left));
      ASSERT_NO_FATAL_FAILURE(CheckAretWindow(how, window));
    }
}

// "ARET whole network", B silent: the main window's Stop given in the pause
// after B's failed attempt ends the pause and the run at once.
TEST_F(RunsLeft, AretPauseAfterFailureEndsOnMainStop) {
  const auto pause = core::Settings.ParObec.ProdlevaZprav;
  const auto restore = qScopeGuard([pause] { core::Settings.ParObec.ProdlevaZprav = pause; });
  core::Settings.ParObec.ProdlevaZprav = S("30000");
  // B's failed attempts are what this test waits for: their short time-out
  // is set as A is asked, whose own wait was fixed as it was sent.
  a.setHandler(1, 0x07, [answer = AretAnswer(IaA, {IaB})](const SimRequest &) -> std::optional<QByteArray> {
    core::Settings.ParObec.TimeOutPrijem = S("1500");
    return answer;
  });
  b.setHandler(1, 0x07, [](const SimRequest &) -> std::optional<QByteArray> { return std::nullopt; });
  ASSERT_NO_FATAL_FAILURE(Choose(IaA));
  start_ = int(a.requests.size());
  TLeft left;
  QPointer<QWidget> window;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (left.done || window || !(window = Shown("fDRetab"))) return;
    auto *memo = window->findChild<QPlainTextEdit *>(S("Memo1"));
    QObject::connect(memo->document(), &QTextDocument::contentsChanged, window, [&, memo] {
      if (left.done || !memo->toPlainText().contains(S("LOG=%1..error").arg(IaB))) return;
      Mark(left);
      QTimer::singleShot(0, window, [&] { Leave(window, TWayOut::MainStop, "Button4", main); });
    });
  });
  user.start(1);
  Action("hFce121")->trigger();
  user.stop();
  ASSERT_NO_FATAL_FAILURE(Check(left));
  ASSERT_TRUE(window && window->isVisible());
  EXPECT_TRUE(window->findChild<QPlainTextEdit *>(S("Memo1"))->toPlainText().endsWith(S("Done")));
  window->close();
}

// "ARET between two" from A to B, picked on the map. A's table sends B's
// traffic through C. Left while C's request waits, or at the first
// processing of window messages after A's answer, before C's request.
TEST_F(RunsLeft, AretRouteBetweenTwo) {
  QByteArray aret = AretAnswer(IaA, {IaB, IaC});
  const int n = quint8(aret[4]);
  aret[6 + IaB - 1] = char(IaC);  // B through C
  aret[6 + n + IaB - 1] = 2;
  auto *functions = main->findChild<QComboBox *>(S("CSeznamFunkci"));
  const int item = functions->findText(S("ARET between two"), Qt::MatchStartsWith);
  ASSERT_GE(item, 0);
  for (TMoment moment : {TMoment::Waiting, TMoment::Between})
    for (TWayOut how : {TWayOut::Quit, TWayOut::Esc, TWayOut::CloseBox, TWayOut::MainStop}) {
      if (how == TWayOut::MainStop && moment == TMoment::Waiting) continue;
      SCOPED_TRACE(std::string(moment == TMoment::Waiting ? "waiting, " : "between, ") + WayOutName(how));
      ASSERT_NO_FATAL_FAILURE(ClearAret());
      a.setAnswer(1, 0x07, aret);
      c.setHandler(1, 0x07, [](const SimRequest &) -> std::optional<QByteArray> { return std::nullopt; });
      functions->setCurrentIndex(item);
      emit functions->activated(item);
      ASSERT_NO_FATAL_FAILURE(PopupItem(IaA, "MAR1"));
      start_ = int(a.requests.size());
      TLeft left;
      QPointer<QWidget> window;
      QTimer user;
      LeaveAret(user, moment, how, left, window);
      ASSERT_NO_FATAL_FAILURE(PopupItem(IaB, "MAR1"));
      user.stop();
      functions->setCurrentIndex(0);
      emit functions->activated(0);
      c.setAnswer(1, 0x07, AretAnswer(IaC, {}));
      ASSERT_NO_FATAL_FAILURE(Check(left));
      ASSERT_NO_FATAL_FAILURE(CheckAretWindow(how, window));
    }
}

}  // namespace
