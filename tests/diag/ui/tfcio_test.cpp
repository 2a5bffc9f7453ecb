/*
 * Drives the station's CIO control window from opening to closing against a simulated station,
 * checking both what the window shows and which frames reach the station. The fixture's frame hook
 * plays the module: it builds answers from outputs and temp, takes a write's output byte over into
 * outputs, and counts or keeps the requests. Where the window is to open, the handler that works
 * it is set up before diag::KomunikaceCIO(), because that call returns once the window has closed.
 * Tests steer the station in mid-run by changing temp, silent or the answer delay.
 */
#include "diag/ui/tfcio.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "core/ui/tfnastav.h"
#include "link/livelink.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"

namespace {

using testsupport::S;

// The module on the station: UNI1, UNI2, TEMP, OUT1, OUT2 and PWSAV present.
class CioWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    // Room for the station's answer on a loaded machine.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.ProdlevaZprav = QStringLiteral("300");
    ASSERT_TRUE(testsupport::ChooseAlpha(net));
    // The hook captures this, so a change of outputs, temp or silent takes effect with the next
    // request. Returning true means the frame is dealt with here; with send left empty the station
    // stays quiet.
    link.sim.setFrameHook([this](const testsupport::SimRequest &r, QByteArray &send) {
      if (r.frame.kind() != testsupport::simcodec::GeneratedKind) return false;
      // Tested before the counter, so a read swallowed here does not raise reads, though
      // link.sim.requests still records it.
      if (silent) return true;
      if (r.cls() == 0x04) {
        ++reads;
        // Answer data by index: 0 the command, 1 to 4 fixed bytes, 5 and 6 outputs, 7 and 8 UNI1,
        // 9 and 10 UNI2, 11 and 12 temp. The window's DataCIO uses the same positions, so
        // DataCIO[6] is the low byte of outputs.
        send = link.sim.buildReply(r, QByteArray::fromHex("04"
                                                          "0483"
                                                          "1234") +
                                          outputs +
                                          QByteArray::fromHex("0200"
                                                              "0333") +
                                          temp);
        return true;
      }
      if (r.cls() == 0x05) {
        writes << r.frame.data;
        // Byte 5 of a write is the output byte. A write carrying 41 turns outputs from 00 82 into
        // 00 41, which this answer and later reads then report.
        outputs = QByteArray(1, '\0') + r.frame.data.mid(5, 1);
        send = link.sim.buildReply(r, QByteArray::fromHex("05"
                                                          "0483"
                                                          "1234") +
                                          outputs +
                                          QByteArray::fromHex("0200"
                                                              "0333") +
                                          temp);
        return true;
      }
      return false;
    });
  }

  // The name must match the control's object name exactly, as findChild gives null otherwise.
  template <class W>
  static W *child(QWidget *w, const char *name) {
    return w->findChild<W *>(QString::fromLatin1(name));
  }

  // Declared first, so destroyed last, after the link and the fake network.
  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
  QByteArray outputs = QByteArray::fromHex("0082");  // OUT2 and PWSAV on
  QByteArray temp = QByteArray::fromHex("0262");
  QList<QByteArray> writes;
  int reads = 0;
  bool silent = false;
};

