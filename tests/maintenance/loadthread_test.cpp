// The firmware upload thread against the simulated loader over real UDP
// and a pseudo-terminal: the image split into batches, the end CRC, retries,
// a loader that stops answering, bad image files and the multi-station log.

#include "maintenance/loadthread.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include "core/conversions.h"
#include "core/fcfg.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "maintenance/loaderdefinitions.h"
#include "maintenance/maintenancestate.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"
#include "support/simloader.h"
#include "support/testutil.h"

using namespace maintenance;
using testsupport::S;
using testsupport::WaitUntil;

namespace {

QByteArray image(int size, int seed) {
  QByteArray b;
  for (int i = 0; i < size; ++i) b.append(char((i * 31 + seed) & 0xFF));
  return b;
}

class Upload : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(usePty() ? link.startPty() : link.startUdp());
    maintenance::ResetState();
    // Answers come well within the time-outs, however busy the machine;
    // the tests of a silent station shorten them (SilenceEndsAWait).
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    core::Settings.ParObec.TimeOutUDP = QStringLiteral("20000");
    core::Settings.ParLadovani = {1, S("4"), 0, S("20000"), S("0"), 1};
    core::Settings.Adresare.STA = link.dir.path();
    core::Settings.Adresare.KONFIG = link.dir.path();
    ASSERT_TRUE(testsupport::ChooseAlpha(net));  // as the upload function takes it
    mainImage = image(1000, 1);
    loadImage = image(300, 2);
    testsupport::WriteFile(link.dir.filePath(S("M21.BIN")), mainImage);
    testsupport::WriteFile(link.dir.filePath(S("L21.BIN")), loadImage);
    // The image files are newer than the station's firmware.
    defs(S("21 M21.BIN 8000 40000 L21.BIN 1000 8000 TYPE21 BLOCKLEN=(128,256)\n"));
    qlink::State().LoaderOwnsPort = true;
  }
  void TearDown() override {
    thread.reset();
    qlink::State().LoaderOwnsPort = false;
    maintenance::ResetState();
  }
  virtual bool usePty() const { return false; }
  // A bound for a run that waits out the given number of time-outs, far
  // above them.
  static int SilentWaitsBoundMs(int waits) {
    return waits * core::TextToInt(core::Settings.ParLadovani.TimeOutLad.str()) + 60000;
  }
  // Where a station falls silent, its time-out is what the test waits for;
  // only for a station that answers nothing before it.
  static void SilenceEndsAWait() {
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("3000");
    core::Settings.ParObec.TimeOutUDP = QStringLiteral("3000");
    core::Settings.ParLadovani.TimeOutLad = S("3000");
  }

  void defs(const QString &text) {
    const QString file = link.dir.filePath(S("DefFile.LDR"));
    testsupport::WriteFile(file, text.toLatin1());
    ASSERT_TRUE(ReadLoaderDefinitionsFrom(file, link.dir.path() + u'/'));
  }

  // A thread with the window's hooks recorded.
  void makeThread(int selected = 1) {
    thread = std::make_unique<TLoadThread>(&ui);
    thread->OnShowMessage = [this](const QString &t) { messages << t; };
    thread->OnAddLine = [this](const QString &t) { lines << t; };
    thread->OnSameDate = [this](TVyslDatum v, const QString &) {
      questions << v;
      return answer;
    };
    thread->OnPressStart = [this](bool origin) { thread->Start(origin); };
    thread->PocetVybranych = selected;
    thread->SetFwLogFile(link.dir.filePath(S("NET.FW")));
  }
  // Status request answered: the start buttons come up.
  bool statusRead() {
    thread->PocatecniAktivace();
    thread->start();
    return WaitUntil([&] { return thread->LoaderState() == 0 && thread->Display().tlacStartEnabled; });
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  testsupport::FakeNetwork net;  // a run's own network replaces it while it lives
  qlink::TMonCom terminal;       // its receive engine fills the packet ring
  testsupport::SimLoader loader{link.sim};
  QObject ui;
  std::unique_ptr<TLoadThread> thread;
  QStringList messages, lines;
  QList<TVyslDatum> questions;
  TVystupStejneDatum answer = OdZacatku;
  QByteArray mainImage, loadImage;
};

}  // namespace

