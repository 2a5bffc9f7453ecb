#include "diag/ui/tfstat.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "core/dialoghost.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/minimiserestore.h"
#include "support/modalanswer.h"
#include "support/recordinggauge.h"
#include "support/scripteddialogs.h"

namespace {

using testsupport::S;

class StatWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.startUdp());
    // Room for the station's answer on a loaded machine.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
    core::Settings.ParObec.ProdlevaZprav = QStringLiteral("20");
    core::Settings.Adresare.STA = link.dir.path();
    ASSERT_TRUE(testsupport::ChooseAlpha(net));
    core::ProgramDir = link.dir.path();  // where "Stat.txt" goes
    auto &days = link.sim.config.Stats.Days;
    for (int d = 0; d < 4; ++d) days[size_t(d)].Counters[0] = quint32(10 * (d + 1));  // Tx Mesg
    link.sim.config.Stats.StatusA = 0x40;
  }

  static QString edit(QWidget *w, const char *name) {
    auto *e = w->findChild<QLineEdit *>(S(name));
    return e ? e->text() : S("<none>");
  }
  QByteArray sta() const {
    QFile f(QDir(link.dir.path()).filePath(S("NONAME.STA")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  qlink::TMonCom terminal;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(StatWindow, BasicReadingsShowDifferencesAndTheTypeSwitchShowsFourDays) {
  bool shown = false;
  testsupport::AnswerModal<diag::TfStat>([&](diag::TfStat *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    shown = true;
    EXPECT_EQ(w->windowTitle(), S("Name       : Alpha (A1, IA=1)"));
    EXPECT_EQ(edit(w, "e201"), S("        10"));
    EXPECT_EQ(edit(w, "r201"), QString());  // no differences on the first reading
    EXPECT_EQ(edit(w, "e315"), S("        BAD "));
    auto *tabs = w->findChild<QTabWidget *>(S("Okno1"));
    EXPECT_TRUE(tabs->isTabVisible(0));
    EXPECT_FALSE(tabs->isTabVisible(3));
    auto *typ = w->findChild<QPushButton *>(S("tlacTyp"));
    EXPECT_EQ(typ->text(), S("E&xtended"));

    link.sim.config.Stats.Days[0].Counters[0] = 13;
    QTest::mouseClick(w->findChild<QPushButton *>(S("tlacOpak")), Qt::LeftButton);
    EXPECT_EQ(edit(w, "e201"), S("        13"));
    EXPECT_EQ(edit(w, "r201"), S("       3"));
    EXPECT_EQ(edit(w, "r202"), S("       0"));

    QTest::mouseClick(typ, Qt::LeftButton);
    EXPECT_EQ(typ->text(), S("&Basic"));
    EXPECT_EQ(w->TypStat, 4);
    EXPECT_FALSE(tabs->isTabVisible(0));
    EXPECT_TRUE(tabs->isTabVisible(3));
    // Page 2, day 1 starts at Edit49 (Tx Mesg); day 4 at Edit85.
    EXPECT_EQ(edit(w, "Edit49"), S("        13"));
    EXPECT_EQ(edit(w, "Edit85"), S("        40"));
    EXPECT_EQ(edit(w, "Edit111"), S("        BAD "));  // the states for day 1 only
    EXPECT_EQ(edit(w, "Edit122"), QString());          // DSR3 of day 2 stays empty
    QTest::keyClick(w, Qt::Key_Escape);
  });
  diag::Statistika(0);
  EXPECT_TRUE(shown);
  QList<QByteArray> data;
  for (const auto &r : link.sim.requests) data << r.frame.data;
  EXPECT_EQ(data, (QList<QByteArray>{QByteArray::fromHex("810400"), QByteArray::fromHex("810400"),
                                     QByteArray::fromHex("810404")}));
  EXPECT_EQ(sta().count("Name       : Alpha (A1, IA=1)"), 3);
  QFile txt(QDir(link.dir.path()).filePath(S("Stat.txt")));
  ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
  const QByteArray stat = txt.readAll();
  EXPECT_TRUE(stat.startsWith("                   Day      Day-1      Day-2      Day-3\r\n"))
      << stat.left(200).toStdString();
}

TEST_F(StatWindow, CyclicReadingRepeatsUntilStopped) {
  testsupport::AnswerModal<diag::TfStat>([&](diag::TfStat *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    auto *cyclic = w->findChild<QPushButton *>(S("Button1"));
    QTest::mouseClick(cyclic, Qt::LeftButton);
    EXPECT_EQ(cyclic->text(), S("Stop"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return link.sim.requests.size() >= 4; }));
    QTest::mouseClick(cyclic, Qt::LeftButton);
    EXPECT_EQ(cyclic->text(), S("Cyclic"));  // the caption it opened with
    testsupport::Pump(100);
    const auto count = link.sim.requests.size();
    testsupport::Pump(200);
    EXPECT_EQ(link.sim.requests.size(), count);
    EXPECT_FALSE(edit(w, "r201").isEmpty());
    w->reject();
  });
  diag::Statistika(0);
}

// Restored from the task bar, the window goes on reading as its Stop says.
TEST_F(StatWindow, CyclicReadingGoesOnAfterTheWindowIsRestored) {
  testsupport::AnswerModal<diag::TfStat>([&](diag::TfStat *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    auto *cyclic = w->findChild<QPushButton *>(S("Button1"));
    QTest::mouseClick(cyclic, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return link.sim.requests.size() >= 2; }));
    ASSERT_TRUE(testsupport::MinimiseAndRestore(w));
    const auto count = link.sim.requests.size();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return link.sim.requests.size() >= count + 3; }, 10000));
    EXPECT_EQ(cyclic->text(), S("Stop"));
    QTest::mouseClick(cyclic, Qt::LeftButton);
    w->reject();
  });
  diag::Statistika(0);
}

