#include "network/bulkdownload.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/linkstate.h"
#include "link/packetring.h"
#include "link/programlog.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"

using namespace network;

namespace {

// A statistics reply of Length bytes: block k's counters A, B, C are
// 100k+1, 100k+2, 100k+3; P, N, Q at their places from the end.
QByteArray StatReply(int length, quint8 n, quint8 p, quint8 q) {
  QByteArray d(length, '\0');
  d[0] = char(0x81);
  d[1] = 0x04;
  for (int k = 0; k < 4; ++k) {
    const int at = 3 + 125 * k;
    if (at + 16 > length) break;
    qToBigEndian<quint32>(100 * (k + 1) + 1, d.data() + at);
    qToBigEndian<quint32>(100 * (k + 1) + 2, d.data() + at + 4);
    qToBigEndian<quint32>(100 * (k + 1) + 3, d.data() + at + 12);
  }
  d[length - 7] = char(p);
  d[length - 3] = char(n);
  d[length - 2] = char(q);
  return d;
}

class BulkDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ResetState();
    qlink::ResetState();
    core::Settings = core::FCFG{};
    core::Settings.Adresare.STA = dir.path();
    qlink::SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
    // Three stations of network 1 with IAs 11, 12 and 13; the first two
    // selected and the third as well.
    net.setRows(
        {QStringLiteral("A1\tAlpha\t11"), QStringLiteral("B2\tBravo\t12"), QStringLiteral("C3\tCharlie\t13")},
        {0x400101, 0x400102, 0x400103});
    net.naIa = {11, 12, 13};
    net.itemIndex = 1;
  }
  void TearDown() override {
    SetBulkStationAccess({});
    core::Settings = core::FCFG{};
    core::ResetState();
    qlink::ResetState();
  }
  // Every statistics request answered; the IAs they went to, in order.
  QList<quint16> &answerStatistics() {
    TBulkStationAccess access;
    access.ReadStatistics = [this](const QByteArray &, QByteArray &reply) {
      askedIas << qlink::State().TargetIa;
      reply = StatReply(400, 0, 0, 0);
      return true;
    };
    SetBulkStationAccess(access);
    return askedIas;
  }
  QString mer() const {
    QFile f(dir.filePath(QStringLiteral("NENI.MER")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }
  TBulkOutput output() {
    TBulkOutput o;
    o.AddLine = [this](const QString &t) { memo << t; };
    o.RemoveLastLine = [this] { memo.removeLast(); };
    o.AppendToLastLine = [this](const QString &t) { memo.last() += t; };
    o.Progress = [this](int all, int ok) {
      if (all >= 0) progressAll = all;
      if (ok >= 0) progressOk = ok;
    };
    o.ShowRow = [this](int row) { shownRows << row; };
    o.Delay = [this](int ms) { delays << ms; };
    return o;
  }

  QTemporaryDir dir;
  testsupport::FakeNetwork net;
  testsupport::ScriptedDialogs dialogs;
  QStringList memo;
  QList<int> shownRows, delays;
  QList<quint16> askedIas;
  int progressAll = -1, progressOk = -1;
};

TEST(StatisticsDecoding, ShortRepliesAreNotReadAndTheLayoutIsReadAtItsPlaces) {
  EXPECT_EQ(StatisticsRequest(), QByteArray::fromHex("810404"));
  EXPECT_FALSE(DecodeStatistics(QByteArray()).has_value());
  EXPECT_FALSE(DecodeStatistics(StatReply(393, 1, 2, 3)).has_value());
  EXPECT_TRUE(DecodeStatistics(StatReply(394, 9, 7, 8)).has_value());
  const auto s = DecodeStatistics(StatReply(500, 9, 7, 8));
  ASSERT_TRUE(s.has_value());
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(s->Blocks[k].A, quint32(100 * (k + 1) + 1));
    EXPECT_EQ(s->Blocks[k].B, quint32(100 * (k + 1) + 2));
    EXPECT_EQ(s->Blocks[k].C, quint32(100 * (k + 1) + 3));
  }
  EXPECT_EQ(s->N, 9);
  EXPECT_EQ(s->P, 7);
  EXPECT_EQ(s->Q, 8);
}

