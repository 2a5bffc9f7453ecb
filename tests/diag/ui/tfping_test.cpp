#include "diag/ui/tfping.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "core/ui/widgetdialoghost.h"
#include "diag/diagstate.h"
#include "diag/ui/tfnasping.h"
#include "link/livelink.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/recordinggauge.h"
#include "support/scripteddialogs.h"

namespace {

using testsupport::S;

class PingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    diag::ResetState();
    // Room for the station's answer on a loaded machine.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
    core::Settings.ParObec.ProdlevaZprav = QStringLiteral("50");
    core::Settings.PocBytePing = QStringLiteral("  100");
    core::Settings.BarGrafPing = {QStringLiteral("120"), QStringLiteral("100"), QStringLiteral("80"),
                                  QStringLiteral("60")};
    core::Settings.Adresare.STA = link.dir.path();
    net.setRows({S("A1\tAlpha\t1"), S("B2\tBeta\t2")}, {0x400101, 0x400102});
    net.naIa = {1, 2};
    choose(2);
    // The station on the link answers for the path: end 1 itself, end 2 B2.
    link.sim.config.PingFarSn = 0x400102;
    link.sim.config.PingFarIa = 2;
  }
  void TearDown() override { diag::ResetState(); }

  // The station chosen on the map and in the combo; the target as the
  // function takes it.
  void choose(int row) { ASSERT_TRUE(testsupport::ChooseStation(net, row)); }

  QByteArray sta() const {
    QFile f(QDir(link.dir.path()).filePath(S("NONAME.STA")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static QString text(QWidget *w, const char *name) {
    auto *l = w->findChild<QLabel *>(S(name));
    return l ? l->text() : S("<none>");
  }

  // The full view shown, the ping stopped by its button, and the length's
  // text clicked and selected, to be typed over.
  static void stopAndSelectTheLength(diag::TfPing *w, QPushButton *&button, QSpinBox *&edit) {
    button = w->findChild<QPushButton *>(S("Button5"));
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button3")), Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(button->text(), S("&Start"));
    edit = w->findChild<QSpinBox *>(S("EditDelka"));
    QTest::mouseClick(edit->findChild<QLineEdit *>(), Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
};

TEST_F(PingWindow, PingsUntilStoppedAndLogsAtStopAndClose) {
  bool answered = false;
  testsupport::AnswerModal<diag::TfPing>([&](diag::TfPing *w) {
    answered = true;
    auto *details = w->findChild<QWidget *>(S("LabPocVys"));
    EXPECT_FALSE(details->isVisible());  // compact view first
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button3")), Qt::LeftButton);
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(w->findChild<QPushButton *>(S("Button3"))->text(), S("S&hort"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w->Ping().PocPrij >= 2; }));
    EXPECT_EQ(w->windowTitle(), S("Ping with station B2, Length=100"));
    EXPECT_EQ(text(w, "LabZkr11"), S("A1"));
    EXPECT_EQ(text(w, "LabZkr22"), S("B2"));
    EXPECT_EQ(text(w, "LabUro11"), S("- 72"));
    EXPECT_EQ(text(w, "LabProcento"), S("100.0%"));
    // Level 72 on limits 120..60 (4 px/dB): red 80, yellow 80, green 32.
    auto *red = w->findChild<QWidget *>(S("ImRed1"));
    auto *green = w->findChild<QWidget *>(S("ImGreen1"));
    EXPECT_TRUE(red->isVisible());
    EXPECT_EQ(red->width(), 80);
    EXPECT_EQ(green->width(), 32);
    EXPECT_TRUE(w->findChild<QWidget *>(S("ImRed2"))->isVisible());

    // Stop: no more pings, one summary block; the length edit is kept.
    auto *stop = w->findChild<QPushButton *>(S("Button5"));
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(stop->text(), S("&Start"));
    EXPECT_EQ(diag::State().PingState, 0);
    const int sent = int(link.sim.requests.size());
    testsupport::Pump(200);
    EXPECT_LE(int(link.sim.requests.size()), sent + 1);  // at most the reply of a ping under way
    EXPECT_EQ(sta().count("\r\nPing\r\n"), 1);
    auto *edit = w->findChild<QSpinBox *>(S("EditDelka"));
    edit->setValue(40);
    // Enter in the length edit starts again, with the new length.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(stop->text(), S("S&top"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return link.sim.requests.last().frame.data.size() == 42; }));
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button2")), Qt::LeftButton);
  });
  diag::ShowPing(2);
  EXPECT_TRUE(answered);
  EXPECT_FALSE(diag::State().PingActive);
  EXPECT_EQ(core::Settings.PocBytePing.str(), S("40"));
  EXPECT_EQ(sta().count("\r\nPing\r\n"), 2);
  EXPECT_TRUE(sta().contains("Station             :A1,B2\r\n"));
}

TEST_F(PingWindow, PingToTheConnectedStationKeepsTheSecondBarHidden) {
  choose(1);
  testsupport::AnswerModal<diag::TfPing>([&](diag::TfPing *w) {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w->Ping().PocPrij >= 1; }));
    EXPECT_TRUE(w->findChild<QWidget *>(S("ImRed1"))->isVisible());
    EXPECT_FALSE(w->findChild<QWidget *>(S("ImRed2"))->isVisible());
    EXPECT_FALSE(w->findChild<QWidget *>(S("LabZkr22"))->isVisible());
    w->reject();
  });
  diag::ShowPing(1);
}