// One read at a time: Repeat and the type switch cannot start a read while
// a cyclic one waits, and a cyclic tick starts none inside Repeat's read.
TEST_F(StatWindow, NoReadStartsWhileAnotherWaits) {
  const auto asked = [this] {
    int n = 0;
    for (const auto &r : link.sim.requests) n += r.cls() == 0x81 && r.code() == 0x04;
    return n;
  };
  testsupport::AnswerModal<diag::TfStat>([&](diag::TfStat *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    auto *repeat = w->findChild<QPushButton *>(S("tlacOpak"));
    auto *typ = w->findChild<QPushButton *>(S("tlacTyp"));
    auto *cyclic = w->findChild<QPushButton *>(S("Button1"));
    link.sim.behaviour.delayMs = 400;
    int before = asked();
    // Inside the cyclic read's wait: the station has its request.
    bool pressed = false;
    QTimer during;
    during.setInterval(10);
    QObject::connect(&during, &QTimer::timeout, [&] {
      if (pressed || asked() == before) return;
      pressed = true;
      EXPECT_FALSE(repeat->isEnabled());
      EXPECT_FALSE(typ->isEnabled());
      QTest::mouseClick(repeat, Qt::LeftButton);
      QTest::mouseClick(typ, Qt::LeftButton);
      EXPECT_EQ(asked(), before + 1);
      QTest::mouseClick(cyclic, Qt::LeftButton);  // stop
    });
    during.start();
    QTest::mouseClick(cyclic, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return pressed && repeat->isEnabled(); }));
    during.stop();
    EXPECT_EQ(asked(), before + 1);

    // "Cyclic" pressed while Repeat's read waits: its first tick falls into
    // that read and is left out; the next comes after the pause.
    core::Settings.ParObec.ProdlevaZprav = QStringLiteral("60000");
    before = asked();
    QTimer::singleShot(0, w, [&] {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return asked() > before; }));
      QTest::mouseClick(cyclic, Qt::LeftButton);
    });
    QTest::mouseClick(repeat, Qt::LeftButton);
    EXPECT_EQ(asked(), before + 1);
    QTest::mouseClick(cyclic, Qt::LeftButton);  // stop
    w->reject();
  });
  diag::Statistika(0);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Enter while Repeat's or the type switch's read waits (both disabled
// meanwhile) starts no cyclic reading: the focus stays on the window and
// goes back to the button once the answer is in.
TEST_F(StatWindow, EnterWhileAReadWaitsStartsNothing) {
  const auto asked = [this] {
    int n = 0;
    for (const auto &r : link.sim.requests) n += r.cls() == 0x81 && r.code() == 0x04;
    return n;
  };
  testsupport::AnswerModal<diag::TfStat>([&](diag::TfStat *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    auto *cyclic = w->findChild<QPushButton *>(S("Button1"));
    const QString off = cyclic->text();
    link.sim.behaviour.delayMs = 300;
    for (const char *name : {"tlacOpak", "tlacTyp"}) {
      SCOPED_TRACE(name);
      auto *button = w->findChild<QPushButton *>(QString::fromLatin1(name));
      const int before = asked();
      QWidget *during = nullptr;
      QTimer::singleShot(0, w, [&] {
        ASSERT_TRUE(testsupport::WaitUntil([&] { return asked() > before; }));
        during = w->focusWidget();
        QTest::keyClick(during ? during : w, Qt::Key_Return);
      });
      QTest::mouseClick(button, Qt::LeftButton);
      EXPECT_EQ(during, w);
      EXPECT_EQ(cyclic->text(), off);  // not switched to "Stop"
      EXPECT_EQ(w->focusWidget(), button);
      testsupport::Pump(100);
      EXPECT_EQ(asked(), before + 1);
    }
    w->reject();
  });
  diag::Statistika(0);
}

// A type switch the station does not answer leaves the window as it was:
// its caption, the view shown and what Repeat then reads stay the basic ones.
TEST_F(StatWindow, AnUnansweredTypeSwitchKeepsTheShownType) {
  testsupport::AnswerModal<diag::TfStat>([&](diag::TfStat *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    auto *typ = w->findChild<QPushButton *>(S("tlacTyp"));
    auto *tabs = w->findChild<QTabWidget *>(S("Okno1"));
    link.sim.behaviour.silent = true;
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("600");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("600");
    QTest::mouseClick(typ, Qt::LeftButton);
    EXPECT_EQ(typ->text(), S("E&xtended"));
    EXPECT_EQ(w->TypStat, 0);
    EXPECT_TRUE(tabs->isTabVisible(0));
    link.sim.behaviour.silent = false;
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
    QTest::mouseClick(w->findChild<QPushButton *>(S("tlacOpak")), Qt::LeftButton);
    EXPECT_TRUE(tabs->isTabVisible(0));
    EXPECT_EQ(typ->text(), S("E&xtended"));
    w->reject();
  });
  diag::Statistika(0);
  QList<QByteArray> data;
  for (const auto &r : link.sim.requests) data << r.frame.data;
  ASSERT_GE(data.size(), 3);
  EXPECT_EQ(data.last(), QByteArray::fromHex("810400"));  // Repeat after the failed switch
}

// "Stat.txt" that cannot be written is reported; the reading is still shown.
TEST_F(StatWindow, AnUnwritableStatTxtStillShowsTheReading) {
  ASSERT_TRUE(QDir(link.dir.path()).mkdir(S("Stat.txt")));
  bool shown = false;
  testsupport::AnswerModal<diag::TfStat>([&](diag::TfStat *w) {
    shown = true;
    EXPECT_EQ(edit(w, "e201"), S("        10"));
    EXPECT_EQ(edit(w, "e315"), S("        BAD "));
    w->reject();
  });
  diag::Statistika(0);
  EXPECT_TRUE(shown);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.contains(S("Stat.txt"))) << dialogs.messages[0].text.toStdString();
}