TEST_F(BulkDownloadTest, StatisticsLinesNameThePeerByItsIaAndMarkMissingValues) {
  const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
  struct Case {
    quint8 n, q;
    QString peer, second;
  } cases[] = {
      {12, 8, QStringLiteral("B2 (IA=12)"), QStringLiteral("      7/      8")},
      {0, 8, QStringLiteral("-------"), QStringLiteral("      7/      8")},
      {99, 0, QStringLiteral("-------"), QStringLiteral("      7/    ---")},
  };
  for (const Case &c : cases) {
    const QStringList lines =
        StatisticsLines(*DecodeStatistics(StatReply(500, c.n, 7, c.q)), QStringLiteral("X"), at);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0],
              QStringLiteral("X/") + c.peer + QStringLiteral("\t     101\t        103\t          102"));
    EXPECT_EQ(lines[1], c.second + QStringLiteral("\t     201\t        203\t          202"));
    EXPECT_EQ(lines[2].size(), 15 + 35);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("05:06:07       \t"))) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("\t     401\t        403\t          402")));
  }
}

TEST(NeighbourTable, WholeEntriesGiveTwoLinesEach) {
  // Class, code, then one entry of eight bytes and a broken one of five.
  const QByteArray m = QByteArray::fromHex(
      "0125"
      "8001"
      "07"
      "00ab"
      "0c"
      "ff"
      "10"
      "0102030405");
  const QStringList lines = NeighbourTableLines(m, int(m.size()), 12);
  EXPECT_EQ(lines,
            QStringList({QStringLiteral("LOG  12"), QStringLiteral("0x8001   7 0x00AB 0x0C 0xFF 0x10")}));
}

TEST_F(BulkDownloadTest, StatisticsOfThreeStationsOneSilentGoToTheResultFile) {
  for (int i = 0; i < 3; ++i) net.selected[i] = 1;
  QList<quint16> asked;
  TBulkStationAccess access;
  access.ReadStatistics = [&](const QByteArray &request, QByteArray &reply) {
    EXPECT_EQ(request, QByteArray::fromHex("810404"));
    const quint16 ia = qlink::State().TargetIa;
    asked << ia;
    if (ia == 12) return false;  // silent
    reply = StatReply(400, 0, 5, 6);
    return true;
  };
  SetBulkStationAccess(access);
  TBulkDownload run(stazStat, output());
  const TBulkResult r = run.StahniPar(true);

  EXPECT_EQ(asked, QList<quint16>({11, 12, 12, 12, 13}));  // three attempts for the silent one
  EXPECT_EQ(r.Successes, 2);
  EXPECT_EQ(r.Failed, QList<int>{2});
  EXPECT_EQ(r.FailedText, QStringLiteral("B2 (IA=12)"));
  EXPECT_EQ(progressAll, 100);
  EXPECT_EQ(progressOk, 67);
  EXPECT_EQ(shownRows, QList<int>({1, 2, 3, 2}));  // back on the combo's station at the end
  EXPECT_EQ(delays, QList<int>({1000, 1000}));

  const QStringList file = mer().split(QStringLiteral("\r\n"));
  ASSERT_GE(file.size(), 15);
  EXPECT_EQ(file[0], QStringLiteral("Shortcut        TxDat   TxRepDat       NoTxDat  "));
  EXPECT_EQ(file[1], QString(51, u'-'));
  EXPECT_EQ(file[2], QStringLiteral("Alpha (A1, IA=11)/-------     101        103          102"));
  EXPECT_EQ(file[3], QStringLiteral("      5/      6     201        203          202"));
  EXPECT_EQ(file[6], QString());
  EXPECT_EQ(file[7], QStringLiteral("Bravo (B2, IA=12)    statistics do not received"));
  EXPECT_EQ(file[8], QString());
  EXPECT_TRUE(file[9].startsWith(QStringLiteral("Charlie (C3, IA=13)/-------")));
  EXPECT_EQ(memo.mid(memo.size() - 3),
            QStringList({QStringLiteral("Statistics have not received from "),
                         QStringLiteral("Bravo (B2, IA=12)"), QStringLiteral("Done")}));
  EXPECT_EQ(memo.count(QStringLiteral("Station statistics Alpha (A1, IA=11)")), 0);  // replaced by the result
  QFile log(qlink::LogFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("Statistics have not received from B2 (IA=12)"));
  EXPECT_TRUE(core::ProgramSwitches.PovolitHlaseni);

  // A second run appends.
  TBulkDownload again(stazStat, output());
  again.StahniPar(false);
  EXPECT_EQ(mer().count(QStringLiteral("Shortcut        TxDat")), 2);
}

TEST_F(BulkDownloadTest, ReplyShorterThanItsLayoutCountsAsNotReceived) {
  int calls = 0;
  TBulkStationAccess access;
  access.ReadStatistics = [&](const QByteArray &, QByteArray &reply) {
    ++calls;
    reply = StatReply(393, 0, 1, 1);
    return true;
  };
  SetBulkStationAccess(access);
  TBulkDownload run(stazStat, output());
  const TBulkResult r = run.StahniPar(false);  // the combo's station
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(r.Failed, QList<int>{2});
  EXPECT_TRUE(mer().contains(QStringLiteral("Bravo (B2, IA=12)    statistics do not received")));
}

