#include "diag/ui/tfatmer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "link/livelink.h"
#include "params/samplestation_test.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/simconfig.h"

namespace {

using testsupport::S;

class GprsSignalWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const core::FCFG linkSettings = core::Settings;  // the module table resets them
    paramstest::LoadModules();
    const QString folder = core::Settings.Adresare.KONFIG;
    core::Settings = linkSettings;
    core::Settings.Adresare.KONFIG = folder;
    core::Settings.Adresare.STA = link.dir.path();
    ASSERT_TRUE(link.startUdp());
    // Room for the station's answer on a loaded machine.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    net.setRows({S("A1\tAlpha\t1")}, {0x400101});
    net.naIa = {1};
    net.itemIndex = 0;
    // A QX-100 whose address table has IA 5 on port 1 and IA 7 on port 2;
    // the other seven entries have both route bits set and are left out.
    cfg.basic = QByteArray(120, '\0');
    cfg.basic[8] = 0x40, cfg.basic[9] = 0x01, cfg.basic[10] = 0x01;
    cfg.basic[47] = 1;
    QByteArray table = QByteArray::fromHex(
        "8001"
        "05"
        "00"
        "8001"
        "07"
        "01");
    for (int i = 0; i < 7; ++i) table += QByteArray::fromHex("82000003");
    cfg.basic.replace(11, table.size(), table);
    cfg.attach(link.sim);
  }
  void TearDown() override { paramstest::UnloadModules(); }
  QByteArray sta() const {
    QFile f(QDir(link.dir.path()).filePath(S("NONAME.STA")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  testsupport::SimConfig cfg;
};

TEST_F(GprsSignalWindow, ReportsTheAnswerAndRepeats) {
  link.sim.setAnswer(1, 0x1F, QByteArray::fromHex("011f") + "Serving\r\n\r\nChann 12");
  testsupport::AnswerModal<diag::TfATMer>([&](diag::TfATMer *w) {
    EXPECT_EQ(w->windowTitle(), S("GPRS receive signal strength measuring Alpha"));
    const QStringList memo = w->MemoLines();
    EXPECT_EQ(memo, (QStringList{S("Private network address : 8001"), QString(), S("User interface address"),
                                 S("Port 1     : 5"), S("Port 2     : 7"), S("Port 3     :"), S("Serving"),
                                 QString(), S("Chann 12")}));
    link.sim.setAnswer(1, 0x1F, QByteArray::fromHex("011f") + "Again\r\n");
    QTest::mouseClick(w->findChild<QPushButton *>(S("butOpakovat")), Qt::LeftButton);
    EXPECT_EQ(w->MemoLines().value(6), S("Again"));
    QTest::mouseClick(w->findChild<QPushButton *>(S("butKonec")), Qt::LeftButton);
  });
  diag::ShowGprsSignalMeasurement();
  const auto sent = link.requestsOf(0x1F);
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].frame.data, QByteArray::fromHex("011f") + "AT^MONI;^MONP\r\n");
  const QByteArray log = sta();
  EXPECT_EQ(log.count("----------AT comm. tunneling--------------\r\nA1\tAlpha\t1\r\n"), 2);
  EXPECT_TRUE(log.contains("Port 2     : 7\r\nPort 3     :\r\nServing\r\n\r\nChann 12\r\n" +
                           QByteArray(77, '-') + "\r\n"));
}

// Enter while Repeat's request waits (Repeat, the default button, is
// disabled meanwhile) presses neither Help nor Quit: the focus stays on the
// window and goes back to Repeat with the answer.
TEST_F(GprsSignalWindow, EnterWhileTheRepeatWaitsLeavesTheWindowOpen) {
  link.sim.setAnswer(1, 0x1F, QByteArray::fromHex("011f") + "Serving\r\n");
  testsupport::AnswerModal<diag::TfATMer>([&](diag::TfATMer *w) {
    auto *repeat = w->findChild<QPushButton *>(S("butOpakovat"));
    link.sim.behaviour.delayMs = 300;
    const qsizetype before = link.requestsOf(0x1F).size();
    QWidget *during = nullptr;
    QTimer::singleShot(0, w, [&] {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return link.requestsOf(0x1F).size() > before; }));
      // The key goes where the window's focus is.
      during = w->focusWidget();
      QTest::keyClick(during ? during : w, Qt::Key_Return);
    });
    QTest::mouseClick(repeat, Qt::LeftButton);
    EXPECT_EQ(during, w) << (during ? during->objectName().toStdString() : "");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->focusWidget(), repeat);
    w->reject();
  });
  diag::ShowGprsSignalMeasurement();
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(GprsSignalWindow, RepeatWaitsForTheFirstMeasurement) {
  link.sim.setAnswer(1, 0x1F, QByteArray::fromHex("011f") + "Serving\r\n");
  link.sim.behaviour.delayMs = 700;  // the configuration read is still waiting
  // While the configuration is read, Enter (Repeat is the default button)
  // and a click on Repeat send nothing.
  bool pressed = false;
  QTimer during;
  during.setInterval(10);
  QObject::connect(&during, &QTimer::timeout, [&] {
    QWidget *w = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
      if (t->objectName() == S("fATMer") && t->isVisible()) w = t;
    if (!w || link.requestsOf(0x05).isEmpty() || pressed) return;
    pressed = true;
    auto *repeat = w->findChild<QPushButton *>(S("butOpakovat"));
    EXPECT_FALSE(repeat->isEnabled());
    QTest::keyClick(w, Qt::Key_Return);
    QTest::mouseClick(repeat, Qt::LeftButton);
  });
  during.start();
  testsupport::AnswerModal<diag::TfATMer>([&](diag::TfATMer *w) {
    EXPECT_TRUE(w->findChild<QPushButton *>(S("butOpakovat"))->isEnabled());
    QTest::mouseClick(w->findChild<QPushButton *>(S("butKonec")), Qt::LeftButton);
  });
  diag::ShowGprsSignalMeasurement();
  during.stop();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(link.requestsOf(0x1F).size(), 1);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(GprsSignalWindow, UnansweredRequestShowsCommErrorThenTheWindow) {
  link.sim.setHandler(1, 0x1F, [](const testsupport::SimRequest &) { return std::optional<QByteArray>(); });
  // Short, as the command gets no answer: set as the configuration read goes
  // out, whose own wait was fixed as it was sent.
  link.sim.setFrameHook([](const testsupport::SimRequest &r, QByteArray &) {
    if (r.cls() == 1 && r.code() == 0x05) {
      core::Settings.ParObec.TimeOutPrijem = QStringLiteral("2000");
      core::Settings.ParObec.TimeOutInst = QStringLiteral("2000");
    }
    return false;
  });
  bool shown = false;
  testsupport::AnswerModal<diag::TfATMer>([&](diag::TfATMer *w) {
    shown = true;
    EXPECT_TRUE(w->findChild<QPushButton *>(S("butOpakovat"))->isEnabled());
    w->reject();
  });
  diag::ShowGprsSignalMeasurement();
  EXPECT_TRUE(shown);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Comm. error."));
  EXPECT_TRUE(sta().isEmpty());
}

}  // namespace