TEST_F(Upload, MainPartInBatchesWithTheEndCrc) {
  makeThread();
  ASSERT_TRUE(statusRead());
  EXPECT_EQ(thread->TypStaniceLdr(), 21);
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return thread->Konec(); }, 60000)) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  // 1000 bytes, 128 per block, 4 per batch: 0x24 x3, 0xA4, then 0x24 x3 and
  // the last block of 104 bytes with 0xA4.
  QList<quint8> blocks;
  for (quint8 s : loader.subCommands)
    if (s == 0x24 || s == 0xA4) blocks << s;
  EXPECT_EQ(blocks, (QList<quint8>{0x24, 0x24, 0x24, 0xA4, 0x24, 0x24, 0x24, 0xA4}));
  EXPECT_EQ(loader.blockLengths.last(), 104);
  EXPECT_EQ(loader.blockAddresses.first(), 0x8000u);
  EXPECT_EQ(loader.blockAddresses.last(), 0x8000u + 7 * 128);
  EXPECT_EQ(loader.subCommands.mid(0, 3), (QList<quint8>{0xA0, 0xA2, 0xA8}));
  EXPECT_EQ(loader.flash(0x8000, 1000), mainImage);
  ASSERT_EQ(loader.endRequests.size(), 1);
  EXPECT_EQ(loader.endRequests[0].mid(3).toHex(),
            QByteArray::fromHex("00008000000003e8").toHex() +
                QByteArray::number(testsupport::SimLoader::Crc32(mainImage), 16).rightJustified(8, '0'));
  EXPECT_TRUE(thread->Display().StatusOk);
  EXPECT_EQ(thread->Display().Panel1Text, S("Upload OK."));
  EXPECT_TRUE(questions.isEmpty());  // the file is newer: no question
}

TEST_F(Upload, LoaderAndMainPartsInTurn) {
  core::Settings.ParLadovani.CoLadovat = 0;
  core::Settings.ParLadovani.LadVelikostBloku = 1;  // 256
  makeThread();
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return thread->Konec(); }, 60000)) << lines.join(u'\n').toStdString();
  EXPECT_EQ(loader.flash(0x1000, 300), loadImage);
  EXPECT_EQ(loader.flash(0x8000, 1000), mainImage);
  EXPECT_EQ(loader.erases, 2);
  EXPECT_EQ(loader.endRequests.size(), 2);
  EXPECT_TRUE(loader.runsLoader);  // the MAIN part went in through the loader
}

TEST_F(Upload, RejectedEndIsUploadedAgain) {
  loader.rejectEnds = 1;
  makeThread();
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return thread->Konec(); }, 60000)) << lines.join(u'\n').toStdString();
  EXPECT_EQ(loader.erases, 2);
  EXPECT_TRUE(lines.contains(S("Upload error at the end of file")));
  EXPECT_EQ(loader.flash(0x8000, 1000), mainImage);
  EXPECT_GE(thread->PocetChyb(), 0);
}

