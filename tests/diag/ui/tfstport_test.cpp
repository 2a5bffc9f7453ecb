#include "diag/ui/tfstport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "link/livelink.h"
#include "link/moncom.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"

namespace {

using testsupport::S;

class PortStatWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    // Room for the station's answer on a loaded machine.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
    core::Settings.Adresare.STA = link.dir.path();
    ASSERT_TRUE(testsupport::ChooseAlpha(net));  // A1 chosen on the map
  }
  QByteArray sta() const {
    QFile f(QDir(link.dir.path()).filePath(S("NONAME.STA")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static QList<int> visiblePorts(diag::TfStPort *w) {
    auto *tabs = w->findChild<QTabWidget *>(S("PageControl"));
    QList<int> out;
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isTabVisible(i)) out << i + 1;
    return out;
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  qlink::TMonCom terminal;
  testsupport::FakeNetwork net;
};

TEST_F(PortStatWindow, OnePortStationShowsItsPageAndLogsIt) {
  link.sim.config.PortStats.Ports = 1;
  bool shown = false;
  testsupport::AnswerModal<diag::TfStPort>([&](diag::TfStPort *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    shown = true;
    EXPECT_EQ(w->windowTitle(), S("Port statistics:Alpha(A1, IA=1)"));
    EXPECT_EQ(visiblePorts(w), QList<int>{1});
    EXPECT_EQ(w->Field(1, 1, 1)->text(), S("1101"));
    EXPECT_EQ(w->Field(1, 4, 18)->text(), S("1418"));
    EXPECT_EQ(w->Field(1, 2, 19)->text(), S("1"));
    EXPECT_EQ(w->Field(1, 2, 20)->text(), S("0"));
    EXPECT_EQ(w->Field(2, 1, 1)->text(), S("?"));
    // Repeat reads again and logs again.
    QTest::mouseClick(w->findChild<QPushButton *>(S("tlacOpak")), Qt::LeftButton);
    EXPECT_EQ(link.requestsOf(0x13).size(), 2);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::StatistikaPort();
  EXPECT_TRUE(shown);
  EXPECT_EQ(sta().count("Port statistics:Alpha(A1, IA=1)\r\n"), 2);
  EXPECT_EQ(sta().count("Port 1\r\n"), 2);
  EXPECT_EQ(sta().count("Port 2\r\n"), 0);
}

TEST_F(PortStatWindow, AnotherStationChosenOnTheMapWhileWaitingDoesNotRenameTheAnswers) {
  net.setRows({S("A1\tAlpha\t1"), S("B2\tBeta\t2")}, {0x400101, 0x400102});
  link.sim.config.PortStats.Ports = 15;
  // The user picks Beta while Alpha's first answer is on its way.
  QObject::connect(&link.sim, &testsupport::StationSim::requestReceived, &link.sim,
                   [this](const testsupport::SimRequest &) { net.itemIndex = 1; });
  testsupport::AnswerModal<diag::TfStPort>([&](diag::TfStPort *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !w->VyberVsechZprav; }));
    EXPECT_EQ(w->windowTitle(), S("Port statistics:Alpha(A1, IA=1)"));
    w->reject();
  });
  diag::StatistikaPort();
  ASSERT_EQ(net.itemIndex, 1);
  EXPECT_FALSE(sta().contains("Beta"));
  EXPECT_TRUE(sta().contains("Port statistics:Alpha(A1, IA=1)\r\n"));
}

TEST_F(PortStatWindow, SeriesIsCollectedAndAMissingGroupAskedForAgain) {
  link.sim.config.PortStats.Ports = 15;
  link.sim.config.PortStats.SkipGroups = {1};  // ports 4-6 do not come with the series
  testsupport::AnswerModal<diag::TfStPort>([&](diag::TfStPort *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !w->VyberVsechZprav; }));
    const auto sent = link.requestsOf(0x13);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].frame.data, QByteArray::fromHex("01134c"));  // group 1
    EXPECT_EQ(visiblePorts(w).size(), 15);
    for (int p : {1, 4, 6, 10, 15})
      EXPECT_EQ(w->Field(p, 1, 1)->text(), QString::number(p * 1000 + 101)) << p;
    w->reject();
  });
  diag::StatistikaPort();
  EXPECT_EQ(sta().count("Port 15\r\n"), 1);
  EXPECT_EQ(sta().count("Port 4\r\n"), 1);
}

