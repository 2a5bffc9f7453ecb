#include "diag/ui/tfcyklping.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <optional>

#include "core/ui/widgetdialoghost.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

namespace {

using testsupport::S;

// The window over a live link, with both stations of the map chosen.
class CyclicPingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    terminal.emplace();
    // A fresh install's: room for the station's answer on a loaded machine.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.PocBytePing = QStringLiteral("30");
    net.emplace();
    net->setRows({S("A1\tAlpha\t1"), S("B2\tBeta\t2")}, {0x400101, 0x400102});
    net->naIa = {1, 2};
    net->selected[0] = net->selected[1] = 1;
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  std::optional<qlink::TMonCom> terminal;
  std::optional<testsupport::FakeNetwork> net;
};

TEST_F(CyclicPingWindow, RunsWhileActiveAndKeepsTheLength) {
  core::Settings.ParObec.ProdlevaZprav = QStringLiteral("20");
  bool shown = false;
  testsupport::AnswerModal<diag::TfCyklPing>([&](diag::TfCyklPing *w) {
    shown = true;
    ASSERT_TRUE(testsupport::WaitUntil([] { return diag::CyclicPingActive; }));
    auto *list = w->findChild<QListWidget *>(S("ZaklPopis"));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(w->findChild<QSpinBox *>(S("EditDelka"))->value(), 30);
    // A length typed and confirmed with Enter starts nothing: only the
    // button does.
    auto *length = w->findChild<QSpinBox *>(S("EditDelka"));
    QTest::mouseClick(length, Qt::LeftButton);
    QTest::keyClick(length, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(length, S("40"));
    QTest::keyClick(length, Qt::Key_Return);
    auto *start = w->findChild<QPushButton *>(S("butStart"));
    EXPECT_EQ(start->text(), S("Sta&rt"));
    EXPECT_EQ(w->Run().StavCyklPing, 0);
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(start->text(), S("Stop"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return list->item(0)->text().endsWith(S("       1")); }));
    EXPECT_EQ(link.sim.requests.first().frame.data.size(), 42);
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(start->text(), S("Sta&rt"));
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::ShowCyclicPing();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(diag::CyclicPingActive);
  EXPECT_EQ(core::Settings.PocBytePing.str(), S("40"));
}

// With serial-number addressing each row's station is pinged itself, not
// the main window's current station once for every row.
TEST_F(CyclicPingWindow, WithSerialAddressingEachStationIsPingedItself) {
  core::Settings.ParObec.ProdlevaZprav = QStringLiteral("20");
  core::Settings.DruhAdresovani = core::Uni;
  net->modifikovany = 1;  // Alpha, the main window's current station
  net->itemIndex = 0;
  testsupport::StationSim beta;
  beta.config.IA = 2;
  beta.config.SN = 0x400102;
  link.sim.addStationBehind(&beta);
  testsupport::AnswerModal<diag::TfCyklPing>([&](diag::TfCyklPing *w) {
    ASSERT_TRUE(testsupport::WaitUntil([] { return diag::CyclicPingActive; }));
    auto *list = w->findChild<QListWidget *>(S("ZaklPopis"));
    QTest::mouseClick(w->findChild<QPushButton *>(S("butStart")), Qt::LeftButton);
    const auto answered = [&](int row) { return list->item(row)->text().endsWith(S("       1")); };
    EXPECT_TRUE(testsupport::WaitUntil([&] { return answered(0) && answered(1); }))
        << list->item(1)->text().toStdString();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::ShowCyclicPing();
  core::Settings.DruhAdresovani = core::SitZnamaAdr;
  int pings = 0;
  for (const auto &r : beta.requests) pings += r.cls() == 0x81 && r.code() == 0x02;
  EXPECT_GE(pings, 1);
}

// A length emptied or typed below the range is refused by Start with a
// word: no run starts and nothing is sent.
TEST_F(CyclicPingWindow, AnEmptiedOrTooShortLengthIsRefusedByStart) {
  const struct {
    const char *typed, *message;
  } cases[] = {{"", "Length is empty."},
               {"5", "5 is not a valid entry. Please specify a value between 10 and 2035 for this field."}};
  testsupport::ScriptedDialogs dialogs;
  testsupport::AnswerModal<diag::TfCyklPing>([&](diag::TfCyklPing *w) {
    ASSERT_TRUE(testsupport::WaitUntil([] { return diag::CyclicPingActive; }));
    auto *length = w->findChild<QSpinBox *>(S("EditDelka"));
    auto *start = w->findChild<QPushButton *>(S("butStart"));
    for (const auto &c : cases) {
      SCOPED_TRACE(c.typed);
      dialogs.messages.clear();
      QTest::mouseClick(length->findChild<QLineEdit *>(), Qt::LeftButton);
      QTest::keyClick(length, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(length, Qt::Key_Backspace);
      QTest::keyClicks(length, S(c.typed));
      QTest::mouseClick(start, Qt::LeftButton);
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text, S(c.message));
      EXPECT_EQ(start->text(), S("Sta&rt"));
      EXPECT_EQ(w->Run().StavCyklPing, 0);
    }
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::ShowCyclicPing();
  EXPECT_TRUE(link.sim.requests.isEmpty());
}

// The refusal's message box takes the window's activation: coming back,
// the length shows what was typed, to be put right, and the stored length
// stays.
TEST_F(CyclicPingWindow, ALengthStartRefusedStaysAsTyped) {
  core::WidgetDialogHost host;
  core::DialogHost *previous = core::SetDialogHost(&host);
  testsupport::EveryMessageBox boxes(QMessageBox::Ok);
  QString shown;
  testsupport::AnswerModal<diag::TfCyklPing>([&](diag::TfCyklPing *w) {
    ASSERT_TRUE(testsupport::WaitUntil([] { return diag::CyclicPingActive; }));
    auto *length = w->findChild<QSpinBox *>(S("EditDelka"));
    QTest::mouseClick(length->findChild<QLineEdit *>(), Qt::LeftButton);
    QTest::keyClick(length, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(length, S("5"));
    QTest::mouseClick(w->findChild<QPushButton *>(S("butStart")), Qt::LeftButton);
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_FALSE(diag::CyclicPingActive);  // the box took the activation
    // Back to the window, as the window manager gives it once the box is
    // gone (the offscreen platform gives it to nobody).
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    ASSERT_TRUE(testsupport::WaitUntil([] { return diag::CyclicPingActive; }));
    shown = length->text();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::ShowCyclicPing();
  core::SetDialogHost(previous);
  EXPECT_EQ(shown, S("5"));
  EXPECT_EQ(core::Settings.PocBytePing.str(), S("30"));
  EXPECT_TRUE(link.sim.requests.isEmpty());
}

}  // namespace