TEST_F(Upload, SameDateAsksAndCancelStops) {
  // The station's firmware is as new as the file.
  const QDate date = QFileInfo(link.dir.filePath(S("M21.BIN"))).lastModified().date();
  auto bcd = [](int v) { return quint8((v / 10) << 4 | (v % 10)); };
  loader.day = bcd(date.day());
  loader.month = bcd(date.month());
  loader.year1 = bcd(date.year() / 100);
  loader.year2 = bcd(date.year() % 100);
  answer = Zrusit;
  makeThread();
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return !questions.isEmpty() && thread->LoaderState() == 0; }, 60000));
  EXPECT_EQ(questions.first(), Stejne);
  EXPECT_EQ(loader.erases, 0);
  EXPECT_FALSE(loader.subCommands.contains(0xA6));
  // The station, switched to its loader for the MAIN part, is sent back to
  // its main firmware: it stays in service.
  EXPECT_EQ(loader.subCommands.count(0xA2), 2);
  EXPECT_FALSE(loader.runsLoader);
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Upload, SilentLoaderGivesAClearFailure) {
  SilenceEndsAWait();
  loader.silentFrom = 0;
  makeThread();
  thread->PocatecniAktivace();
  thread->start();
  ASSERT_TRUE(WaitUntil([&] { return !messages.isEmpty(); }, 60000));
  EXPECT_EQ(messages.first(), S("No answer to status request"));
  EXPECT_TRUE(lines.contains(S("No answer to status request")));
  EXPECT_EQ(thread->PocetChyb(), 1);
  // The thread ends cleanly; the lock is free again.
  thread.reset();
  EXPECT_TRUE(qlink::LoaderLock().try_lock());
  qlink::LoaderLock().unlock();
}

TEST_F(Upload, SilentDuringEraseIsRetried) {
  // Status and mode are answered: the fresh install's time-outs stay, and
  // each erase waits them out.
  loader.silentFrom = 2;  // status and mode answered, the erases not
  makeThread();
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return thread->PocetChyb() >= 2; }, SilentWaitsBoundMs(2)));
  EXPECT_TRUE(lines.contains(S("Missing acknowledge to FLASH erase")));
  EXPECT_GE(loader.subCommands.count(0xA8), 2);
  EXPECT_EQ(thread->LoaderState(), 4);  // still trying
}

TEST_F(Upload, BadImageFilesAreRefused) {
  struct Case {
    const char *name;
    QByteArray main;
    const char *message;
  };
  const Case cases[] = {
      {"empty", QByteArray(), "Missing firmware file(s)."},
      {"larger than its range", QByteArray(0x40000 - 0x8000 + 1, 'x'),
       "Firmware file is larger than its flash range."},
  };
  for (const Case &c : cases) {
    testsupport::WriteFile(link.dir.filePath(S("M21.BIN")), c.main);
    messages.clear();
    loader.subCommands.clear();
    makeThread();
    ASSERT_TRUE(WaitUntil([&] {
      if (!thread->isRunning()) {
        thread->PocatecniAktivace();
        thread->start();
      }
      return !messages.isEmpty();
    })) << c.name;
    EXPECT_TRUE(messages.first().startsWith(S(c.message))) << c.name << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(S("M21.BIN"))) << c.name;
    testsupport::Pump(100);
    EXPECT_FALSE(thread->Display().tlacStartEnabled) << c.name;
    EXPECT_EQ(loader.subCommands, QList<quint8>{0xA0}) << c.name;  // nothing but the status
    thread.reset();
  }
  // No definition for the type.
  defs(S("22 M21.BIN 8000 40000 L21.BIN 1000 8000 TYPE22\n"));
  testsupport::WriteFile(link.dir.filePath(S("M21.BIN")), mainImage);
  messages.clear();
  makeThread();
  thread->PocatecniAktivace();
  thread->start();
  ASSERT_TRUE(WaitUntil([&] { return !messages.isEmpty(); }, 60000));
  EXPECT_EQ(messages.first(), S("Type of station not found in DEFFILE.LDR"));
}

// The upload looks at the definition file itself, as read at start-up: a
// file removed since then stops it before anything but the status request
// is sent.
TEST_F(Upload, FirmwareNamesInTheDefinitionMatchTheFilesInAnyCase) {
  defs(S("21 m21.bin 8000 40000 l21.Bin 1000 8000 TYPE21\n"));
  core::Settings.ParLadovani.CoLadovat = 0;
  makeThread();
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return thread->Konec() || !messages.isEmpty(); }, 60000));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_EQ(loader.flash(0x8000, 1000), mainImage);
  EXPECT_EQ(loader.flash(0x1000, 300), loadImage);
  EXPECT_EQ(thread->Display().eJmenoSouboru, S("L21.BIN"));  // the part uploaded last is shown
}

