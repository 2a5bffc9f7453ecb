/*
 * Runs the monitoring window against a simulated station on a UDP link and checks what a stream of
 * frames leaves in the list, the station table, the settings and MONITOR.MON. MonitoringVF returns
 * after the run has ended or been given up, so a test arms its modal answers first and acts from
 * inside their callbacks. Frames pass through the window's decoder and come out as list lines and
 * station rows. The MonitorWindow tests use no link: they feed the window directly and let its
 * tick, or FlushListLines, move the waiting lines into the list.
 */
#include "diag/ui/tfmon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/cp1250.h"
#include "core/crcstep.h"
#include "core/translate.h"
#include "diag/monitorfile.h"
#include "diag/ui/tfviewmon.h"
#include "link/linkviewimpl.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

namespace {

using testsupport::S;

// Starts from 0xFFFF and runs two zero bytes through the checksum after the data. The zeros are
// not part of the returned bytes; the checksum follows the data high byte first, so a 10-byte
// header becomes 12 bytes.
QByteArray WithCrc16(QByteArray b) {
  const quint8 zeros[2] = {0, 0};
  quint16 crc = core::Crc16Update(0xFFFF, reinterpret_cast<const quint8 *>(b.constData()), size_t(b.size()));
  crc = core::Crc16Update(crc, zeros, 2);
  b.append(char(crc >> 8)).append(char(crc));
  return b;
}

// A short data frame of network 00A1 from TX 7 without data.
QByteArray LocalFrame(quint8 tx, quint8 level) {
  // Ten header bytes in all. The list prints the last six as network 00A1, then 5, tx, 0 and tx,
  // which is the text the tests look for.
  QByteArray h = QByteArray::fromHex(
      "00000800"
      "00a1"
      "05");
  h.append(char(tx)).append(char(0)).append(char(tx));
  // The checksum covers the header alone, not the leading four bytes or the trailing level and 3.
  // The whole frame is 4 + 12 + 2 = 18 bytes, which matters where tests cut it. A level of 80 is
  // shown as -80 in the station table.
  return QByteArray::fromHex("3333a55a") + WithCrc16(h) + QByteArray(1, char(level)) + QByteArray(1, char(3));
}

class MonitoringRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qlink::InstallLinkView();
    ASSERT_TRUE(link.startUdp());
    // Room for the station's answer on a loaded machine.
    core::Settings.ParObec.TimeOutPrijem = S("20000");
    core::Settings.ParObec.TimeOutInst = S("20000");
    core::Settings.Adresare.MON = link.dir.path();
    // A1 is the station on the link; I9 is not.
    net.setRows({S("A1\tAlpha\t1"), S("I9\tIndia\t9")}, {0x400101, 0x400109});
    net.naIa = {1, 9};
    // Acknowledges the mode request; without an acknowledgement MonitoringVF reports that the mode
    // cannot be set and no run starts.
    link.sim.setAnswer(1, 0x09, testsupport::StationSim::StatusReply(1, 0x09, 0));
  }
  // Gives an empty string when the file cannot be opened, so a missing file fails the text checks
  // instead of stopping the test.
  QString file() const {
    QFile f(QDir(link.dir.path()).filePath(S("MONITOR.MON")));
    return f.open(QIODevice::ReadOnly) ? core::FromCp1250(f.readAll()) : QString();
  }
  // Collects the mode byte of each 0x09 request in the order sent. A request too short to carry
  // one is listed as 255, so it still spoils a comparison with the expected 9, 0.
  QList<quint8> modes() const {
    QList<quint8> out;
    for (const auto &r : link.requestsOf(0x09))
      out << (r.frame.data.size() > 2 ? quint8(r.frame.data[2]) : quint8(255));
    return out;
  }

  // A local monitoring of station 1, the station on the link, with Body
  // acting in its window; the run has ended when this returns.
  void RunLocal(const std::function<void(diag::TfMon *, QListWidget *)> &body) {
    // A failed ASSERT leaves this helper alone, and the calling test goes on. The same holds for
    // an ASSERT inside a body, which leaves just that lambda.
    ASSERT_TRUE(testsupport::ChooseStation(net, 1));
    diag::TfMon window;
    bool shown = false;
    testsupport::AnswerModal<diag::TfMon>([&](diag::TfMon *w) {
      shown = true;
      body(w, w->findChild<QListWidget *>(S("List")));
    });
    window.MonitoringVF(false);
    // Without this check a window that never came up would skip the whole body and its
    // expectations unnoticed.
    EXPECT_TRUE(shown);
  }

  // Declared first and so destroyed last, after the link, the terminal and the scripted dialogs.
  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  qlink::TMonCom terminal;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(MonitoringRun, LocalStreamOverUdpFillsWindowFileAndStationTable) {
  ASSERT_TRUE(testsupport::ChooseStation(net, 1));
  // With the target on the link the run starts without the question that a remote station brings
  // up, so a single modal answer is enough.
  ASSERT_EQ(qlink::State().TargetIa, qlink::ActiveConnectedStation().IA);  // the station on the link
  // Text left by an earlier run must survive: a new run is appended to the file, not written over
  // it.
  QFile old(QDir(link.dir.path()).filePath(S("MONITOR.MON")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("earlier run\r\n");
  old.close();
  diag::TfMon window;
  bool shown = false;
  testsupport::AnswerModal<diag::TfMon>([&](diag::TfMon *w) {
    shown = true;
    auto *list = w->findChild<QListWidget *>(S("List"));
    // Split across two datagrams and mixed with noise.
    link.sim.sendRaw(QByteArray::fromHex("00ff35") + LocalFrame(7, 80).left(10));
    // The cut at 10 falls after the four leading bytes and six header bytes, so the decoder must
    // carry a half-read header from one datagram to the next.
    link.sim.sendRaw(LocalFrame(7, 80).mid(10) + LocalFrame(9, 60));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return list->count() == 2; }));
    EXPECT_EQ(w->findChild<QLabel *>(S("Label1"))->text(), diag::RadioColumnHeader);
    EXPECT_EQ(w->findChild<QLineEdit *>(S("eCisloRadku"))->text(), S("2"));
    EXPECT_TRUE(list->item(0)->text().startsWith(S(" 00A1    5   7   0   7 DATA  1    0 ----")));
    ASSERT_EQ(w->Stations.Rows.size(), 2);
    EXPECT_EQ(w->Stations.Rows[0].Ia, 7);
    QTest::mouseClick(w->findChild<QPushButton *>(S("bQuit")), Qt::LeftButton);
  });
  window.MonitoringVF(false);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(qlink::State().MonitoringActive);
  // A run makes exactly two mode requests, 9 first and 0 last.
  EXPECT_EQ(modes(), (QList<quint8>{9, 0}));
  const QStringList lines = file().split(S("\r\n"));
  ASSERT_GE(lines.size(), 6) << file().toStdString();
  EXPECT_EQ(lines[0], S("earlier run"));
  // The earlier text ends with a line break, so this empty entry is a blank line written ahead of
  // the new run.
  EXPECT_EQ(lines[1], QString());
  EXPECT_TRUE(lines[2].startsWith(S("MOnitoring at station nr. :Alpha Time: ")));
  EXPECT_EQ(lines[3], S(" ") + diag::RadioColumnHeader);
  EXPECT_TRUE(lines[4].startsWith(S(" 00A1    5   7")));
  // The file reads back as one run of two messages.
  QList<diag::TMonHlavicky> runs;
  ASSERT_TRUE(diag::LoadMonitorFile(QDir(link.dir.path()).filePath(S("MONITOR.MON")), runs));
  // The stray "earlier run" text does not count as a run when the file is loaded.
  ASSERT_EQ(runs.size(), 1);
  EXPECT_EQ(runs[0].Zprava.size(), 2);
}

