// A bulk "Put configuration into station" whose station answers the write
// and then never comes back on the UDP link: the write's waits for the
// station's reset and for its connection are up. Given up by the user (Esc
// or the close box of the wait), they end the whole run at once, as Cancel
// does: the installation window closes, and no request, log line, question
// or further station follows. Enter ("Continue") ends the wait alone; the
// installation window's own Cancel, which the reset wait (modal) holds off,
// reaches the run again in the connection wait.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <iostream>

#include "params/configread.h"
#include "params/configwrite.h"
#include "params/ui/tfinstal.h"
#include "params/writewaitfixture_test.h"
#include "support/chosenstation.h"
#include "support/modalanswer.h"

using namespace paramstest;

namespace {

using testsupport::S;

enum class WriteWait { Reset, Connection };
enum class GiveUp { Esc, CloseBox, EnterThenCancel };

class InstallWaitAbort : public StationGoneAfterWrite {
 protected:
  static core::TfWaitDlg *waitShowing(const char *text) {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<core::TfWaitDlg *>(w); d && d->isVisible())
        if (auto *l = d->findChild<QLabel *>(S("Label1")); l && l->text().startsWith(QLatin1String(text)))
          return d;
    return nullptr;
  }
};

TEST_F(InstallWaitAbort, GivingUpAWaitOfTheWriteEndsTheRun) {
  struct Case {
    const char *name;
    WriteWait wait;
    GiveUp way;
  } cases[] = {
      {"reset wait, Esc", WriteWait::Reset, GiveUp::Esc},
      {"reset wait, close box", WriteWait::Reset, GiveUp::CloseBox},
      {"connection wait, Esc", WriteWait::Connection, GiveUp::Esc},
      {"connection wait, close box", WriteWait::Connection, GiveUp::CloseBox},
      {"reset wait, Enter, then the window's Cancel", WriteWait::Reset, GiveUp::EnterThenCancel},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    stations[11] = Qx100(4001, 5);
    gone = false;
    reads.clear();
    writes.clear();
    link->sim.requests.clear();
    QFile::remove(dir_.filePath(QStringLiteral("NONAME.SCF")));
    dialogs_.messages.clear();

    int requestsAtStop = -1;
    qsizetype messagesAtStop = -1;
    QString memoAtStop, memoAtEnd;
    bool resetWaitEndedAtOnce = false, connectionWaitCame = false, windowStayedAfterEnter = false;
    bool closed = false, wentOn = false;
    QElapsedTimer sinceStop;
    dialogs_.answerMessage(core::mbYes);  // configure the selected stations
    testsupport::AnswerModal<params::TfInstal>(
        [&](params::TfInstal *w) {
          auto *memo = w->findChild<QPlainTextEdit *>(S("Memo1"));
          QObject::connect(memo, &QPlainTextEdit::textChanged, memo,
                           [&memoAtEnd, memo] { memoAtEnd = memo->toPlainText(); });
          // A run that goes on after the stop is let run for a while, so its
          // figures show, and then stopped by Cancel.
          const auto stopNow = [&, w] {
            requestsAtStop = requests();
            messagesAtStop = dialogs_.messages.size();
            memoAtStop = memo->toPlainText();
            sinceStop.start();
            QTimer::singleShot(8000, w, [&, w] {
              if (!w->isVisible()) return;
              wentOn = true;
              std::cout << "[ figure ] " << c.name << ": window still open " << sinceStop.elapsed()
                        << " ms after the stop; requests since: " << requests() - requestsAtStop
                        << ", reads of the next station: " << reads.count(12)
                        << ", messages since: " << dialogs_.messages.size() - messagesAtStop << "\n";
              QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
            });
          };
          // The user acts when the wait is up, from inside the run's waits.
          auto *watch = new QTimer(w);
          bool entered = false;
          QObject::connect(watch, &QTimer::timeout, w, [&, w, watch] {
            core::TfWaitDlg *reset = waitShowing("Waiting for station reset finish");
            core::TfWaitDlg *connection = waitShowing("Waiting for station connection.");
            if (c.wait == WriteWait::Reset && reset && QApplication::activeModalWidget() == reset &&
                !entered) {
              if (c.way == GiveUp::EnterThenCancel) {
                entered = true;
                QElapsedTimer shown;
                shown.start();
                QTest::keyClick(reset, Qt::Key_Return);
                resetWaitEndedAtOnce = !reset->isVisible() && shown.elapsed() < 1000;
                return;
              }
              watch->stop();
              stopNow();
              if (c.way == GiveUp::Esc)
                QTest::keyClick(reset, Qt::Key_Escape);
              else
                reset->close();
              return;
            }
            if (c.wait == WriteWait::Reset && c.way == GiveUp::EnterThenCancel && entered && connection) {
              watch->stop();
              connectionWaitCame = true;
              windowStayedAfterEnter = w->isVisible();
              stopNow();
              QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
              return;
            }
            if (c.wait == WriteWait::Connection && reset && QApplication::activeModalWidget() == reset) {
              QTest::keyClick(reset, Qt::Key_Return);  // on to the connection wait
              return;
            }
            if (c.wait == WriteWait::Connection && connection) {
              watch->stop();
              stopNow();
              if (c.way == GiveUp::Esc)
                QTest::keyClick(connection, Qt::Key_Escape);
              else
                connection->close();
            }
          });
          watch->start(10);
          // The run goes on inside this wait.
          if (!testsupport::WaitUntil([&] { return sinceStop.isValid(); })) {
            ADD_FAILURE() << "the wait never came";
            QTest::mouseClick(w->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
            delete watch;
            return;
          }
          closed = testsupport::WaitUntil([w] { return !w->isVisible(); }, 30000) && !wentOn;
          delete watch;
        },
        60000);
    params::ConfigureStationsFromDb();
    std::cout << "[ figure ] " << c.name << ": run ended " << sinceStop.elapsed() << " ms after the stop\n";

    EXPECT_TRUE(closed) << "the installation window stays after the stop";
    EXPECT_EQ(writes.value(11).size(), 1);
    EXPECT_EQ(requests(), requestsAtStop) << "requests after the stop";
    EXPECT_EQ(reads.count(12), 0) << "the next station was begun";
    EXPECT_EQ(dialogs_.messages.size(), messagesAtStop) << dialogs_.messages.last().text.toStdString();
    // After the stop only the station's result line comes, and the log
    // keeps its pairs: the station's line and its result.
    EXPECT_TRUE(memoAtEnd.startsWith(memoAtStop));
    const QStringList after = memoAtEnd.mid(memoAtStop.size()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(after.size(), 1) << after.join(u'|').toStdString();
    EXPECT_TRUE(after.value(0).startsWith(S("A1: "))) << after.join(u'|').toStdString();
    const QStringList lines = scf();
    EXPECT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.value(1).startsWith(S("ERROR "))) << lines.join(u'|').toStdString();
    if (c.way == GiveUp::EnterThenCancel) {
      EXPECT_TRUE(resetWaitEndedAtOnce) << "Enter ends the reset wait";
      EXPECT_TRUE(connectionWaitCame) << "after Enter the write goes on";
      EXPECT_TRUE(windowStayedAfterEnter) << "Enter ends the wait alone";
    }
  }
}

}  // namespace