TEST_F(Upload, ADefinitionFileRemovedSinceItWasReadStopsTheUpload) {
  ASSERT_TRUE(QFile::remove(link.dir.filePath(S("DefFile.LDR"))));
  makeThread();
  thread->PocatecniAktivace();
  thread->start();
  ASSERT_TRUE(WaitUntil([&] { return !messages.isEmpty(); }, 60000)) << "the upload went on";
  EXPECT_EQ(messages.first(), S("File not found DEFFILE.LDR"));
  testsupport::Pump(100);
  EXPECT_FALSE(thread->Display().tlacStartEnabled);
  EXPECT_EQ(loader.subCommands, QList<quint8>{0xA0});
}

namespace {
class UploadPty : public Upload {
 protected:
  bool usePty() const override { return true; }
};
}  // namespace

TEST_F(UploadPty, ConfirmedBlocksOverTheSerialLine) {
  core::Settings.ParLadovani.PotvrdLad = S("1");  // every block waits for 06 00
  makeThread();
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return thread->Konec(); }, 60000)) << lines.join(u'\n').toStdString();
  EXPECT_EQ(loader.flash(0x8000, 1000), mainImage);
  for (const testsupport::SimRequest &r : link.sim.requests)
    if (r.cls() == 1 && r.code() == 0x0A) {
      EXPECT_TRUE(r.frame.header & 0x10) << "confirmation requested";
    }
}

TEST_F(Upload, ConfirmMessagesOverUdpDoesNotWaitForAnAcknowledge) {
  // UDP frames carry no confirmation request: the station acknowledges
  // nothing, and the blocks of a batch follow each other.
  core::Settings.ParLadovani.PotvrdLad = S("1");
  makeThread();
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return thread->Konec(); }, 60000)) << lines.join(u'\n').toStdString();
  EXPECT_EQ(loader.flash(0x8000, 1000), mainImage);
  EXPECT_FALSE(lines.contains(S("Missing acknowledge,block repeated")));
  EXPECT_EQ(loader.blockAddresses.size(), 8);
}