TEST_F(PortStatWindow, RepeatAsksAgainForAGroupLostThisTime) {
  link.sim.config.PortStats.Ports = 15;
  testsupport::AnswerModal<diag::TfStPort>([&](diag::TfStPort *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !w->VyberVsechZprav; }));
    ASSERT_EQ(link.requestsOf(0x13).size(), 1);  // the whole series came
    // The repeated series loses ports 4-6.
    link.sim.config.PortStats.SkipGroups = {1};
    QTest::mouseClick(w->findChild<QPushButton *>(S("tlacOpak")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return link.requestsOf(0x13).size() >= 3; }));
    EXPECT_EQ(link.requestsOf(0x13)[2].frame.data, QByteArray::fromHex("01134c"));  // group 1
    w->reject();
  });
  diag::StatistikaPort();
}

// The page the user clicked stays chosen when Repeat brings a new series,
// although the series first hides the pages past the third.
TEST_F(PortStatWindow, RepeatKeepsThePageTheUserChose) {
  link.sim.config.PortStats.Ports = 15;
  testsupport::AnswerModal<diag::TfStPort>([&](diag::TfStPort *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !w->VyberVsechZprav; }));
    auto *tabs = w->findChild<QTabWidget *>(S("PageControl"));
    QTabBar *bar = tabs->tabBar();
    ASSERT_TRUE(bar->rect().contains(bar->tabRect(4).center()));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center());
    ASSERT_EQ(tabs->currentIndex(), 4);  // Port5
    QTest::mouseClick(w->findChild<QPushButton *>(S("tlacOpak")), Qt::LeftButton);
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return !w->VyberVsechZprav && w->Field(15, 1, 1)->text() != S("?"); }));
    EXPECT_EQ(tabs->currentIndex(), 4);
    w->reject();
  });
  diag::StatistikaPort();
}

// Enter while the repeat waits (Repeat is disabled meanwhile) quits
// nothing: the window stays and shows the answer.
TEST_F(PortStatWindow, EnterWhileTheRepeatWaitsLeavesTheWindowOpen) {
  link.sim.config.PortStats.Ports = 1;
  bool visible = false;
  testsupport::AnswerModal<diag::TfStPort>([&](diag::TfStPort *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    auto *repeat = w->findChild<QPushButton *>(S("tlacOpak"));
    link.sim.behaviour.delayMs = 400;
    QTimer::singleShot(0, w, [&] {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return link.requestsOf(0x13).size() >= 2; }));
      QWidget *focus = w->focusWidget();
      QTest::keyClick(focus ? focus : w, Qt::Key_Return);
    });
    QTest::mouseClick(repeat, Qt::LeftButton);
    visible = w->isVisible();
    EXPECT_NE(w->Field(1, 1, 1)->text(), S("?"));
    w->reject();
  });
  diag::StatistikaPort();
  EXPECT_TRUE(visible);
}

TEST_F(PortStatWindow, SilentStationOpensNothingAndAStoredAnswerSendsNothing) {
  link.sim.behaviour.silent = true;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("600");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("600");
  diag::TfStPort form;
  EXPECT_FALSE(form.StatistikaPort());
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(sta().isEmpty());
  link.sim.requests.clear();

  qlink::TBufPevix stored;
  const QByteArray data = link.sim.portStatisticsReply(0x30, 2, 3);  // ports 2 and 3 present
  stored.Delka = qint32(data.size());
  std::copy(data.begin(), data.end(), stored.Data.begin());
  testsupport::AnswerModal<diag::TfStPort>([&](diag::TfStPort *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    EXPECT_FALSE(w->findChild<QPushButton *>(S("tlacOpak"))->isVisible());
    // Pages 2 and 3 from the flags; the two blocks are shown from port 1 on.
    EXPECT_EQ(visiblePorts(w), (QList<int>{1, 2, 3}));
    EXPECT_EQ(w->Field(1, 1, 1)->text(), S("2101"));
    w->reject();
  });
  diag::TfStPort stored_form;
  stored_form.ZjistiStatPortObecne(stored);
  EXPECT_TRUE(link.sim.requests.isEmpty());
}

}  // namespace