TEST_F(MonitoringRun, AFrameCutOnTheWayIsDroppedAndTheNextOnesDecoded) {
  RunLocal([&](diag::TfMon *w, QListWidget *list) {
    // The station's stream stops within a header; the next frames come after
    // a pause longer than the link's split time-out.
    link.sim.sendRaw(LocalFrame(5, 90).left(12));
    // Twelve bytes are the four leading ones and eight of the header, so the decoder is left in
    // the middle of a frame. Waiting for a non-zero state first proves the bytes arrived;
    // otherwise the wait for zero would pass at once on an idle decoder.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w->Decoder.State() != 0; }));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w->Decoder.State() == 0; }));
    link.sim.sendRaw(LocalFrame(7, 80) + LocalFrame(9, 60));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return list->count() == 2; }));
    EXPECT_TRUE(list->item(0)->text().startsWith(S(" 00A1    5   7   0   7 DATA")))
        << list->item(0)->text().toStdString();
    EXPECT_TRUE(list->item(1)->text().startsWith(S(" 00A1    5   9   0   9 DATA")))
        << list->item(1)->text().toStdString();
    EXPECT_EQ(w->Stations.Rows.size(), 2);
    w->reject();
  });
}

TEST_F(MonitoringRun, EnterAndARestoredWindowLeaveTheRunAsItWas) {
  // Puts the settings back from its destructor, so they are restored even when an ASSERT leaves
  // the test early. It must be created before the settings are changed.
  struct Keep {
    core::TParObec kept = core::Settings.ParObec;
    ~Keep() { core::Settings.ParObec = kept; }
  } keep;
  // The filter lets through network 00A1, the one LocalFrame uses, so the frames below still reach
  // the list.
  core::Settings.ParObec.FiltrovatSit = 1;
  core::Settings.ParObec.SitFiltr = S("00A1");
  core::Settings.ParObec.MonZobrVse = 0;
  RunLocal([&](diag::TfMon *w, QListWidget *list) {
    auto *count = w->findChild<QLineEdit *>(S("eCisloRadku"));
    link.sim.sendRaw(LocalFrame(7, 80));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return list->count() == 1; }));

    // The status bar's switches clicked off and on again, then Enter where
    // a click left the focus: in the list, then in the filter.
    for (const char *panel : {"Panel3", "Panel3", "Panel2", "Panel2"})
      QTest::mouseClick(w->findChild<QPushButton *>(QString::fromLatin1(panel)), Qt::LeftButton);
    // Item views take mouse events on their viewport, and the item's rectangle is given in
    // viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    // In a Qt dialog an Enter that the focused widget leaves alone can press a push button, such
    // as a switch just clicked. The settings and the open window show that it did not.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(core::Settings.ParObec.FiltrovatSit, 1);
    auto *tabs = w->findChild<QTabWidget *>(S("PageControl1"));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    auto *filter = w->findChild<QLineEdit *>(S("eFiltrSite"));
    QTest::mouseClick(filter, Qt::LeftButton);
    // Without focus in the filter, the Enter below would prove nothing about it.
    ASSERT_TRUE(filter->hasFocus());
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(core::Settings.ParObec.FiltrovatSit, 1);
    EXPECT_EQ(core::Settings.ParObec.MonZobrVse, 0);

    // Minimised and brought back: the lines and the stations heard stay.
    w->showMinimized();
    w->showNormal();
    EXPECT_EQ(count->text(), S("1"));
    EXPECT_EQ(w->Stations.Rows.size(), 1);
    link.sim.sendRaw(LocalFrame(9, 60));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return list->count() == 2; }));
    EXPECT_EQ(count->text(), S("2"));
    EXPECT_EQ(w->Stations.Rows.size(), 2);
    w->reject();
  });
  // Still one 9 and one 0: neither Enter nor the restored window sent another mode request.
  EXPECT_EQ(modes(), (QList<quint8>{9, 0}));
}