TEST_F(Upload, MultiStationRunWritesTheLogAndSkipsDoneStations) {
  // A machine whose short time has no seconds: the log's lines keep them.
  testsupport::ScopedLocale czech(QLocale(QLocale::Czech, QLocale::CzechRepublic));
  testsupport::FakeNetwork network;
  network.setRows({S("A1\tOne\t1"), S("A2\tTwo\t2"), S("-------\tThree\t3")}, {0x400101, 0, 0x400303});
  network.selected = {1, 1, 1};
  makeThread(3);
  ASSERT_TRUE(thread->PrepareMultiRun(3));
  EXPECT_EQ(qlink::State().TargetIa, 1);
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return lines.contains(S("End of multiple programming FW")); }, 60000))
      << lines.join(u'\n').toStdString();
  EXPECT_EQ(loader.flash(0x8000, 1000), mainImage);
  EXPECT_EQ(thread->Display().procHromadne, S(" 100.0%"));  // the only reachable station
  thread.reset();
  QFile log(link.dir.filePath(S("NET.FW")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> rows = log.readAll().split('\n');
  ASSERT_EQ(rows.size(), 7) << rows.join('|').toStdString();
  EXPECT_TRUE(rows[0].startsWith("4194561 A1 One")) << rows[0].toStdString();
  EXPECT_TRUE(rows[1].startsWith(" OK Firmware successfully updated. ")) << rows[1].toStdString();
  const QRegularExpression stamp(S(" \\d\\d\\.\\d\\d\\.\\d\\d \\d?\\d:\\d\\d:\\d\\d\r$"));
  EXPECT_TRUE(stamp.match(QString::fromLatin1(rows[0])).hasMatch()) << rows[0].toStdString();
  EXPECT_TRUE(stamp.match(QString::fromLatin1(rows[1])).hasMatch()) << rows[1].toStdString();
  EXPECT_TRUE(rows[2].startsWith("0 A2 Two"));
  EXPECT_EQ(rows[3], " Station has invalid serial number.\r");
  EXPECT_TRUE(rows[4].startsWith("4195075 ------- Three"));
  EXPECT_EQ(rows[5], " Station out of network.\r");
  // A second run finds every reachable station done.
  makeThread(3);
  EXPECT_FALSE(thread->PrepareMultiRun(3));
}

TEST(FwLog, OkResultsMarkStationsDone) {
  const QByteArray log =
      "100 A1 One                                       AR=1     1.1.2026\r\n"
      " ERROR No status. 1.1.2026\r\n"
      "100 A1 One                                       AR=1     1.1.2026\r\n"
      " OK Firmware successfully updated. 1.1.2026\r\n"
      "200 A2 Two                                       AR=2     1.1.2026\r\n"
      "   ok later\r\n"
      "300 A3 Three\r\n"
      " O\r\n"
      "400 A4 Four\r\n"
      "    \r\n"
      "no-blank-line\r\n"
      " OK the previous number\r\n";
  const QMap<qint32, int> index{{100, 1}, {200, 2}, {300, 3}, {400, 4}};
  const QVector<bool> done = ReadFwLog(log, 4, [&](qint32 sn) { return index.value(sn); });
  EXPECT_EQ(done, (QVector<bool>{false, true, true, false, true}));
  EXPECT_EQ(FwIdLine(100, S("A1"), S("One"), 1, S("T")).size(), 47 + 8 + 2);
  EXPECT_EQ(FwIdLine(5, S("A"), S("B"), 0, S("T")), S("5 A B").leftJustified(47) + S("AR=     ") + S(" T"));
}

namespace {

// The ".FW" log as lines without their ends.
QStringList fwLog(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList rows = QString::fromLatin1(f.readAll()).split(u'\n');
  for (QString &r : rows) r.remove(u'\r');
  if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
  return rows;
}

}  // namespace

TEST_F(Upload, MultiStationRunGivesUpASilentStationAndGoesOn) {
  // The other stations answer: the fresh install's time-outs stay.
  struct Case {
    const char *name;
    int silentFrom;  // requests of the second station answered before it falls silent
    const char *result;
  };
  const Case cases[] = {{"silent to status", 0, " ERROR No status. "},
                        {"silent to mode", 1, " ERROR Could not switch mode "}};
  for (const Case &c : cases) {
    testsupport::FakeNetwork network;
    network.setRows({S("A1\tOne\t1"), S("A2\tTwo\t2"), S("A3\tThree\t3")}, {0x400101, 0x400202, 0x400303});
    network.selected = {1, 1, 1};
    QFile::remove(link.dir.filePath(S("NET.FW")));
    loader.answerAsAddressed = true;
    int toSecond = 0;
    link.sim.setFrameHook([&](const testsupport::SimRequest &r, QByteArray &) {
      // The second station answers its first `silentFrom` loader requests only.
      return r.cls() == 1 && r.code() == 0x0A && r.frame.address.dest == 2 && toSecond++ >= c.silentFrom;
    });
    lines.clear();
    makeThread(3);
    ASSERT_TRUE(thread->PrepareMultiRun(3));
    ASSERT_TRUE(statusRead());
    thread->Start(false);
    ASSERT_TRUE(
        WaitUntil([&] { return fwLog(link.dir.filePath(S("NET.FW"))).size() >= 6; }, SilentWaitsBoundMs(2)))
        << c.name << lines.join(u'\n').toStdString();
    thread.reset();
    link.sim.setFrameHook({});
    const QStringList rows = fwLog(link.dir.filePath(S("NET.FW")));
    EXPECT_TRUE(rows[0].startsWith(S("4194561 A1 One"))) << c.name;
    EXPECT_TRUE(rows[1].startsWith(S(" OK Firmware successfully updated. "))) << c.name;
    EXPECT_TRUE(rows[2].startsWith(S("4194818 A2 Two"))) << c.name;
    EXPECT_TRUE(rows[3].startsWith(S(c.result))) << c.name << rows[3].toStdString();
    EXPECT_TRUE(rows[4].startsWith(S("4195075 A3 Three"))) << c.name;
    EXPECT_TRUE(rows[5].startsWith(S(" OK Firmware successfully updated. "))) << c.name;
  }
}

TEST_F(Upload, MultiStationRunRecordsWhyAStationsDefinitionWasRefused) {
  // The definition file is taken away once the first station is done,
  // before the second one's status is asked for.
  testsupport::FakeNetwork network;
  network.setRows({S("A1\tOne\t1"), S("A2\tTwo\t2")}, {0x400101, 0x400202});
  network.selected = {1, 1};
  loader.answerAsAddressed = true;
  link.sim.setFrameHook([&](const testsupport::SimRequest &r, QByteArray &) {
    if (testsupport::SimLoader::IsStatusRequestTo(r, 2)) QFile::remove(link.dir.filePath(S("DefFile.LDR")));
    return false;
  });
  makeThread(2);
  ASSERT_TRUE(thread->PrepareMultiRun(2));
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  const QString log = link.dir.filePath(S("NET.FW"));
  // Asking the station again would give the same answer: the run ends.
  ASSERT_TRUE(WaitUntil([&] { return lines.contains(S("End of multiple programming FW")); }, 60000))
      << lines.join(u'\n').toStdString();
  thread.reset();
  link.sim.setFrameHook({});
  const QStringList rows = fwLog(log);
  ASSERT_EQ(rows.size(), 4) << rows.join(u'\n').toStdString();
  EXPECT_TRUE(rows[2].startsWith(S("4194818 A2 Two"))) << rows[2].toStdString();
  EXPECT_TRUE(rows[3].startsWith(S(" ERROR File not found DEFFILE.LDR "))) << rows[3].toStdString();
  EXPECT_EQ(messages, QStringList{S("File not found DEFFILE.LDR")});
}

TEST_F(Upload, StartButtonsStayDisabledWhenTheIdleStepComesInTheMiddleOfAStart) {
  // The start has disabled the buttons and clears the log; the idle step
  // enables them again before the run's first state.
  makeThread();
  ASSERT_TRUE(statusRead());
  thread->SmazatMemo = true;
  bool idleCameIn = false;
  thread->OnClearLog = [&] { idleCameIn = WaitUntil([&] { return thread->Display().tlacStartEnabled; }); };
  thread->Start(false);
  ASSERT_TRUE(idleCameIn);
  const TDataVlakna d = thread->Display();
  EXPECT_FALSE(d.tlacStartEnabled);
  EXPECT_FALSE(d.tlacOdZacEnabled);
  EXPECT_FALSE(d.tlacNastavEnabled);
  ASSERT_TRUE(WaitUntil([&] { return thread->Konec(); }, 60000)) << lines.join(u'\n').toStdString();
}

TEST_F(Upload, MultiStationRunGivesTheStartButtonsBackAtItsEndAfterARefusal) {
  // The second of three stations is of a type the definition file lacks.
  testsupport::FakeNetwork network;
  network.setRows({S("A1\tOne\t1"), S("A2\tTwo\t2"), S("A3\tThree\t3")}, {0x400101, 0x400202, 0x400303});
  network.selected = {1, 1, 1};
  loader.answerAsAddressed = true;
  link.sim.setFrameHook([&](const testsupport::SimRequest &r, QByteArray &) {
    const QByteArray &d = r.frame.data;
    if (r.cls() == 1 && r.code() == 0x0A && d.size() > 2 && quint8(d[2]) == 0xA0)
      loader.type = r.frame.address.dest == 2 ? 22 : 21;
    return false;
  });
  makeThread(3);
  ASSERT_TRUE(thread->PrepareMultiRun(3));
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return lines.contains(S("End of multiple programming FW")); }, 120000))
      << lines.join(u'\n').toStdString();
  EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
  EXPECT_TRUE(WaitUntil([&] {
    const TDataVlakna d = thread->Display();
    return d.tlacStartEnabled && d.tlacOdZacEnabled && d.tlacNastavEnabled;
  }));
  thread.reset();
  link.sim.setFrameHook({});
  const QStringList rows = fwLog(link.dir.filePath(S("NET.FW")));
  ASSERT_EQ(rows.size(), 6) << rows.join(u'\n').toStdString();
  EXPECT_TRUE(rows[1].startsWith(S(" OK "))) << rows[1].toStdString();
  EXPECT_TRUE(rows[3].startsWith(S(" ERROR "))) << rows[3].toStdString();
  EXPECT_TRUE(rows[5].startsWith(S(" OK "))) << rows[5].toStdString();
}

