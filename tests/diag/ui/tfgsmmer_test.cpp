#include "diag/ui/tfgsmmer.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "controls/ui/keychar.h"
#include "core/derivedfiles.h"
#include "link/livelink.h"
#include "support/fakeviews.h"
#include "support/minimiserestore.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

namespace {

using testsupport::S;

// The station's GSM module: 01 23 with kind 1 (start), 2 (AT command) and
// 3 (stop); answers carry the kind and a status byte before their text,
// and two closing bytes the window leaves out.
class GsmWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    core::Settings.Adresare.STA = link.dir.path();
    core::Settings.ParObec.TimeOutPrijem = S("20000");
    link.sim.setHandler(1, 0x23, [this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      const QByteArray d = r.frame.data;
      const quint8 kind = d.size() > 2 ? quint8(d[2]) : 0;
      kinds << kind;
      QByteArray answer = QByteArray::fromHex("0123") + char(kind) + char(0);
      if (kind == 1) {
        if (!startAnswered) return std::nullopt;
        return answer + (startOk ? "\r\nOK\r\n" : "\r\nNO CARRIER\r\n");
      }
      if (kind == 2 && !atAnswered) return std::nullopt;
      if (kind == 2) return answer + "+CSQ: " + QByteArray::number(17 + int(kinds.count(2)) - 1) + ",99\r\n";
      if (kind == 3 && !stopAnswered) {
        // Its module refuses it at once: the error message ends the wait.
        link.sim.sendErrorMessage(testsupport::SimTransport::Udp, 0);
        return std::nullopt;
      }
      if (kind == 3) return answer + "\r\nOK\r\n";
      return std::nullopt;
    });
  }

  QByteArray gsm() const {
    QFile f(QDir(link.dir.path()).filePath(S("NODBF.GSM")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QList<QByteArray> requests(quint8 kind) const {
    QList<QByteArray> out;
    for (const auto &r : link.requestsOf(0x23))
      if (r.frame.data.size() > 2 && quint8(r.frame.data[2]) == kind) out << r.frame.data;
    return out;
  }
  static void start(diag::TfGsmMer *w, const QString &phone, const QString &command, int delay) {
    w->findChild<QSpinBox *>(S("eProdleva"))->setValue(delay);
    auto *tel = w->findChild<QComboBox *>(S("cTelCis"));
    tel->lineEdit()->selectAll();
    QTest::keyClicks(tel->lineEdit(), phone);
    auto *at = w->findChild<QComboBox *>(S("cAtCmd"));
    at->lineEdit()->selectAll();
    QTest::keyClicks(at->lineEdit(), command);
    QTest::mouseClick(w->findChild<QPushButton *>(S("butZap")), Qt::LeftButton);
  }
  static QPushButton *button(diag::TfGsmMer *w, const char *name) {
    return w->findChild<QPushButton *>(S(name));
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  QList<quint8> kinds;
  bool startAnswered = true, startOk = true, stopAnswered = true, atAnswered = true;
};

TEST_F(GsmWindow, MeasuresUntilOffAndRecordsEachAnswer) {
  // Histories: a known number further down moves to the top.
  core::AddHistoryEntry(core::HistoryTelCis, S("+420111"));
  core::AddHistoryEntry(core::HistoryTelCis, S("+420999"));
  bool answered = false;
  testsupport::AnswerModal<diag::TfGsmMer>(
      [&](diag::TfGsmMer *w) {
        answered = true;
        EXPECT_EQ(w->windowTitle(), S("GSM signal quality measurement"));
        EXPECT_FALSE(button(w, "butVyp")->isEnabled());
        start(w, S("+420111"), S("AT+CSQ"), 0);
        EXPECT_TRUE(button(w, "butVyp")->isEnabled());
        EXPECT_FALSE(button(w, "butZap")->isEnabled());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return requests(2).size() >= 3; }));
        QTest::mouseClick(button(w, "butVyp"), Qt::LeftButton);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return w->GsmState() == 0; }));
        EXPECT_TRUE(button(w, "butZap")->isEnabled());
        EXPECT_FALSE(button(w, "butVyp")->isEnabled());
        EXPECT_FALSE(w->SouborGsmOtevren());
        const QString memo = w->findChild<QPlainTextEdit *>(S("Memo1"))->toPlainText();
        EXPECT_TRUE(memo.contains(S("+CSQ: 17,99"))) << memo.toStdString();
        QTest::mouseClick(button(w, "butKonec"), Qt::LeftButton);
      },
      30000);
  diag::ShowGsmMeasurement();
  ASSERT_TRUE(answered);

  // The requests: start with the number, the command with CR LF, the stop.
  ASSERT_EQ(requests(1).size(), 1);
  EXPECT_EQ(requests(1)[0], QByteArray::fromHex("012301") + "+420111");
  EXPECT_EQ(requests(2)[0], QByteArray::fromHex("012302") + "AT+CSQ\r\n");
  ASSERT_EQ(requests(3).size(), 1);  // Quit after Off sends no second stop
  EXPECT_EQ(requests(3)[0], QByteArray::fromHex("012303"));
  EXPECT_EQ(kinds.last(), 3);

  // The file: the two header lines and one line per answer.
  const QList<QByteArray> lines = gsm().split('\n');
  const int n = int(requests(2).size());
  ASSERT_EQ(lines.size(), 2 + n + 1) << gsm().toStdString();
  EXPECT_EQ(lines[0], "GSM signal quality measurement\r");
  EXPECT_TRUE(lines[1].startsWith("Day : ")) << lines[1].toStdString();
  for (int i = 0; i < n; ++i) EXPECT_EQ(lines[2 + i], "+CSQ: " + QByteArray::number(17 + i) + ",99\r");
  EXPECT_EQ(lines.last(), "");

  EXPECT_EQ(core::Settings.HistTelCis[0].str(), S("+420111"));
  EXPECT_EQ(core::Settings.HistTelCis[1].str(), S("+420999"));
  EXPECT_EQ(core::Settings.PocetHistTelCis, 2);
  EXPECT_EQ(core::Settings.HistATCmd[0].str(), S("AT+CSQ"));
  EXPECT_EQ(core::Settings.ProdlevaGsmMer.str(), S("0"));
}

