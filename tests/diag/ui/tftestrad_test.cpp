#include "diag/ui/tftestrad.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controls/ui/keychar.h"
#include "core/ui/widgetdialoghost.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "params/samplestation_test.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/simconfig.h"

namespace {

using testsupport::S;

QStringList items(QListWidget *l) {
  QStringList out;
  for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

// The tested and the second station are one simulated QX-100 (IA 1) on the
// cable.
class RadioLinkTestWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const core::FCFG linkSettings = core::Settings;  // the module table resets them
    paramstest::LoadModules();
    const QString folder = core::Settings.Adresare.KONFIG;
    core::Settings = linkSettings;
    core::Settings.Adresare.KONFIG = folder;
    core::Settings.Adresare.STA = link.dir.path();
    core::Settings.Adresare.Sestavy = link.dir.path();
    core::Settings.PocBytePing = QStringLiteral("20");
    ASSERT_TRUE(link.startPty());
    // Room for the station's answer on a loaded machine.
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    ASSERT_TRUE(testsupport::ChooseAlpha(net));

    cfg.basic = QByteArray(120, '\0');
    cfg.basic[8] = 0x40, cfg.basic[9] = 0x01, cfg.basic[10] = 0x01;
    cfg.basic[47] = 1;
    cfg.basic[99] = 9;
    cfg.basic[108] = 9;
    cfg.ports[1] = {9, QByteArray::fromHex("00140d0100")};
    cfg.ports[2] = {9, QByteArray::fromHex("00140d0100")};
    cfg.attach(link.sim);
    link.sim.setHandler(1, 6, [this](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      writes << r.frame.data;
      return QByteArray::fromHex("010600");
    });
    link.sim.setAnswer(1, 0x1B, QByteArray::fromHex("011b00000080"));

    QByteArray block = cfg.basic;
    block[57] = 3;  // the test's channel
    testFile = writeFile("test.rf", block);
    block[57] = 5;
    afterFile = writeFile("after.rf", block);
    auto &p = core::Settings.ParTestRad;
    p.cSouborTest = testFile;
    p.cSouborPoTestu = afterFile;
    p.cAdrProtistanice = 1;
    p.cPocTestZprav = 2;
  }
  void TearDown() override { paramstest::UnloadModules(); }
  QString writeFile(const char *name, const QByteArray &bytes) {
    const QString path = QDir(link.dir.path()).filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Starts the test and closes the window once both configurations are
  // written and the test has stopped; gives the progress list then.
  QStringList runUntilTwoWrites() {
    QStringList shown;
    testsupport::AnswerModal<diag::TfTestRad>(
        [&](diag::TfTestRad *w) {
          auto *list = w->findChild<QListWidget *>(S("List"));
          QTest::mouseClick(w->findChild<QPushButton *>(S("butStart")), Qt::LeftButton);
          ASSERT_TRUE(testsupport::WaitUntil([&] { return writes.size() >= 2 && w->Stav == 0; }))
              << items(list).join(u'\n').toStdString();
          testsupport::Pump(300);
          shown = items(list);
          w->reject();
        },
        30000);
    diag::ShowRadioLinkTest();
    return shown;
  }
  QList<QByteArray> codes() const {
    QList<QByteArray> out;
    for (const auto &r : link.sim.requests) out << r.frame.data.left(2).toHex();
    return out;
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  qlink::TMonCom terminal;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  testsupport::SimConfig cfg;
  QList<QByteArray> writes;
  QString testFile, afterFile;
};

TEST_F(RadioLinkTestWindow, RunsTheWholeTestAndSavesTheProtocol) {
  testsupport::AnswerModal<diag::TfTestRad>(
      [&](diag::TfTestRad *w) {
        auto *list = w->findChild<QListWidget *>(S("List"));
        auto *prot = w->findChild<QListWidget *>(S("Prot"));
        auto *start = w->findChild<QPushButton *>(S("butStart"));
        QTest::mouseClick(start, Qt::LeftButton);
        // While the test runs, Start neither restarts it nor clears it.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !writes.isEmpty(); }));
        EXPECT_FALSE(start->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(testsupport::WaitUntil([&] {
          return prot->count() > 0 || (w->Stav == 0 && list->count() > 3);
        })) << items(list).join(u'\n').toStdString();
        EXPECT_EQ(prot->count(), 17) << items(list).join(u'\n').toStdString();
        EXPECT_EQ(w->findChild<QStatusBar *>(S("StatusBar"))->findChild<QLabel *>()->text(),
                  S("End of test"));
        const QStringList p = items(prot);
        EXPECT_EQ(p.value(2), S("Serial number  :4194561"));
        EXPECT_EQ(p.value(5),
                  S("Bit error rate 2nd station:Nr of err. : 1 Ber              : 1.907378E-0006"));
        const QStringList l = items(list);
        EXPECT_EQ(l.count(S("PING ok")), 2);
        EXPECT_TRUE(l.contains(S("Measuring bit error rate from 1 to 1")));
        EXPECT_TRUE(start->isEnabled());
        dialogs.answerFile(QDir(link.dir.path()).filePath(S("prot.txt")));
        QTest::mouseClick(w->findChild<QPushButton *>(S("butUlozProt")), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton *>(S("butKonec")), Qt::LeftButton);
      },
      30000);
  diag::ShowRadioLinkTest();
  // The test configuration, then the one for after the test.
  ASSERT_EQ(writes.size(), 2);
  const QList<QByteArray> c = codes();
  EXPECT_EQ(c.count("011b"), 2);
  EXPECT_EQ(c.count("8104"), 4);
  EXPECT_EQ(c.count("8102"), 2);
  EXPECT_EQ(link.sim.requests.last().frame.data.left(2).toHex(), QByteArray("0106"));
  QFile saved(QDir(link.dir.path()).filePath(S("prot.txt")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray text = saved.readAll();
  EXPECT_TRUE(text.startsWith("Measuring file\r\n\r\nSerial number  :4194561\r\n"));
  EXPECT_TRUE(text.endsWith("Repeated messages: 0\r\n"));
}

// The second station's counters and pings are its own, and the statistics
// file keeps each reading under the station it came from, with either
// addressing the user chose: the second station is known by its IA.
TEST_F(RadioLinkTestWindow, TheSecondStationsCountersAreItsOwnAndFiledUnderItsName) {
  net.setRows({S("A1\tAlpha\t1"), S("B2\tBeta\t2")}, {0x400101, 0x400102});
  net.naIa = {1, 2};
  testsupport::StationSim beta;
  beta.config.IA = 2;
  beta.config.SN = 0x400102;
  beta.config.Stats.Days[0].Counters[0] = 7;  // Tx Mesg
  beta.setAnswer(1, 0x1B, QByteArray::fromHex("011b00000080"));
  link.sim.addStationBehind(&beta);
  link.sim.config.Stats.Days[0].Counters[0] = 5;
  core::Settings.ParTestRad.cAdrProtistanice = 2;
  for (const core::TDruhAdresovani addressing : {core::SitZnamaAdr, core::Uni}) {
    SCOPED_TRACE(int(addressing));
    core::Settings.DruhAdresovani = addressing;
    ASSERT_TRUE(testsupport::ChooseStation(net, 1));
    writes.clear();
    beta.requests.clear();
    QFile::remove(QDir(link.dir.path()).filePath(S("NONAME.STA")));
    const QStringList shown = runUntilTwoWrites();
    ASSERT_EQ(shown.value(shown.size() - 1), S("Configuration saved to station."))
        << shown.join(u'\n').toStdString();
    EXPECT_EQ(shown.mid(shown.indexOf(S("Waiting for statistics from 2")), 2),
              (QStringList{S("Waiting for statistics from 2"), S("7 0 0")}));
    int pings = 0, stats = 0;
    for (const auto &r : beta.requests) {
      pings += r.cls() == 0x81 && r.code() == 0x02;
      stats += r.cls() == 0x81 && r.code() == 0x04;
    }
    EXPECT_EQ(pings, 2);
    EXPECT_EQ(stats, 2);
    QFile sta(QDir(link.dir.path()).filePath(S("NONAME.STA")));
    ASSERT_TRUE(sta.open(QIODevice::ReadOnly));
    QStringList records;  // each reading's station line and its Tx Mesg
    for (const QByteArray &line : sta.readAll().split('\n')) {
      if (line.startsWith("Name       : ")) records << QString::fromLatin1(line.mid(13).trimmed());
      if (line.startsWith("  Tx Mesg    :") && !records.isEmpty())
        records.last() += u' ' + QString::fromLatin1(line.mid(14, 10).trimmed());
    }
    EXPECT_EQ(records, (QStringList{S("Alpha (A1, IA=1) 5"), S("Beta (B2, IA=2) 7"), S("Alpha (A1, IA=1) 5"),
                                    S("Beta (B2, IA=2) 7")}));
  }
  core::Settings.DruhAdresovani = core::SitZnamaAdr;
}

TEST_F(RadioLinkTestWindow, FailureAfterTheTestConfigurationRestoresTheStation) {
  link.sim.setAnswer(1, 0x1B, QByteArray::fromHex("011b00"));  // too short: the BER step fails
  const QStringList shown = runUntilTwoWrites();
  // The test configuration, then the one for after the test.
  ASSERT_EQ(writes.size(), 2) << shown.join(u'\n').toStdString();
  EXPECT_TRUE(shown.contains(S("Test failed, restoring the configuration after test...")));
  EXPECT_EQ(shown.count(S("Configuration saved to station.")), 2);
  EXPECT_EQ(codes().count("011b"), 1);
}

TEST_F(RadioLinkTestWindow, SecondStationAbove255IsRefusedBeforeAnyWrite) {
  core::Settings.ParTestRad.cAdrProtistanice = 300;
  testsupport::AnswerModal<diag::TfTestRad>([&](diag::TfTestRad *w) {
    auto *list = w->findChild<QListWidget *>(S("List"));
    QTest::mouseClick(w->findChild<QPushButton *>(S("butStart")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return list->count() >= 1; }));
    QTest::qWait(300);
    EXPECT_EQ(w->Stav, 0);
    EXPECT_EQ(items(list), QStringList{S("Bit error rate can be measured only towards IA 1 to 255.")});
    w->reject();
  });
  const int before = int(link.sim.requests.size());
  diag::ShowRadioLinkTest();
  EXPECT_TRUE(writes.isEmpty());
  EXPECT_EQ(link.sim.requests.size(), before);
}

// An emptied setting is refused by Start with a word, the focus on it; a
// digit past the range is refused with the beep. Nothing is sent and the
// stored settings are kept.
TEST_F(RadioLinkTestWindow, AnEmptiedSettingIsRefusedByStart) {
  testsupport::AnswerModal<diag::TfTestRad>([&](diag::TfTestRad *w) {
    auto *tabs = w->findChild<QTabBar *>();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    const auto clear = [w](const char *name) {
      auto *spin = w->findChild<QSpinBox *>(S(name));
      QTest::mouseClick(spin->findChild<QLineEdit *>(), Qt::LeftButton);
      QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(spin, Qt::Key_Backspace);
      return spin;
    };
    const struct {
      const char *spin, *message;
    } cases[] = {{"ePocTestZprav", "Number of test messages is empty."},
                 {"eAdrProtistanice", "2nd station interface address is empty."}};
    for (const auto &c : cases) {
      SCOPED_TRACE(c.spin);
      dialogs.messages.clear();
      QSpinBox *spin = clear(c.spin);
      QTest::mouseClick(w->findChild<QPushButton *>(S("butStart")), Qt::LeftButton);
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text, S(c.message));
      EXPECT_EQ(w->focusWidget(), spin);
      EXPECT_EQ(w->Stav, 0);
      QTest::keyClicks(spin, S("2"));
    }
    QSpinBox *ia = clear("eAdrProtistanice");
    const int beeps = controls::BeepCount();
    QTest::keyClicks(ia, S("70000"));
    EXPECT_EQ(ia->text(), S("7000"));
    EXPECT_EQ(controls::BeepCount(), beeps + 1);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  const int before = int(link.sim.requests.size());
  diag::ShowRadioLinkTest();
  EXPECT_EQ(link.sim.requests.size(), before);
  EXPECT_TRUE(writes.isEmpty());
  EXPECT_EQ(core::Settings.ParTestRad.cPocTestZprav, 2);
  EXPECT_EQ(core::Settings.ParTestRad.cAdrProtistanice, 7000);
}

// The refusal's message box takes the window's activation: coming back,
// the emptied setting stays empty, to be put right, and the stored one is
// kept.
TEST_F(RadioLinkTestWindow, ASettingStartRefusedStaysAsTyped) {
  core::WidgetDialogHost host;
  core::DialogHost *previous = core::SetDialogHost(&host);
  testsupport::EveryMessageBox boxes(QMessageBox::Ok);
  QString shown;
  testsupport::AnswerModal<diag::TfTestRad>([&](diag::TfTestRad *w) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    auto *tabs = w->findChild<QTabBar *>();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    auto *spin = w->findChild<QSpinBox *>(S("ePocTestZprav"));
    QTest::mouseClick(spin->findChild<QLineEdit *>(), Qt::LeftButton);
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(spin, Qt::Key_Backspace);
    QTest::mouseClick(w->findChild<QPushButton *>(S("butStart")), Qt::LeftButton);
    EXPECT_EQ(boxes.texts, QStringList{S("Number of test messages is empty.")});
    EXPECT_FALSE(w->isActiveWindow());  // the box took the activation
    // Back to the window, as the window manager gives it once the box is
    // gone (the offscreen platform gives it to nobody).
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    shown = spin->text();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  const int before = int(link.sim.requests.size());
  diag::ShowRadioLinkTest();
  core::SetDialogHost(previous);
  EXPECT_EQ(shown, QString());
  EXPECT_EQ(link.sim.requests.size(), before);
  EXPECT_EQ(core::Settings.ParTestRad.cPocTestZprav, 2);
}

TEST_F(RadioLinkTestWindow, StopsWhereAStepFails) {
  core::Settings.ParTestRad.cSouborTest = QDir(link.dir.path()).filePath(S("missing.rf"));
  testsupport::AnswerModal<diag::TfTestRad>([&](diag::TfTestRad *w) {
    auto *list = w->findChild<QListWidget *>(S("List"));
    QTest::mouseClick(w->findChild<QPushButton *>(S("butStart")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return list->count() >= 2; }));
    QTest::qWait(300);
    EXPECT_EQ(w->Stav, 0);
    EXPECT_EQ(items(list).last(), S("File ") + core::Settings.ParTestRad.cSouborTest + S(" not found!."));
    w->reject();
  });
  diag::ShowRadioLinkTest();
  EXPECT_TRUE(writes.isEmpty());
}

// Every way out of a test that has written the test configuration writes the
// configuration for after the test back and says so: between steps, and
// while a step waits for the bit error rate, whose reply may take 400 s and
// is cut short at once.
TEST_F(RadioLinkTestWindow, LeavingAfterTheTestConfigurationRestoresTheStation) {
  const struct {
    const char *name;
    std::function<void(diag::TfTestRad *)> leave;
  } ways[] = {
      {"Quit",
       [](diag::TfTestRad *w) {
         QTest::mouseClick(w->findChild<QPushButton *>(S("butKonec")), Qt::LeftButton);
       }},
      {"Esc", [](diag::TfTestRad *w) { QTest::keyClick(w, Qt::Key_Escape); }},
      {"close", [](diag::TfTestRad *w) { w->close(); }},
  };
  for (const bool duringStep : {false, true}) {
    if (duringStep)
      link.sim.setHandler(1, 0x1B, [](const testsupport::SimRequest &) { return std::nullopt; });
    for (const auto &way : ways) {
      SCOPED_TRACE(std::string(way.name) + (duringStep ? " during the BER wait" : " between steps"));
      writes.clear();
      dialogs.messages.clear();
      link.sim.requests.clear();
      bool waitedOut = false;
      QTimer rescue;  // ends a wait that ignored the user, so the test goes on
      rescue.setInterval(100);
      QObject::connect(&rescue, &QTimer::timeout, [] { core::StopRequest = true; });
      // The user acts while the step's wait runs, as the window's events
      // are handled inside it.
      QTimer watch;
      watch.setInterval(20);
      QElapsedTimer asked;
      QPointer<diag::TfTestRad> shown;
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!shown) return;
        if (duringStep) {
          if (!asked.isValid() && codes().contains("011b")) asked.start();
          if (!asked.isValid() || asked.elapsed() < 200) return;  // well inside the wait for the reply
        } else if (!(writes.size() == 1 && shown->Stav == 3)) {
          return;  // in the delay after the test configuration
        }
        watch.stop();
        way.leave(shown);
        QTimer::singleShot(15000, &rescue, [&] {
          if (shown && shown->isVisible()) {
            waitedOut = true;
            rescue.start();
          }
        });
      });
      testsupport::AnswerModal<diag::TfTestRad>(
          [&](diag::TfTestRad *w) {
            shown = w;
            QTest::mouseClick(w->findChild<QPushButton *>(S("butStart")), Qt::LeftButton);
            watch.start();
          },
          60000);
      diag::ShowRadioLinkTest();
      rescue.stop();
      EXPECT_FALSE(waitedOut) << "the window stayed until the reply's time-out";
      ASSERT_EQ(writes.size(), 2);
      EXPECT_NE(writes[1], writes[0]) << "the test configuration, then the one for after the test";
      EXPECT_EQ(codes().count("011b"), duringStep ? 1 : 0) << "nothing measured after leaving";
      ASSERT_EQ(dialogs.messages.size(), 1);
      EXPECT_EQ(dialogs.messages[0].text,
                S("Radio link test ended; the configuration after test was written to the station."));
    }
  }
}

// A test configuration for another module is refused before anything is
// sent: the station is as it was, so nothing is written back to it and no
// one is told it holds the test configuration.
TEST_F(RadioLinkTestWindow, ATestConfigurationRefusedForItsModuleLeavesTheStationAlone) {
  QByteArray block = cfg.basic;
  block[47] = 24;  // another station type than the station's
  core::Settings.ParTestRad.cSouborTest = writeFile("other.rf", block);
  QStringList shown;
  testsupport::AnswerModal<diag::TfTestRad>([&](diag::TfTestRad *w) {
    auto *list = w->findChild<QListWidget *>(S("List"));
    auto *start = w->findChild<QPushButton *>(S("butStart"));
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([&] {
      return items(list).contains(S("Error saving station configuration.")) && start->isEnabled();
    })) << items(list).join(u'\n').toStdString();
    shown = items(list);
    w->reject();
  });
  diag::ShowRadioLinkTest();
  EXPECT_TRUE(writes.isEmpty());
  EXPECT_EQ(shown,
            (QStringList{S("Setting default configuration..."), S("Error saving station configuration.")}));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A file too short to name its module (here a text file) is refused when it
// is loaded: written, its bytes would replace the station's address table.
TEST_F(RadioLinkTestWindow, ATestFileWithoutAModuleIdIsNotWritten) {
  core::Settings.ParTestRad.cSouborTest = writeFile("notes.rf", "Channel 3 for the link test\n");
  QStringList shown;
  testsupport::AnswerModal<diag::TfTestRad>([&](diag::TfTestRad *w) {
    auto *list = w->findChild<QListWidget *>(S("List"));
    auto *start = w->findChild<QPushButton *>(S("butStart"));
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return list->count() >= 2 && start->isEnabled(); }))
        << items(list).join(u'\n').toStdString();
    shown = items(list);
    w->reject();
  });
  diag::ShowRadioLinkTest();
  EXPECT_TRUE(writes.isEmpty());
  EXPECT_EQ(shown, (QStringList{S("Setting default configuration..."), S("Invalid file type.")}));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(RadioLinkTestWindow, FailedWritesAreRestoredOrReported) {
  // The write of the test configuration fails (it may have changed part of
  // the station); the restore then succeeds, or fails too.
  for (const bool restoreFails : {false, true}) {
    SCOPED_TRACE(restoreFails);
    writes.clear();
    dialogs.messages.clear();
    link.sim.setHandler(1, 6, [&](const testsupport::SimRequest &r) -> std::optional<QByteArray> {
      writes << r.frame.data;
      return QByteArray::fromHex(writes.size() == 1 || restoreFails ? "010601" : "010600");
    });
    const QStringList shown = runUntilTwoWrites();
    ASSERT_EQ(writes.size(), 2) << shown.join(u'\n').toStdString();
    EXPECT_NE(writes[1], writes[0]);
    const QString stillInTest = S("The station (IA 1) still holds the test configuration.");
    if (restoreFails) {
      EXPECT_TRUE(shown.contains(stillInTest)) << shown.join(u'\n').toStdString();
      bool told = false;
      for (const auto &m : dialogs.messages) told = told || m.text.contains(stillInTest);
      EXPECT_TRUE(told);
    } else {
      EXPECT_EQ(shown.last(), S("Configuration saved to station.")) << shown.join(u'\n').toStdString();
      EXPECT_FALSE(shown.contains(stillInTest));
    }
  }
}

}  // namespace