TEST_F(Upload, NextStationOfARunStartsWithEmptyBars) {
  // The first station is done; the second does not answer yet. Its window
  // shows no percentage of the first one's upload.
  testsupport::FakeNetwork network;
  network.setRows({S("A1\tOne\t1"), S("A2\tTwo\t2")}, {0x400101, 0x400202});
  network.selected = {1, 1};
  loader.answerAsAddressed = true;
  loader.silentStations = {2};
  makeThread(2);
  ASSERT_TRUE(thread->PrepareMultiRun(2));
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  TDataVlakna second;
  ASSERT_TRUE(WaitUntil([&] {
    second = thread->Display();
    return second.MainCaption.contains(S("Two"));
  }));
  thread.reset();
  EXPECT_EQ(second.pCelkova, 0);
  EXPECT_EQ(second.procCelkem, S("0 %"));
}

TEST_F(Upload, BatchThatDoesNotAdvanceEndsTheRun) {
  // The station's flash range ends before the image does: the second batch
  // is refused and the address stays.
  loader.mainRange = {0x8000, 0x8200};
  makeThread();
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return !messages.isEmpty(); }, 60000)) << lines.join(u'\n').toStdString();
  EXPECT_EQ(messages.first(), S("Station does not accept the programming blocks."));
  testsupport::Pump(300);
  EXPECT_EQ(thread->LoaderState(), 0);
  // The batch at 0x8200, then its first block alone twice (MaxOpak 1 + 1),
  // nothing after them.
  EXPECT_EQ(loader.blockAddresses.count(0x8200u), 3);
  EXPECT_FALSE(loader.subCommands.contains(0xA6));
}