TEST_F(CioWindow, OpensWithTheModuleStateAndWritesTheChosenOutputs) {
  bool shown = false;
  testsupport::AnswerModal<diag::TfCio>([&](diag::TfCio *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    shown = true;
    EXPECT_EQ(w->windowTitle(), S("Station CIO control:Alpha (A1)"));
    // A present input shows its raw hex or its converted value: 0x0333, which is 819, reads as 4.0
    // V. Absent ones show dashes.
    EXPECT_EQ(child<QLineEdit>(w, "eUni1S")->text(), S("0200"));
    EXPECT_EQ(child<QLineEdit>(w, "eUNI2v")->text(), S(" 4.0 V"));
    EXPECT_EQ(child<QLineEdit>(w, "eUni3S")->text(), S("----"));
    EXPECT_EQ(child<QLineEdit>(w, "e12Vv")->text(), S("---- V"));
    EXPECT_EQ(child<QLineEdit>(w, "eTEMPv")->text(), QString::fromUtf8(" 24.9 \u00B0C"));
    EXPECT_EQ(child<QComboBox>(w, "ComboBox1")->currentText(), S("0"));
    EXPECT_EQ(child<QComboBox>(w, "ComboBox2")->currentText(), S("1"));
    EXPECT_EQ(child<QComboBox>(w, "ComboBox3")->currentText(), S("-"));
    EXPECT_EQ(child<QComboBox>(w, "ComboBox6")->currentText(), S("1"));
    EXPECT_EQ(child<QComboBox>(w, "ComboBox7")->currentText(), S("-"));
    EXPECT_FALSE(child<QPushButton>(w, "butStop")->isEnabled());

    // OUT1 on, OUT2 off, PWSAV off, and "1" on the absent Battery.
    child<QComboBox>(w, "ComboBox1")->setCurrentIndex(1);
    child<QComboBox>(w, "ComboBox2")->setCurrentIndex(0);
    child<QComboBox>(w, "ComboBox6")->setCurrentIndex(2);
    child<QComboBox>(w, "ComboBox7")->setCurrentIndex(1);
    // The click returns when the exchange is over, so the write can be checked without waiting.
    QTest::mouseClick(child<QPushButton>(w, "butZapis"), Qt::LeftButton);
    // The output byte goes from 0x82 (bits 1 and 7) to 0x41 (bits 0 and 6). The 82 behind it is
    // DataCIO[6] as last read, not the new choice.
    ASSERT_EQ(writes.size(), 1);
    // The kept bytes, the output byte, then DataCIO[6..9].
    EXPECT_EQ(writes[0], QByteArray::fromHex("05"
                                             "0483"
                                             "1234"
                                             "41"
                                             "82"
                                             "0200"
                                             "03"));
    // The answer to the write has replaced the old 0x82, so the boxes now show what the station
    // confirmed.
    EXPECT_EQ(w->DataCIO[6], 0x41);
    EXPECT_EQ(child<QComboBox>(w, "ComboBox2")->currentText(), S("0"));
    EXPECT_EQ(child<QProgressBar>(w, "ProgBar_cteni")->value(), 100);
    // The full bar outlasts the answer for a moment and is cleared later, from the event loop.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return w->StavCio == 0; }));
    EXPECT_EQ(child<QProgressBar>(w, "ProgBar_cteni")->value(), 0);

    temp = QByteArray::fromHex("0280");
    QTest::mouseClick(child<QPushButton>(w, "butCteni"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(w, "eTEMPs")->text(), S("0280"));
    QTest::mouseClick(child<QPushButton>(w, "butKonec"), Qt::LeftButton);
  });
  diag::KomunikaceCIO();
  EXPECT_TRUE(shown);
  // The read is one byte in a generated frame.
  ASSERT_FALSE(link.sim.requests.isEmpty());
  EXPECT_EQ(link.sim.requests[0].frame.data, QByteArray::fromHex("04"));
  EXPECT_EQ(link.sim.requests[0].frame.kind(), testsupport::simcodec::GeneratedKind);
}

TEST_F(CioWindow, AnotherStationChosenOnTheMapWhileWaitingDoesNotRenameTheWindow) {
  net.setRows({S("A1\tAlpha\t1"), S("B2\tBeta\t2")}, {0x400101, 0x400102});
  // The user picks Beta while Alpha's first answer is on its way.
  QObject::connect(&link.sim, &testsupport::StationSim::requestReceived, &link.sim,
                   [this](const testsupport::SimRequest &) { net.itemIndex = 1; });
  bool shown = false;
  testsupport::AnswerModal<diag::TfCio>([&](diag::TfCio *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    shown = true;
    EXPECT_EQ(w->windowTitle(), S("Station CIO control:Alpha (A1)"));
    w->close();
  });
  diag::KomunikaceCIO();
  EXPECT_TRUE(shown);
  // Confirms that the choice did move to Beta; without that the title check would prove nothing.
  EXPECT_EQ(net.itemIndex, 1);
}

TEST_F(CioWindow, AutoReadRepeatsUntilStopAndKeepsGoingWhenUnanswered) {
  testsupport::AnswerModal<diag::TfCio>([&](diag::TfCio *w) {
    child<core::TRadioGroup>(w, "Akce")->setItemIndex(1);
    // Short for the silent round; the rounds are counted at the station.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("600");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("600");
    const int before = reads;
    // With item 1 chosen the click returns while the cycle is still running, unlike a single read.
    QTest::mouseClick(child<QPushButton>(w, "butCteni"), Qt::LeftButton);
    EXPECT_FALSE(child<QPushButton>(w, "butCteni")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(w, "butStop")->isEnabled());
    EXPECT_EQ(child<QLabel>(w, "LInfo")->text(), S("Periodic read in progress..."));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return reads >= before + 2; }));
    // A silent round: the cycle pauses and asks again.
    silent = true;
    // Requests are counted here because reads stands still while silent. Two more are needed: the
    // first goes unanswered, and the second follows only after its time-out.
    const int sent = int(link.sim.requests.size());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return link.sim.requests.size() >= sent + 2; }));
    silent = false;
    QTest::mouseClick(child<QPushButton>(w, "butStop"), Qt::LeftButton);
    EXPECT_EQ(w->StavCio, 0);
    EXPECT_TRUE(child<QPushButton>(w, "butCteni")->isEnabled());
    EXPECT_TRUE(child<QLabel>(w, "LInfo")->text().isEmpty());
    const int after = int(link.sim.requests.size());
    QTest::qWait(500);
    EXPECT_EQ(link.sim.requests.size(), after);
    w->reject();
  });
  diag::KomunikaceCIO();
  // The choice stays for the next opening.
  diag::TfCio again;
  EXPECT_EQ(child<core::TRadioGroup>(&again, "Akce")->ItemIndex(), 1);
  // The choice outlives the window, so it is put back to 0; otherwise later windows in this
  // process would open in periodic mode.
  child<core::TRadioGroup>(&again, "Akce")->setItemIndex(0);
  again.reject();
}