TEST_F(MonitoringRun, ARunRecordedUnderADictionaryOpensInTheViewer) {
  // The run line goes through the dictionary; the viewer must look for the
  // same text or the recorded run never shows.
  const QString dct = QDir(link.dir.path()).filePath(S("q.dct"));
  {
    QFile f(dct);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The dictionary pairs a quoted source line with a quoted translation line, in code page 1250
    // like the monitor file.
    f.write("\"MOnitoring at station nr. :\"\r\n\"" + core::ToCp1250(S("Monitorování stanice č. :")) +
            "\"\r\n");
  }
  ASSERT_TRUE(core::LoadDictionary(dct));
  // The dictionary is shared by the whole program, so it is released on each way out of the test;
  // the other tests expect the English texts. It stays loaded while the viewer opens the file.
  struct Release {
    ~Release() { core::ReleaseTranslation(); }
  } release;
  RunLocal([&](diag::TfMon *w, QListWidget *list) {
    link.sim.sendRaw(LocalFrame(7, 80));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return list->count() == 1; }));
    QTest::mouseClick(w->findChild<QPushButton *>(S("bQuit")), Qt::LeftButton);
  });
  ASSERT_TRUE(file().contains(S("Monitorování stanice č. :Alpha"))) << file().toStdString();

  diag::TfViewMon viewer;
  ASSERT_TRUE(viewer.Open(QDir(link.dir.path()).filePath(S("MONITOR.MON"))));
  auto *runs = viewer.findChild<QListWidget *>(S("ListHlav"));
  ASSERT_EQ(runs->count(), 1);
  // The viewer found the translated run line and cut it off, leaving the station name in front.
  EXPECT_TRUE(runs->item(0)->text().startsWith(S("Alpha "))) << runs->item(0)->text().toStdString();
  EXPECT_EQ(viewer.CelkemRadku, 1);
}