TEST_F(Upload, BatchesLostOnTheLinkAreSentAgainUntilTheyArrive) {
  // The radio loses the second batch and its first resend; the third send
  // arrives. Each loss is waited out with the fresh install's time-out.
  int lost = 0;
  link.sim.setFrameHook([&](const testsupport::SimRequest &r, QByteArray &) {
    const QByteArray &d = r.frame.data;
    const bool block = r.cls() == 1 && r.code() == 0x0A && d.size() > 6 &&
                       (quint8(d[2]) == 0x24 || quint8(d[2]) == 0xA4) &&
                       qFromBigEndian<quint32>(d.constData() + 3) >= 0x8200;
    if (!block || lost == 8) return false;
    ++lost;
    return true;
  });
  makeThread();
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return thread->Konec() || !messages.isEmpty(); }, SilentWaitsBoundMs(2)))
      << lines.join(u'\n').toStdString();
  link.sim.setFrameHook({});
  EXPECT_TRUE(thread->Konec()) << messages.join(u'\n').toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_EQ(lost, 8);
  EXPECT_EQ(loader.flash(0x8000, 1000), mainImage);
  EXPECT_EQ(lines.count(S("Missing acknowledge to program block")), 2);
  EXPECT_FALSE(lines.contains(S("Station does not accept the programming blocks.")));
  EXPECT_EQ(loader.erases, 1);
}