TEST_F(CioWindow, ASingleShotRequestTakesNoOtherWhileItWaits) {
  testsupport::AnswerModal<diag::TfCio>([&](diag::TfCio *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    auto *read = child<QPushButton>(w, "butCteni");
    auto *write = child<QPushButton>(w, "butZapis");
    // Set after the opening read, so the delay falls on the read under test.
    link.sim.behaviour.delayMs = 400;
    const int before = reads;
    // Queued before the click, since mouseClick does not return until the answer is in. The checks
    // run from the event loop inside that wait, after the request has arrived and before its
    // delayed answer.
    QTimer::singleShot(0, w, [&] {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return reads > before; }));
      EXPECT_FALSE(read->isEnabled());
      EXPECT_FALSE(write->isEnabled());
      EXPECT_FALSE(child<core::TRadioGroup>(w, "Akce")->isEnabled());
      QTest::mouseClick(read, Qt::LeftButton);
      QTest::mouseClick(write, Qt::LeftButton);
    });
    QTest::mouseClick(read, Qt::LeftButton);
    EXPECT_EQ(reads, before + 1);
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_TRUE(read->isEnabled());
    EXPECT_TRUE(write->isEnabled());
    w->reject();
  });
  diag::KomunikaceCIO();
}

// Enter while a single-shot read waits (Read, the button clicked, is
// disabled meanwhile) quits nothing: the window stays with the answer.
TEST_F(CioWindow, EnterWhileASingleShotReadWaitsLeavesTheWindowOpen) {
  bool visible = false;
  testsupport::AnswerModal<diag::TfCio>([&](diag::TfCio *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    auto *read = child<QPushButton>(w, "butCteni");
    link.sim.behaviour.delayMs = 400;
    const int before = reads;
    QTimer::singleShot(0, w, [&] {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return reads > before; }));
      // Qt moves the focus off a widget that gets disabled, so Enter goes to whatever holds it
      // now, or to the window if nothing does. An auto-default button there would take Enter as a
      // click.
      QWidget *focus = w->focusWidget();
      QTest::keyClick(focus ? focus : w, Qt::Key_Return);
    });
    QTest::mouseClick(read, Qt::LeftButton);
    // Taken before reject(), which hides the window.
    visible = w->isVisible();
    EXPECT_EQ(child<QProgressBar>(w, "ProgBar_cteni")->value(), 100);
    EXPECT_EQ(w->focusWidget(), read);
    w->reject();
  });
  diag::KomunikaceCIO();
  EXPECT_TRUE(visible);
}

TEST_F(CioWindow, SilentStationOpensNoWindow) {
  silent = true;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("600");  // the time-out is the event now
  core::Settings.ParObec.TimeOutInst = QStringLiteral("600");
  bool shown = false;
  QTimer guard;
  // A window opened by mistake would block KomunikaceCIO(). The timer looks for a modal dialog
  // every 20 ms, notes it and closes it, so the test fails instead of hanging.
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
      shown = true;
      d->reject();
    }
  });
  guard.start(20);
  diag::KomunikaceCIO();
  EXPECT_FALSE(shown);
  // The unanswered opening read is not repeated.
  EXPECT_EQ(link.sim.requests.size(), 1);
}

}  // namespace