// A reply that ends after the pinged station's trailer carries no level
// for the far end: its bar is not drawn, as its labels are emptied.
TEST_F(PingWindow, AReplyWithoutTheFarEndsLevelDrawsNoFarEndBar) {
  link.sim.config.PingTrailer = 5;
  testsupport::AnswerModal<diag::TfPing>([&](diag::TfPing *w) {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w->Ping().PocPrij >= 1; }));
    EXPECT_TRUE(w->findChild<QWidget *>(S("ImRed1"))->isVisible());
    for (const char *bar : {"ImRed2", "ImYellow2", "ImGreen2", "ImGrafMax2"})
      EXPECT_FALSE(w->findChild<QWidget *>(S(bar))->isVisible()) << bar;
    EXPECT_EQ(text(w, "LabUro22"), QString());
    w->reject();
  });
  diag::ShowPing(2);
}

// The window opens in its compact view with the focus where Enter stops
// the ping, as the default button does, rather than on Quit.
TEST_F(PingWindow, EnterInTheCompactViewStopsThePing) {
  bool open = false;
  testsupport::AnswerModal<diag::TfPing>([&](diag::TfPing *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w->Ping().PocPrij >= 1; }));
    QWidget *focus = w->focusWidget();
    QTest::keyClick(focus ? focus : w, Qt::Key_Return);
    open = w->isVisible();
    EXPECT_EQ(w->findChild<QPushButton *>(S("Button5"))->text(), S("&Start"));
    w->reject();
  });
  diag::ShowPing(2);
  EXPECT_TRUE(open);
}

// A length emptied or typed below the range is refused by Start, by Enter
// as by the mouse, with a word: the ping stays stopped and sends nothing.
TEST_F(PingWindow, AnEmptiedOrTooShortLengthIsRefusedByStart) {
  const struct {
    const char *typed;
    bool enter;
    QString message;
  } cases[] = {
      {"", true, S("Length is empty.")},
      {"5", false, S("5 is not a valid entry. Please specify a value between 10 and 2035 for this field.")}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    testsupport::ScriptedDialogs dialogs;
    testsupport::AnswerModal<diag::TfPing>([&](diag::TfPing *w) {
      QPushButton *button = nullptr;
      QSpinBox *edit = nullptr;
      ASSERT_NO_FATAL_FAILURE(stopAndSelectTheLength(w, button, edit));
      QTest::keyClick(edit, Qt::Key_Backspace);
      QTest::keyClicks(edit, S(c.typed));
      const int sent = w->Ping().PocVysl;
      if (c.enter)
        QTest::keyClick(edit, Qt::Key_Return);
      else
        QTest::mouseClick(button, Qt::LeftButton);
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text, c.message);
      EXPECT_EQ(w->focusWidget(), edit);
      EXPECT_EQ(button->text(), S("&Start"));
      EXPECT_FALSE(w->Ping().PingBezi);
      EXPECT_EQ(w->Ping().PocVysl, sent);
      w->reject();
    });
    diag::ShowPing(2);
    EXPECT_EQ(core::Settings.PocBytePing.str(), S("100"));
  }
}