TEST_F(Upload, FirstBlocksLostOnTheLinkDoNotEndTheRun) {
  // A loader that writes in order: the radio loses the first block of the
  // batch at 0x8200 on its first send and on its resend, so the station
  // answers both batches with its address unmoved.
  loader.sequential = true;
  int lost = 0;
  link.sim.setFrameHook([&](const testsupport::SimRequest &r, QByteArray &) {
    const QByteArray &d = r.frame.data;
    const bool first = r.cls() == 1 && r.code() == 0x0A && d.size() > 6 && quint8(d[2]) == 0x24 &&
                       qFromBigEndian<quint32>(d.constData() + 3) == 0x8200;
    if (!first || lost == 2) return false;
    ++lost;
    return true;
  });
  makeThread();
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return thread->Konec() || !messages.isEmpty(); }, 60000))
      << lines.join(u'\n').toStdString();
  link.sim.setFrameHook({});
  EXPECT_TRUE(thread->Konec()) << messages.join(u'\n').toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_EQ(loader.flash(0x8000, 1000), mainImage);
  EXPECT_FALSE(lines.contains(S("Station does not accept the programming blocks.")));
  EXPECT_EQ(thread->Display().ePocetChyb.trimmed(), S("0"));
  EXPECT_EQ(loader.erases, 1);
}

TEST_F(Upload, IdlePauseDoesNotTimeTheNextWaitOut) {
  // The pause is longer than the fresh install's time-out, which the 300 ms
  // answers keep to.
  link.sim.behaviour.delayMs = 300;
  makeThread();
  ASSERT_TRUE(statusRead());
  testsupport::Pump(core::TextToInt(core::Settings.ParLadovani.TimeOutLad.str()) + 1500);  // the user looks
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return thread->Konec(); }, 60000)) << lines.join(u'\n').toStdString();
  EXPECT_EQ(loader.subCommands.count(0xA2), 1);
  EXPECT_FALSE(lines.contains(S("Missing acknowledge to set mode")));
  EXPECT_EQ(loader.erases, 1);
}

TEST_F(Upload, SerialNumberAddressingReachesEveryRunStation) {
  core::Settings.DruhAdresovani = core::Uni;
  testsupport::FakeNetwork network;
  network.setRows({S("A1\tOne\t1"), S("A2\tTwo\t2")}, {0x412345, 0x423456});
  network.selected = {1, 1};
  network.modifikovany = 1;  // the map's selected station is the first
  makeThread(2);
  ASSERT_TRUE(thread->PrepareMultiRun(2));
  ASSERT_TRUE(statusRead());
  thread->Start(false);
  ASSERT_TRUE(WaitUntil([&] { return fwLog(link.dir.filePath(S("NET.FW"))).size() >= 4; }, 60000))
      << lines.join(u'\n').toStdString();
  thread.reset();
  const QStringList rows = fwLog(link.dir.filePath(S("NET.FW")));
  EXPECT_TRUE(rows[1].startsWith(S(" OK Firmware successfully updated. "))) << rows[1].toStdString();
  EXPECT_TRUE(rows[2].startsWith(S("4338774 A2 Two"))) << rows[2].toStdString();
  EXPECT_TRUE(rows[3].startsWith(S(" OK Firmware successfully updated. "))) << rows[3].toStdString();
  QSet<quint32> targets;
  for (const testsupport::SimRequest &r : link.sim.requests)
    if (r.cls() == 1 && r.code() == 0x0A && !r.frame.address.path.isEmpty())
      targets << (r.frame.address.path.last() & 0x1FFFFF);
  EXPECT_EQ(targets, (QSet<quint32>{0x012345, 0x023456}));
}