TEST_F(MonitoringRun, RemoteAnswersAfterTheQuestion) {
  ASSERT_TRUE(testsupport::ChooseStation(net, 2));  // not on the link: the question comes
  diag::TfMon window;
  testsupport::AnswerModal<diag::TfMonOt>(
      [](diag::TfMonOt *d) { QTest::mouseClick(d->findChild<QPushButton *>(S("bYes")), Qt::LeftButton); });
  bool shown = false;
  // The monitoring window comes up after the question is answered, so its answer is armed a little
  // later, from the event loop that the question itself runs.
  QTimer::singleShot(300, [&] {
    testsupport::AnswerModal<diag::TfMon>(
        [&](diag::TfMon *w) {
          shown = true;
          // Unlike LocalFrame, the remote answer carries the header without the 3333a55a lead-in.
          // Network 0A0B differs from the local frames, so the list line can have come from this
          // answer alone.
          QByteArray answer = QByteArray::fromHex("010e020001");
          answer +=
              WithCrc16(QByteArray::fromHex("000008000a0b05070007")) + QByteArray::fromHex("4603000003e8");
          answer.append(QByteArray(3, '\0'));
          // Driven by a timer of the window's own loop, never by a wait in
          // here: the window may be found while a remote poll of its own
          // runs the event loop, and that poll must end for answers to count.
          auto *list = w->findChild<QListWidget *>(S("List"));
          auto *driver = new QTimer(w);
          // This callback returns before the timer fires, so the clock and the counter are shared
          // pointers held by the slot; references to locals would dangle.
          auto clock = std::make_shared<QElapsedTimer>();
          auto sent = std::make_shared<int>(0);
          clock->start();
          driver->setInterval(500);
          QObject::connect(driver, &QTimer::timeout, w, [this, w, list, driver, clock, sent, answer] {
            if (list->count() > 0) {
              driver->stop();
              EXPECT_TRUE(list->item(0)->text().startsWith(S(" 0A0B    5   7   0   7 DATA  1    0 ----")))
                  << list->item(0)->text().toStdString();
              w->accept();
              return;
            }
            // The link keeps one received message: the station's reply to
            // the mode request (late on a busy machine) passes before the
            // data, and the data is sent again while nothing shows.
            const bool modeAnswered =
                qlink::State().ReceivedMessage[1] == 1 && qlink::State().ReceivedMessage[2] == 9;
            // Holds back the first send alone, for at most 8 seconds; later ticks send whether or
            // not the reply was seen.
            if (*sent == 0 && !modeAnswered && clock->elapsed() < 8000) return;
            // Gives up after 60 sends. At 500 ms each, after a wait of up to 8 s, that is about 38
            // s, below the 45000 passed to AnswerModal. The reject closes the window so that
            // MonitoringVF can return.
            if (*sent == 60) {
              driver->stop();
              ADD_FAILURE() << "no line for the remote answer";
              w->reject();
              return;
            }
            ++*sent;
            link.sim.sendRaw(link.sim.buildMessage(answer, testsupport::SimTransport::Udp));
          });
          driver->start();
        },
        45000);
  });
  window.MonitoringVF(false);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(window.FLinkou);
  EXPECT_EQ(modes(), (QList<quint8>{9, 0}));
}