// The main window's time gauge counts the read down and is not left on a
// count-down once the answer is in.
TEST_F(StatWindow, TheTimeGaugeEndsItsCountDownWithTheAnswer) {
  testsupport::RecordingGauge gauge;
  bool shown = false;
  testsupport::AnswerModal<diag::TfStat>([&](diag::TfStat *w) {
    shown = true;
    EXPECT_TRUE(gauge.captions.first().startsWith(S("TimeOut:")));
    EXPECT_EQ(gauge.captions.last(), S("Data OK"));
    w->reject();
  });
  diag::Statistika(0);
  EXPECT_TRUE(shown);
}

TEST_F(StatWindow, SilentStationOpensNoWindowAndAShortReplyIsRefused) {
  link.sim.behaviour.silent = true;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("600");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("600");
  diag::TfStat form;
  EXPECT_FALSE(form.Statistika(0));
  EXPECT_FALSE(form.isVisible());
  link.sim.behaviour.silent = false;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
  // One byte short of the one-day record.
  link.sim.setAnswer(0x81, 4, link.sim.statisticsReply(0).chopped(1));
  EXPECT_FALSE(form.Statistika(0));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].kind, core::MsgKind::Error);
  EXPECT_TRUE(link.log().contains("Statistics reply too short: 161"));
  EXPECT_TRUE(sta().isEmpty());
}

TEST_F(StatWindow, StoredReplyIsShownWithoutTheReadButtons) {
  testsupport::AnswerModal<diag::TfStat>([&](diag::TfStat *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));  // a focus set before is not the application's yet
    EXPECT_FALSE(w->findChild<QPushButton *>(S("tlacOpak"))->isVisible());
    EXPECT_FALSE(w->findChild<QPushButton *>(S("Button1"))->isVisible());
    EXPECT_EQ(edit(w, "Edit37"), S("        40"));  // page 1 (Tx Data is counter 29), day 4
    w->reject();
  });
  link.sim.config.Stats.Days[3].Counters[28] = 40;
  diag::TfStat form;
  form.StatistikaObec(4, link.sim.statisticsReply(4));
  EXPECT_TRUE(link.sim.requests.isEmpty());
}

}  // namespace