TEST_F(BulkDownloadTest, SelectedRunPassesOverStationsWithoutSerialAndRefusesSerialAddressing) {
  net.selected[0] = net.selected[2] = 1;
  net.serial[3] = 0;  // Charlie has no serial number
  QList<quint16> &asked = answerStatistics();
  TBulkDownload(stazStat, output()).StahniPar(true);
  EXPECT_EQ(asked, QList<quint16>{11});

  core::Settings.DruhAdresovani = core::Uni;
  asked.clear();
  const QString before = mer();
  const TBulkResult r = TBulkDownload(stazStat, output()).StahniPar(true);
  EXPECT_TRUE(r.Refused);
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(mer(), before);
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text, QStringLiteral("Function can not be completed using SNA."));
}

// A selected station whose IA is not in the active network is not asked
// through the station on the cable (IA 0): its statistics would be that
// station's under its name.
TEST_F(BulkDownloadTest, StationOutsideTheActiveNetworkIsNotAskedThroughTheCableStation) {
  net.selected[0] = net.selected[1] = 1;
  net.naIa = {11, 13};  // Bravo's IA 12 belongs to another network
  QList<quint16> &asked = answerStatistics();
  const TBulkResult r = TBulkDownload(stazStat, output()).StahniPar(true);
  EXPECT_EQ(asked, QList<quint16>{11});
  EXPECT_EQ(r.Failed, QList<int>{2});
  EXPECT_TRUE(mer().contains(QStringLiteral("Bravo (B2, IA=12)    statistics do not received")));
}

TEST_F(BulkDownloadTest, ConfigurationRunMarksLinesAndStopsWhenAsked) {
  for (int i = 0; i < 3; ++i) net.selected[i] = 1;
  TBulkStationAccess access;
  QList<int> rows;
  access.ReadConfiguration = [&](int row, QString &error) {
    rows << row;
    if (row == 2) {
      error = QStringLiteral("Invalid password.");
      core::StopRequest = true;  // the user stops during the second station
      return false;
    }
    return true;
  };
  SetBulkStationAccess(access);
  const TBulkResult r = TBulkDownload(stazPar, output()).StahniPar(true);
  EXPECT_EQ(rows, QList<int>({1, 2}));
  EXPECT_EQ(memo[0], QStringLiteral("Station configuration Alpha (A1, IA=11)...Done"));
  EXPECT_EQ(memo[1], QStringLiteral("Station configuration Bravo (B2, IA=12)Invalid password."));
  EXPECT_EQ(r.Failed, QList<int>{2});
  // Stopped: the failed list is built but not announced.
  EXPECT_FALSE(memo.contains(QStringLiteral("Configuration has not stored from ")));
  EXPECT_EQ(memo.last(), QStringLiteral("Done"));
}

TEST_F(BulkDownloadTest, FailedListStopsGrowingAt200Characters) {
  QStringList rows;
  QList<qint32> serials;
  for (int i = 1; i <= 20; ++i) {
    rows << QStringLiteral("S%1\tStation number %1\t%1").arg(i);
    serials << 0x400000 + i;
    net.selected[i - 1] = 1;
    net.naIa << quint16(i);
  }
  net.setRows(rows, serials);
  TBulkStationAccess access;
  access.ReadStatistics = [](const QByteArray &, QByteArray &) { return false; };
  SetBulkStationAccess(access);
  const TBulkResult r = TBulkDownload(stazStat, output()).StahniPar(true);
  EXPECT_EQ(r.Failed.size(), 20);
  EXPECT_GE(r.FailedText.size(), 200);
  EXPECT_LT(r.FailedText.count(QStringLiteral(", ")), 19);
  EXPECT_TRUE(memo.contains(QStringLiteral("Station number 20 (S20, IA=20)")));
}

TEST_F(BulkDownloadTest, UnwritableResultFileSendsTheLinesToTheProgramLog) {
  // A folder where the file should be: it cannot be created.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("NENI.MER")));
  TBulkStationAccess access;
  access.ReadStatistics = [](const QByteArray &, QByteArray &reply) {
    reply = StatReply(400, 0, 3, 4);
    return true;
  };
  SetBulkStationAccess(access);
  TBulkDownload run(stazStat, output());
  const TBulkResult r = run.StahniPar(false);
  EXPECT_TRUE(run.ChybaZapisu());
  EXPECT_EQ(r.Successes, 1);
  QFile log(qlink::LogFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  EXPECT_TRUE(text.contains("EInOutError by creating STA for writing GetPar"));
  EXPECT_TRUE(text.contains("      3/      4     201        203          202"));
}

}  // namespace