TEST_F(MonitoringRun, CancelSendsNothingAndRefusalOpensNoFile) {
  ASSERT_TRUE(testsupport::ChooseStation(net, 2));
  diag::TfMon window;
  testsupport::AnswerModal<diag::TfMonOt>([](diag::TfMonOt *d) { d->reject(); });
  window.MonitoringVF(false);
  EXPECT_TRUE(modes().isEmpty());
  EXPECT_FALSE(QFile::exists(QDir(link.dir.path()).filePath(S("MONITOR.MON"))));

  // The station does not acknowledge the mode.
  link.sim.behaviour.silent = true;
  // The station is silent now, so the wait must run out; short time-outs keep the test quick.
  core::Settings.ParObec.TimeOutPrijem = S("600");
  core::Settings.ParObec.TimeOutInst = S("600");
  ASSERT_TRUE(testsupport::ChooseStation(net, 1));
  // Queued before the call, because the message appears while MonitoringVF is still running.
  dialogs.answerMessage(core::mbOk);
  window.MonitoringVF(false);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, S("Monitoring mode can not set."));
  // The file is opened after the mode is acknowledged, so a refused start leaves nothing behind.
  EXPECT_FALSE(QFile::exists(QDir(link.dir.path()).filePath(S("MONITOR.MON"))));
}

TEST(MonitorWindow, ListFollowsTheTrafficUntilAnEarlierLineIsSelected) {
  diag::TfMon w;
  auto *list = w.findChild<QListWidget *>(S("List"));
  w.AddMonitorLine(S("a"));
  w.AddMonitorLine(S("b"));
  EXPECT_EQ(list->count(), 0);  // lines wait for the next tick
  ASSERT_TRUE(testsupport::WaitUntil([&] { return list->count() == 2; }));
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(w.findChild<QLineEdit *>(S("eCisloRadku"))->text(), S("2"));
  // Selecting an earlier line stops the list from following; selecting the last line, as done
  // below with row 2, makes it follow again.
  list->setCurrentRow(0);
  w.AddMonitorLine(S("c"));
  w.FlushListLines();
  EXPECT_EQ(list->currentRow(), 0);
  list->setCurrentRow(2);
  w.AddMonitorLine(S("d"));
  w.FlushListLines();
  EXPECT_EQ(list->currentRow(), 3);
  EXPECT_EQ(list->item(3)->text(), S("d"));
  // Status texts: a second run starts from zero.
  w.GMonSec = 3725;
  // 3725 s is 1 h, 2 min and 5 s, and 372.5 of 3725 gives 10.0%. With one second elapsed the same
  // air time would be 37250%, so the text is capped at 100.0%.
  w.Decoder.ChannelAirTime = 372.5;
  EXPECT_EQ(w.ElapsedText(), S("01:02:05"));
  EXPECT_EQ(w.ChannelText(), S("Channel used:10.0%"));
  w.GMonSec = 1;
  EXPECT_EQ(w.ChannelText(), S("Channel used:100.0%"));
}

}  // namespace

namespace {

TEST(MonitorWindow, AFullListDropsItsOldestLinesInHundreds) {
  diag::TfMon w;
  auto *list = w.findChild<QListWidget *>(S("List"));
  for (int i = 0; i < 99990; ++i) w.AddMonitorLine(QString::number(i));
  w.FlushListLines();
  ASSERT_EQ(list->count(), 99990);
  // These 20 lines bring the total to 100010. One block of 100 is dropped, not just the 10 above
  // 100000, which leaves 99910 lines starting at "100".
  for (int i = 99990; i < 100010; ++i) w.AddMonitorLine(QString::number(i));
  w.FlushListLines();
  ASSERT_EQ(list->count(), 99910);
  EXPECT_EQ(list->item(0)->text(), S("100"));
  EXPECT_EQ(list->item(list->count() - 1)->text(), S("100009"));
  EXPECT_EQ(list->currentRow(), list->count() - 1);
}

TEST(MonitorWindow, StationsHeardInTheStreamReachTheGridOnTheTick) {
  diag::TfMon w;
  auto *grid = w.findChild<QTableWidget *>(S("Grid"));
  // Three frames from two stations give three list lines but two grid rows. Station 7 is heard at
  // 80 and then 90: the last level becomes -90 while the best stays -80.
  w.Decoder.FeedBytes(LocalFrame(7, 80) + LocalFrame(9, 60) + LocalFrame(7, 90));
  w.FlushListLines();
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(0, 0)->text(), S("00A1"));
  EXPECT_EQ(grid->item(0, 1)->text(), S("7"));
  EXPECT_EQ(grid->item(0, 3)->text(), S("-90"));  // the last level heard
  EXPECT_EQ(grid->item(0, 4)->text(), S("-80"));  // the best
  EXPECT_EQ(grid->item(1, 1)->text(), S("9"));
  EXPECT_EQ(w.findChild<QListWidget *>(S("List"))->count(), 3);
}