namespace {

// Outside a run over stations (the parameter editor's Save writes the same
// way), Esc in the reset wait ends that wait alone: the write goes on to
// look for the station again, and says that it did not come back.
TEST_F(InstallWaitAbort, OutsideARunEscEndsTheResetWaitAlone) {
  // The editor's station is Alpha, the one on the link, chosen on the map.
  ASSERT_TRUE(testsupport::ChooseStation(net, 1));
  ASSERT_TRUE(params::ReadConfigFromStation(quint8(core::Settings.DruhAdresovani), false, nullptr));
  params::ReadModuleId = params::BasicConfigBlock[params::ModuleTypeIdByte - 1];
  bool escaped = false;
  testsupport::AnswerModal<core::TfWaitDlg>([&](core::TfWaitDlg *d) {
    QTest::keyClick(d, Qt::Key_Escape);
    escaped = !d->isVisible();
  });
  quint16 result = 0;
  EXPECT_EQ(params::WriteConfigToStation(0, false, false, result, false, nullptr), params::WriteFailed);
  EXPECT_TRUE(escaped);
  EXPECT_FALSE(core::StopRequest);
  // Identifications asked after the write.
  int identifications = 0;
  bool written = false;
  for (const testsupport::SimRequest &r : link->sim.requests) {
    written = written || (r.cls() == 1 && r.code() == 6);
    identifications += written && r.cls() == 1 && r.code() == 25;
  }
  EXPECT_GT(identifications, 0) << "the station was not looked for after the wait";
  ASSERT_FALSE(dialogs_.messages.isEmpty());
  EXPECT_EQ(dialogs_.messages.last().text, S("The station has not connected again after its reset."));
}

}  // namespace