// The refusal's message box takes the window's activation: coming back,
// the length shows what was typed, to be put right.
TEST_F(PingWindow, ALengthStartRefusedStaysAsTyped) {
  core::WidgetDialogHost host;
  core::DialogHost *previous = core::SetDialogHost(&host);
  testsupport::EveryMessageBox boxes(QMessageBox::Ok);
  QString shown;
  testsupport::AnswerModal<diag::TfPing>([&](diag::TfPing *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    QPushButton *button = nullptr;
    QSpinBox *edit = nullptr;
    ASSERT_NO_FATAL_FAILURE(stopAndSelectTheLength(w, button, edit));
    QTest::keyClicks(edit, S("5"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_FALSE(w->isActiveWindow());  // the box took the activation
    // Back to the window, as the window manager gives it once the box is
    // gone (the offscreen platform gives it to nobody).
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    shown = edit->text();
    w->reject();
  });
  diag::ShowPing(2);
  core::SetDialogHost(previous);
  EXPECT_EQ(shown, S("5"));
  EXPECT_EQ(core::Settings.PocBytePing.str(), S("100"));
}

TEST(GraphLimits, OkStoresTheLimitsAndCancelKeepsThem) {
  core::Settings = core::FCFG{};
  core::Settings.BarGrafPing = {S("120"), S("100"), S("80"), S("60")};
  testsupport::AnswerModal<diag::TfNasPing>([](diag::TfNasPing *d) {
    auto *lev4 = d->findChild<QSpinBox *>(S("SpinEdit4"));
    lev4->setValue(50);
    EXPECT_EQ(lev4->value(), 50);  // "Lev 4" goes down to 50, the others to 60
    auto *lev1 = d->findChild<QSpinBox *>(S("SpinEdit1"));
    lev1->setValue(40);
    EXPECT_EQ(lev1->value(), 60);
    d->findChild<QCheckBox *>(S("CheckBox1"))->setChecked(true);
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  EXPECT_TRUE(diag::ShowGraphLimits(true));
  EXPECT_EQ(core::Settings.BarGrafPing.Mez1.str(), S("60"));
  EXPECT_EQ(core::Settings.BarGrafPing.Mez4.str(), S("50"));
  EXPECT_EQ(core::Settings.BarGrafPing.ZobrMax, 1);
  testsupport::AnswerModal<diag::TfNasPing>([](diag::TfNasPing *d) {
    EXPECT_FALSE(d->findChild<QCheckBox *>(S("CheckBox1"))->isVisible());
    d->findChild<QSpinBox *>(S("SpinEdit2"))->setValue(110);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(diag::ShowGraphLimits(false));
  EXPECT_EQ(core::Settings.BarGrafPing.Mez2.str(), S("100"));
  core::Settings = core::FCFG{};
}

// A limit the settings file holds as no number showed 60 and Ok wrote 60
// over it. Its box starts empty with a word and Ok keeps the file's text.
TEST(GraphLimits, ALimitTheFileHoldsAsNoNumberIsLeftEmptyAndKept) {
  core::Settings = core::FCFG{};
  core::Settings.BarGrafPing = {S("120"), S("ab"), S("80"), S("60")};
  testsupport::ScriptedDialogs dialogs;
  testsupport::AnswerModal<diag::TfNasPing>([](diag::TfNasPing *d) {
    EXPECT_EQ(d->findChild<QSpinBox *>(S("SpinEdit2"))->text(), QString());
    EXPECT_EQ(d->findChild<QSpinBox *>(S("SpinEdit1"))->text(), S("120"));
    auto *note = d->findChild<QLabel *>(S("labLimitKept"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(S("\"ab\""))) << note->text().toStdString();
    QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
  });
  EXPECT_TRUE(diag::ShowGraphLimits(true));
  EXPECT_TRUE(dialogs.messages.isEmpty());
  const auto &b = core::Settings.BarGrafPing;
  EXPECT_EQ(QStringList({b.Mez1.str(), b.Mez2.str(), b.Mez3.str(), b.Mez4.str()}),
            QStringList({S("120"), S("ab"), S("80"), S("60")}));
  core::Settings = core::FCFG{};
}

// A limit typed out of range or emptied is refused by Ok with a word, by
// Enter as by the mouse: the box keeps what was typed and nothing is stored.
TEST(GraphLimits, ALimitOutOfRangeOrEmptiedIsRefusedWithAWord) {
  const QString range = S(" is not a valid entry. Please specify a value between 60 and 120 for this field.");
  const struct {
    const char *spin, *typed;
    bool enter;
    QString message;
  } cases[] = {{"SpinEdit1", "0", true, S("0") + range},
               {"SpinEdit3", "5", false, S("5") + range},
               {"SpinEdit4", "", true, S("Lev 4 is empty.")},
               {"SpinEdit2", "", false, S("Lev 2 is empty.")}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.spin);
    core::Settings = core::FCFG{};
    core::Settings.BarGrafPing = {S("120"), S("100"), S("80"), S("60")};
    testsupport::ScriptedDialogs dialogs;
    testsupport::AnswerModal<diag::TfNasPing>([&](diag::TfNasPing *d) {
      auto *spin = d->findChild<QSpinBox *>(S(c.spin));
      QTest::mouseClick(spin->findChild<QLineEdit *>(), Qt::LeftButton);
      QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(spin, Qt::Key_Backspace);
      QTest::keyClicks(spin, S(c.typed));
      if (c.enter)
        QTest::keyClick(spin, Qt::Key_Return);
      else
        QTest::mouseClick(d->findChild<QPushButton *>(S("Button1")), Qt::LeftButton);
      EXPECT_TRUE(d->isVisible());
      EXPECT_EQ(d->focusWidget(), spin);
      EXPECT_EQ(spin->text(), S(c.typed));
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text, c.message);
      QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(diag::ShowGraphLimits(true));
    const auto &b = core::Settings.BarGrafPing;
    EXPECT_EQ(QStringList({b.Mez1.str(), b.Mez2.str(), b.Mez3.str(), b.Mez4.str()}),
              QStringList({S("120"), S("100"), S("80"), S("60")}));
  }
  core::Settings = core::FCFG{};
}

}  // namespace

// Stop or leaving the window while a ping waits: the main window's gauge is
// not left on the count-down it stopped at.
TEST_F(PingWindow, StopOrCloseWhileAPingWaitsClearsTheGauge) {
  testsupport::RecordingGauge gauge;
  link.sim.behaviour.silent = true;
  for (const char *how : {"Stop", "Esc"}) {
    SCOPED_TRACE(how);
    gauge.captions.clear();
    testsupport::AnswerModal<diag::TfPing>([&](diag::TfPing *w) {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return gauge.captions.contains(S("TimeOut:19")); }));
      if (std::string(how) == "Stop")
        QTest::mouseClick(w->findChild<QPushButton *>(S("Button5")), Qt::LeftButton);
      else
        QTest::keyClick(w, Qt::Key_Escape);
      EXPECT_EQ(gauge.captions.last(), S(" "));
      w->reject();
    });
    diag::ShowPing(2);
    EXPECT_EQ(gauge.captions.last(), S(" "));
    EXPECT_EQ(gauge.progress.last(), 0);
  }
}

// Stopped in the pause after an answer: the count-down of the answered ping
// is not left standing either.
TEST_F(PingWindow, StopInThePauseAfterAnAnswerClearsTheGauge) {
  testsupport::RecordingGauge gauge;
  core::Settings.ParObec.ProdlevaZprav = QStringLiteral("60000");
  testsupport::AnswerModal<diag::TfPing>([&](diag::TfPing *w) {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return text(w, "LabZprPrij").trimmed() == S("1"); }));
    ASSERT_TRUE(gauge.captions.last().startsWith(S("TimeOut:")));
    QTest::mouseClick(w->findChild<QPushButton *>(S("Button5")), Qt::LeftButton);
    EXPECT_EQ(gauge.captions.last(), S(" "));
    EXPECT_EQ(gauge.progress.last(), 0);
    w->reject();
  });
  diag::ShowPing(2);
}