// The number and the command go to the station and into the histories as
// 8-bit text: a letter the code page lacks (Cyrillic zhe) is refused with the
// beep as it is typed, never sent as "?".
// An emptied delay is refused by On with a word: nothing is sent and the
// stored delay and histories are kept.
TEST_F(GsmWindow, AnEmptiedDelayIsRefusedByOn) {
  core::Settings.ProdlevaGsmMer = S("7");
  testsupport::ScriptedDialogs dialogs;
  bool answered = false;
  testsupport::AnswerModal<diag::TfGsmMer>([&](diag::TfGsmMer *w) {
    answered = true;
    auto *delay = w->findChild<QSpinBox *>(S("eProdleva"));
    QTest::mouseClick(delay->findChild<QLineEdit *>(), Qt::LeftButton);
    QTest::keyClick(delay, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(delay, Qt::Key_Backspace);
    QLineEdit *at = w->findChild<QComboBox *>(S("cAtCmd"))->lineEdit();
    at->selectAll();
    QTest::keyClicks(at, S("AT+NEW"));
    QTest::mouseClick(button(w, "butZap"), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, S("Delay is empty."));
    EXPECT_EQ(w->focusWidget(), delay);
    EXPECT_TRUE(button(w, "butZap")->isEnabled());
    QTest::mouseClick(button(w, "butKonec"), Qt::LeftButton);
  });
  diag::ShowGsmMeasurement();
  ASSERT_TRUE(answered);
  EXPECT_TRUE(kinds.isEmpty());
  EXPECT_EQ(core::Settings.ProdlevaGsmMer.str(), S("7"));
  EXPECT_FALSE(core::Settings.HistATCmd[0].str() == S("AT+NEW"));
}

TEST_F(GsmWindow, LettersTheCodePageCannotHoldAreRefusedNotSent) {
  bool answered = false;
  testsupport::AnswerModal<diag::TfGsmMer>(
      [&](diag::TfGsmMer *w) {
        answered = true;
        w->findChild<QSpinBox *>(S("eProdleva"))->setValue(0);
        const int beeps = controls::BeepCount();
        const std::pair<const char *, QString> typed[] = {{"cTelCis", S("+420\u0436111")},
                                                          {"cAtCmd", S("AT+\u0416CSQ")}};
        for (const auto &[name, text] : typed) {
          QLineEdit *e = w->findChild<QComboBox *>(S(name))->lineEdit();
          e->selectAll();
          for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(ch), {});
        }
        EXPECT_EQ(controls::BeepCount(), beeps + 2);
        QTest::mouseClick(button(w, "butZap"), Qt::LeftButton);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return requests(2).size() >= 1; }));
        QTest::mouseClick(button(w, "butVyp"), Qt::LeftButton);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return w->GsmState() == 0; }));
        QTest::mouseClick(button(w, "butKonec"), Qt::LeftButton);
      },
      30000);
  diag::ShowGsmMeasurement();
  ASSERT_TRUE(answered);
  ASSERT_EQ(requests(1).size(), 1);
  EXPECT_EQ(requests(1)[0], QByteArray::fromHex("012301") + "+420111");
  ASSERT_GE(requests(2).size(), 1);
  EXPECT_EQ(requests(2)[0], QByteArray::fromHex("012302") + "AT+CSQ\r\n");
  EXPECT_EQ(core::Settings.HistATCmd[0].str(), S("AT+CSQ"));
}