TEST(MonitorWindow, NetworkFilterEditTakesHexDigitsOnly) {
  const QString kept = core::Settings.ParObec.SitFiltr;
  diag::TfMon w;
  auto *filter = w.findChild<QLineEdit *>(S("eFiltrSite"));
  ASSERT_TRUE(filter);
  filter->clear();
  // The x and the g are refused, the a becomes a capital, and the final 2 is dropped because four
  // digits are already in.
  QTest::keyClicks(filter, S("0x0a1g2"));
  EXPECT_EQ(filter->text(), S("00A1"));
  // Each accepted edit reaches the settings at once, which is why the test keeps the old filter
  // and puts it back at the end.
  EXPECT_EQ(core::Settings.ParObec.SitFiltr.str(), S("00A1"));
  // Enter in the filter or in the list of messages keeps the window (and
  // its run) open.
  w.show();
  auto *pages = w.findChild<QTabWidget *>(S("PageControl1"));
  // The filter sits on the second page, which must be in front before a click can give it focus.
  QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
  QTest::mouseClick(filter, Qt::LeftButton);
  QTest::keyClick(filter, Qt::Key_Return);
  EXPECT_TRUE(w.isVisible());
  QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(0).center());
  auto *list = w.findChild<QListWidget *>(S("List"));
  QTest::mouseClick(list->viewport(), Qt::LeftButton);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_TRUE(w.isVisible());
  core::Settings.ParObec.SitFiltr = kept;
}

TEST(MonitorWindow, StationPageNamesSortsAndSaves) {
  QTemporaryDir dir;
  testsupport::ScriptedDialogs dialogs;
  diag::TfMon w;
  w.UpdateMonitoredStation(0x00A1, 7, 80);
  w.UpdateMonitoredStation(0x0001, 9, 72);
  auto *grid = w.findChild<QTableWidget *>(S("Grid"));
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(0, 0)->text(), S("00A1"));

  const QString def = QDir(dir.path()).filePath(S("names.def"));
  QFile f(def);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The literal is split because a hex escape takes every hex digit that follows: joined, \xBF
  // would swallow the A1. The mark must be skipped on reading, or the first key would not match
  // network 00A1.
  f.write(
      "\xEF\xBB\xBF"
      "A1 Pump house\r\n");  // saved by an editor that marks UTF-8
  f.close();
  dialogs.answerFile(def);
  QTest::mouseClick(w.findChild<QPushButton *>(S("bDef")), Qt::LeftButton);
  EXPECT_EQ(grid->item(0, 0)->text(), S("Pump house"));
  QTest::mouseClick(w.findChild<QPushButton *>(S("bSort")), Qt::LeftButton);
  // Sorting moves network 0001 above the named one, although it was heard second.
  EXPECT_EQ(grid->item(0, 0)->text(), S("0001"));
  EXPECT_EQ(grid->item(0, 4)->text(), S("-72"));

  const QString rdm = QDir(dir.path()).filePath(S("table.RDM"));
  QFile old(rdm);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("keep");
  old.close();
  dialogs.answerFile(rdm);
  // Saving onto an existing file asks first. No must leave its content untouched; Yes, in the
  // second round, replaces it.
  dialogs.answerMessage(core::mbNo);
  QTest::mouseClick(w.findChild<QPushButton *>(S("bSave")), Qt::LeftButton);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("keep"));
  old.close();
  dialogs.answerFile(rdm);
  dialogs.answerMessage(core::mbYes);
  QTest::mouseClick(w.findChild<QPushButton *>(S("bSave")), Qt::LeftButton);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = old.readAll().split('\n');
  ASSERT_GE(lines.size(), 3);
  // Pump house is second in the grid after the sort and stands on the third line of the file.
  // Heard once, it has the same last and best level.
  EXPECT_EQ(lines[2].trimmed(), QByteArray("Pump house           7       -80        -80"));
}

}  // namespace