TEST_F(GsmWindow, QuitSendsTheStopWithoutWaitingForIt) {
  stopAnswered = false;  // the window does not wait for it
  bool answered = false;
  testsupport::AnswerModal<diag::TfGsmMer>(
      [&](diag::TfGsmMer *w) {
        answered = true;
        start(w, S("112"), S("AT+CSQ"), 1);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return requests(2).size() >= 1 && w->GsmState() == 3; }));
        QTest::mouseClick(button(w, "butKonec"), Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
      },
      30000);
  diag::ShowGsmMeasurement();
  ASSERT_TRUE(answered);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return requests(3).size() >= 1; }));
  EXPECT_EQ(requests(3).size(), 1);
  // Closed while recording: the closing lines end the measurement.
  EXPECT_TRUE(gsm().contains("\r\n+CSQ: 17,99\r\n")) << gsm().toStdString();
  EXPECT_TRUE(gsm().endsWith(",99\r\n" + QByteArray(61, '-') + "\r\n\r\n")) << gsm().toStdString();
}

// Quit, Esc and the close box while the start or an AT request waits for
// its answer (the window's own 20 s): the window and its waits end at once,
// the station is sent the stop, and nothing else follows.
TEST_F(GsmWindow, EveryWayOutEndsTheWaitAtOnce) {
  enum Way { Quit, Esc, CloseBox };
  for (const quint8 waiting : {quint8(1), quint8(2)}) {
    for (const Way way : {Quit, Esc, CloseBox}) {
      SCOPED_TRACE(testing::Message() << "request kind " << int(waiting) << ", way out " << int(way));
      startAnswered = waiting != 1;
      atAnswered = waiting != 2;
      const qsizetype before = link.requestsOf(0x23).size();
      auto sent = [&](quint8 kind) {
        int n = 0;
        for (const auto &r : link.requestsOf(0x23).mid(before))
          n += r.frame.data.size() > 2 && quint8(r.frame.data[2]) == kind;
        return n;
      };
      QElapsedTimer left;
      QPointer<diag::TfGsmMer> window;
      // The user leaves once the request has reached the station, from the
      // event loop of the wait.
      QTimer user;
      QObject::connect(&user, &QTimer::timeout, [&] {
        if (left.isValid() || !window || sent(waiting) < 1) return;
        left.start();
        if (way == Quit)
          QTest::mouseClick(button(window, "butKonec"), Qt::LeftButton);
        else if (way == Esc)
          QTest::keyClick(window->focusWidget() ? window->focusWidget() : window.data(), Qt::Key_Escape);
        else
          window->close();
      });
      user.start(5);
      testsupport::AnswerModal<diag::TfGsmMer>(
          [&](diag::TfGsmMer *w) {
            window = w;
            start(w, S("112"), S("AT+CSQ"), 0);
          },
          30000);
      diag::ShowGsmMeasurement();
      user.stop();
      ASSERT_TRUE(left.isValid());
      // Back well before the request's own time-out could end it.
      EXPECT_LT(left.elapsed(), 10000);
      ASSERT_TRUE(testsupport::WaitUntil([&] { return sent(3) >= 1; }));
      EXPECT_EQ(sent(3), 1);
      EXPECT_EQ(sent(2), waiting == 2 ? 1 : 0);
      EXPECT_EQ(link.requestsOf(0x23).size() - before, waiting == 2 ? 3 : 2);  // start, AT, stop
    }
  }
}

TEST_F(GsmWindow, StartRefusedOrUnansweredAndStopUnanswered) {
  startOk = false;
  testsupport::AnswerModal<diag::TfGsmMer>(
      [&](diag::TfGsmMer *w) {
        auto *memo = w->findChild<QPlainTextEdit *>(S("Memo1"));
        // Refused: the answer's text, the message, ready to start again.
        start(w, S("112"), S("AT+CSQ"), 5);
        EXPECT_TRUE(memo->toPlainText().endsWith(S("No answer for measurement request.")))
            << memo->toPlainText().toStdString();
        EXPECT_TRUE(memo->toPlainText().contains(S("NO CARRIER")));
        EXPECT_TRUE(button(w, "butZap")->isEnabled());
        EXPECT_FALSE(button(w, "butVyp")->isEnabled());
        EXPECT_EQ(w->GsmState(), 0);
        // Accepted, then a stop the station does not answer: said so, and
        // Off tries it again.
        startOk = true;
        stopAnswered = false;
        QTest::mouseClick(button(w, "butZap"), Qt::LeftButton);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return requests(2).size() >= 1; }));
        QTest::mouseClick(button(w, "butVyp"), Qt::LeftButton);
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return memo->toPlainText().contains(S("No asnwer for measurement stop.")); }));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return w->GsmState() == 0; }));
        EXPECT_TRUE(w->SouborGsmOtevren());
        stopAnswered = true;
        QTest::mouseClick(button(w, "butVyp"), Qt::LeftButton);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !w->SouborGsmOtevren(); }));
        EXPECT_EQ(requests(3).size(), 2);
        w->reject();
      },
      30000);
  diag::ShowGsmMeasurement();
  EXPECT_EQ(requests(1).size(), 2);
}

// The module answers the start after a while (it dials): the request waits
// the measurement's own 20 s, not the connected station's shorter reply
// time-out, which would report an answered start as unanswered.
TEST_F(GsmWindow, AStartAnsweredAfterTheStationsOwnTimeOutIsAccepted) {
  core::Settings.ParObec.TimeOutInst = S("300");
  link.sim.behaviour.delayMs = 1200;
  testsupport::AnswerModal<diag::TfGsmMer>(
      [&](diag::TfGsmMer *w) {
        start(w, S("112"), S("AT+CSQ"), 5);
        auto *memo = w->findChild<QPlainTextEdit *>(S("Memo1"));
        EXPECT_FALSE(memo->toPlainText().contains(S("No answer for measurement request.")))
            << memo->toPlainText().toStdString();
        EXPECT_TRUE(button(w, "butVyp")->isEnabled());
        EXPECT_TRUE(w->SouborGsmOtevren());
        w->reject();
      },
      30000);
  diag::ShowGsmMeasurement();
}

// Restoring the window from the task bar in the middle of a measurement
// keeps its memo, and On stays off while it runs.
TEST_F(GsmWindow, MinimisedAndRestoredDuringAMeasurementKeepsItsState) {
  testsupport::AnswerModal<diag::TfGsmMer>(
      [&](diag::TfGsmMer *w) {
        start(w, S("+420111"), S("AT+CSQ"), 0);
        auto *memo = w->findChild<QPlainTextEdit *>(S("Memo1"));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return memo->toPlainText().contains(S("+CSQ")); }));
        ASSERT_TRUE(testsupport::MinimiseAndRestore(w));
        EXPECT_TRUE(memo->toPlainText().contains(S("+CSQ"))) << memo->toPlainText().toStdString();
        EXPECT_FALSE(button(w, "butZap")->isEnabled());
        EXPECT_TRUE(button(w, "butVyp")->isEnabled());
        QTest::mouseClick(button(w, "butVyp"), Qt::LeftButton);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return w->GsmState() == 0; }));
        QTest::mouseClick(button(w, "butKonec"), Qt::LeftButton);
      },
      30000);
  diag::ShowGsmMeasurement();
}

}  // namespace
