// The EX-IOB I/O log: its records and messages against the byte table of
// the description, and the ".da4" history read back by Python's
// configparser as an independent reader.
#include "extconf/iodatalog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/userfilesbeside.h"
#include "support/logcapture.h"
#include "support/testutil.h"

using namespace extconf;
using namespace Qt::StringLiterals;

namespace {

using testsupport::H;

// A record as the station sends it: ID, Time, Alarms, DC, BIN, AN0, AN1,
// CNT0 + 4 flows, CNT1 + 4 flows, AC, Temp, CIO1..5.
QByteArray Record(quint32 id, quint32 time, quint16 bin = 0x8001, quint16 temp = 0xFF9C) {
  QByteArray r;
  const auto put = [&r](quint32 v, int n) {
    for (int s = (n - 1) * 8; s >= 0; s -= 8) r.append(char(v >> s));
  };
  put(id, 4);
  put(time, 4);
  put(0x8005, 2);  // alarms BIN1, AN1 low, AC
  put(1234, 2);    // DC 12.34 V
  put(bin, 2);
  put(0xFFFE, 2);  // AN0 -2
  put(300, 2);
  put(0xFFFFFFF0, 4);  // CNT0
  for (int i = 0; i < 4; ++i) put(10 + i, 2);
  put(77, 4);  // CNT1
  for (int i = 0; i < 4; ++i) put(20 + i, 2);
  put(23012, 2);  // AC 230.12 V
  put(temp, 2);
  for (int i = 0; i < 5; ++i) put(100 + i, 2);
  EXPECT_EQ(r.size(), 56);
  return r;
}

TEST(IoDataLog, MessagesAndRecordFields) {
  EXPECT_EQ(IoReadRequest(0xFFFF, 1), H("0138ffff0001"));
  EXPECT_EQ(IoReadRequest(10, 10), H("0138000a000a"));
  EXPECT_EQ(IoWriteRequest(1000, IoCounterUnchanged, IoOutputUnchanged), H("0139000003e8ffffffffff"));
  EXPECT_EQ(IoWriteRequest(IoCounterUnchanged, IoCounterUnchanged, 1), H("0139ffffffffffffffff01"));

  const QByteArray bytes = Record(7, 1700000000);
  const TIoDataRecord r = DecodeIoRecord(bytes.constData());
  EXPECT_EQ(r.ID, 7u);
  EXPECT_EQ(r.Time, 1700000000u);
  EXPECT_EQ(r.Alarms, 0x8005);
  EXPECT_EQ(r.DC, 1234);
  EXPECT_EQ(r.BIN, 0x0001);
  EXPECT_TRUE(r.PlatnostCio);
  EXPECT_EQ(r.AN0, -2);
  EXPECT_EQ(r.AN1, 300);
  EXPECT_EQ(r.CNT0, 0xFFFFFFF0u);
  EXPECT_EQ(r.CNT0FMax, 13);
  EXPECT_EQ(r.CNT1, 77u);
  EXPECT_EQ(r.CNT1FAct, 20);
  EXPECT_EQ(r.AC, 23012);
  EXPECT_EQ(r.Temp, -100);
  EXPECT_EQ(r.CIO[4], 104);
}

TEST(IoDataLog, GroupsOfRecordsAreCountedAgainstTheReceivedBytes) {
  const auto reply = [](quint16 g, quint16 b, int records) {
    QByteArray d = H("01380000");
    d.append(char(g >> 8)).append(char(g)).append(char(b >> 8)).append(char(b));
    for (int i = 0; i < records; ++i) d += Record(quint32(i + 1), 1000 + quint32(i));
    return d + H("0000002a00000400");
  };
  struct Case {
    quint16 g, b;
    int sent, room;
    bool whole;
    int records;
  };
  const Case cases[] = {
      {3, 56, 3, 5000, true, 3},                                                         // a record per group
      {3, 112, 6, 5000, true, 6},                                                        // two per group
      {0, 56, 0, 5000, true, 0},  {2, 0, 0, 5000, true, 0}, {4, 56, 2, 5000, false, 2},  // fewer than it says
      {3, 56, 3, 2, false, 2},                                                           // the log is full
  };
  for (const Case &c : cases) {
    TIoReadReply r;
    QString why;
    EXPECT_EQ(ParseIoReadReply(reply(c.g, c.b, c.sent), c.room, r, &why), c.whole) << c.g << "/" << c.b;
    EXPECT_EQ(r.Records.size(), c.records) << c.g << "/" << c.b;
    EXPECT_EQ(why.isEmpty(), c.whole);
    if (c.whole && c.sent) {
      EXPECT_EQ(r.LastID, 42u);
      EXPECT_EQ(r.LastTime, 1024u);
    }
  }
  TIoReadReply r;
  EXPECT_FALSE(ParseIoReadReply(H("013800"), 10, r));
}

// Python's configparser over the file: section names and values.
QString Python(const QString &file, const QString &code) {
  QProcess p;
  p.start(u"python3"_s, {u"-c"_s,
                         u"import configparser,sys\n"
                         "c=configparser.ConfigParser()\n"
                         "c.optionxform=str\n"
                         "c.read(sys.argv[1])\n"_s +
                             code,
                         file});
  if (!p.waitForFinished(30000)) return u"python did not finish"_s;
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

TEST(IoDataLog, HistoryFileMergesByIdAndReadsBack) {
  QTemporaryDir dir;
  const QString name = dir.filePath(u"log.da4"_s);
  // A file with five other IDs, one of which is saved again.
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "[900]\r\nTime=5\r\n\r\n[901]\r\nTime=6\r\n[902]\r\nTime=7\r\n[903]\r\nTime=8\r\n[904]\r\nTime=9\r\n");
  f.close();
  QList<TIoDataRecord> records;
  for (int i = 0; i < 10; ++i)
    records << DecodeIoRecord(Record(quint32(1 + i), quint32(1000 + i)).constData());
  QString why;
  ASSERT_TRUE(SaveIoHistory(name, records, &why)) << why.toStdString();
  EXPECT_EQ(Python(name, u"print(','.join(c.sections()))"_s), u"900,901,902,903,904,1,2,3,4,5,6,7,8,9,10"_s);
  EXPECT_EQ(
      Python(name,
             u"s=c['3'];print(s['Time'],s['AN0'],s['CNT0'],s['Temp'],s['BIN'],s['PlatnostCio'],s['CIO5'])"_s),
      u"1002 -2 -16 -100 1 1 104"_s);
  EXPECT_EQ(Python(name, u"print(len(c['3']))"_s), u"24"_s);

  // Saved again with a changed record: its section in its place, the rest kept.
  records[2].Temp = 215;
  records.resize(3);
  ASSERT_TRUE(SaveIoHistory(name, records, &why));
  EXPECT_EQ(Python(name, u"print(len(c.sections()), c['3']['Temp'], c['900']['Time'])"_s), u"15 215 5"_s);

  QList<TIoDataRecord> back;
  ASSERT_TRUE(LoadIoHistory(name, back, nullptr, &why));
  ASSERT_EQ(back.size(), 15);
  EXPECT_EQ(back[0].ID, 900u);
  EXPECT_EQ(back[0].Time, 5u);
  EXPECT_TRUE(back[0].PlatnostCio);  // missing key: valid
  EXPECT_EQ(back[7], records[2]);
}

// Two program copies adding their logs to one history file at the same
// moment keep each other's records.
TEST(IoDataLog, CopiesAddingToOneFileAtOnceKeepEachOthersRecords) {
  QTemporaryDir dir;
  const QString name = dir.filePath(u"shared.da4"_s);
  ASSERT_NO_FATAL_FAILURE(testsupport::WriteFile(name, "[1]\r\nTime=5\r\n"));
  constexpr int kCopies = 2, kEach = 15;
  std::atomic<int> ready{0}, failed{0};
  std::vector<std::thread> copies;
  for (int c = 0; c < kCopies; ++c)
    copies.emplace_back([&, c] {
      ++ready;
      while (ready < kCopies) std::this_thread::yield();
      for (int i = 0; i < kEach; ++i) {
        const quint32 id = quint32(100 * (c + 1) + i);
        if (!SaveIoHistory(name, {DecodeIoRecord(Record(id, 1000 + id).constData())})) ++failed;
      }
    });
  for (std::thread &t : copies) t.join();
  EXPECT_EQ(failed, 0);
  QList<TIoDataRecord> back;
  QString why;
  ASSERT_TRUE(LoadIoHistory(name, back, nullptr, &why)) << why.toStdString();
  QList<quint32> ids;
  for (const TIoDataRecord &r : back) ids << r.ID;
  std::sort(ids.begin(), ids.end());
  QList<quint32> expected = {1};
  for (int c = 0; c < kCopies; ++c)
    for (int i = 0; i < kEach; ++i) expected << quint32(100 * (c + 1) + i);
  EXPECT_EQ(ids, expected);
}

// Two program copies that each save into a history file not there yet,
// at the same moment, keep each other's records: the first save's file is
// made under the lock as well.
TEST(IoDataLog, CopiesMakingANewFileAtOnceKeepEachOthersRecords) {
  QTemporaryDir dir;
  const QString name = dir.filePath(u"new.da4"_s);
  constexpr int kRounds = 200;
  int lost = 0;
  for (int round = 0; round < kRounds; ++round) {
    QFile::remove(name);
    std::atomic<int> ready{0}, failed{0};
    std::vector<std::thread> copies;
    for (int c = 0; c < 2; ++c)
      copies.emplace_back([&, c] {
        ++ready;
        while (ready < 2) std::this_thread::yield();
        const quint32 id = quint32(c + 1);
        if (!SaveIoHistory(name, {DecodeIoRecord(Record(id, 1000 + id).constData())})) ++failed;
      });
    for (std::thread &t : copies) t.join();
    ASSERT_EQ(failed, 0) << "round " << round;
    QList<TIoDataRecord> back;
    ASSERT_TRUE(LoadIoHistory(name, back));
    lost += back.size() != 2;
  }
  EXPECT_EQ(lost, 0) << "rounds of " << kRounds << " that lost a copy's record";
}

// A log saved under a name of the user's own leaves the user's other files
// beside it alone, whatever their names, mode and age; only the temporary of
// a killed save of this very file goes, once old.
TEST(IoDataLog, SavingALogLeavesTheFilesBesideItAlone) {
  QTemporaryDir dir;
  const QString name = dir.filePath(u"plant.da4"_s);
  const QList<TIoDataRecord> records = {DecodeIoRecord(Record(7, 1000).constData())};
  QString why;
  for (const testsupport::PlantedKind &kind : testsupport::kPlantedKinds) {
    SCOPED_TRACE(kind.name);
    const QStringList planted = testsupport::PlantUserFiles(dir.path(), {u"plant.da4"_s}, kind);
    ASSERT_TRUE(SaveIoHistory(name, records, &why)) << why.toStdString();
    testsupport::ExpectUserFilesKeptAndClear(dir.path(), planted, "a save");
  }
  const QString killed = name + u".qxtmp.Ab12Cd"_s, running = name + u".qxtmp.Cd34Ef"_s;
  testsupport::PlantFile(killed, "[1]\r\nTime=5\r\n", 0600, testsupport::kHoursAgo);
  testsupport::PlantFile(running, "[1]\r\nTime=5\r\n", 0600, 60);
  ASSERT_TRUE(SaveIoHistory(name, records, &why)) << why.toStdString();
  EXPECT_FALSE(QFile::exists(killed));
  EXPECT_TRUE(QFile::exists(running));
}

TEST(IoDataLog, LoadKeepsAtMostTheLogsRecords) {
  QTemporaryDir dir;
  const QString name = dir.filePath(u"big.da4"_s);
  QByteArray text;
  for (int i = 0; i < MaxIoRecords + 3; ++i)
    text += "[" + QByteArray::number(i) + "]\nTime=1\nCNT1=-1\nTemp=40000\n";
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
  f.close();
  QList<TIoDataRecord> back;
  bool cut = false;
  ASSERT_TRUE(LoadIoHistory(name, back, &cut));
  EXPECT_TRUE(cut);
  EXPECT_EQ(back.size(), MaxIoRecords);
  EXPECT_EQ(back[1].CNT1, 0xFFFFFFFFu);  // written as a signed 32-bit number
  EXPECT_FALSE(LoadIoHistory(dir.filePath(u"missing.da4"_s), back));
}

// A value past its field's range is left out (read as 0), never wrapped
// onto another value, and named to the caller and in the log; so is a
// record whose ID is past 32 bits: its low bits would be another record's
// ID. The 32-bit fields are written signed and take either form.
TEST(IoDataLog, LoadLeavesOutNumbersPastTheirField) {
  QTemporaryDir dir;
  const QString name = dir.filePath(u"hand.da4"_s);
  ASSERT_NO_FATAL_FAILURE(
      testsupport::WriteFile(name,
                             "[1]\nDC=70000\nAC=65535\nTemp=-1\nAN0=65436\nAN1=-32769\n"
                             "Time=-1\nCNT0=4294967296\nCNT1=99999999999999999999\nCIO1=7\n"
                             "CIO2=-1\nAlarms=-5\nCNT0FAct=65536\n"
                             "[4294967297]\nTime=5\n[2]\nTime=6\nTemp=-32768\nAN1=32767\nCNT1=4294967295\n"));
  QStringList log, leftOut;
  testsupport::CaptureLog(log);
  QList<TIoDataRecord> back;
  ASSERT_TRUE(LoadIoHistory(name, back, nullptr, nullptr, &leftOut));
  core::SetLogWriter({});
  ASSERT_EQ(back.size(), 2);
  const TIoDataRecord &r = back[0];
  EXPECT_EQ(r.DC, 0);
  EXPECT_EQ(r.AC, 65535);
  EXPECT_EQ(r.Temp, -1);
  EXPECT_EQ(r.AN0, 0);
  EXPECT_EQ(r.AN1, 0);
  EXPECT_EQ(r.Time, 0xFFFFFFFFu);  // as the program writes it: signed
  EXPECT_EQ(r.CNT0, 0u);
  EXPECT_EQ(r.CNT1, 0u);
  EXPECT_EQ(r.CIO[0], 7);
  EXPECT_EQ(r.CIO[1], 0);
  EXPECT_EQ(r.Alarms, 0);
  EXPECT_EQ(r.CNT0FAct, 0);
  EXPECT_EQ(back[1].ID, 2u);
  EXPECT_EQ(back[1].Time, 6u);
  EXPECT_EQ(back[1].Temp, -32768);
  EXPECT_EQ(back[1].AN1, 32767);
  EXPECT_EQ(back[1].CNT1, 4294967295u);
  const QStringList expected = {u"[1] DC=70000"_s,
                                u"[1] AN0=65436"_s,
                                u"[1] AN1=-32769"_s,
                                u"[1] Alarms=-5"_s,
                                u"[1] CNT0=4294967296"_s,
                                u"[1] CNT0FAct=65536"_s,
                                u"[1] CNT1=99999999999999999999"_s,
                                u"[1] CIO2=-1"_s,
                                u"[4294967297]"_s};
  QStringList sortedGot = leftOut, sortedWant = expected;
  sortedGot.sort();
  sortedWant.sort();
  EXPECT_EQ(sortedGot, sortedWant) << leftOut.join(u'\n').toStdString();
  EXPECT_EQ(log.filter(u"out of range"_s).size(), expected.size()) << log.join(u'\n').toStdString();
}

// Files far beyond what the log holds: many sections, and one section with
// many foreign keys among its own. Both read in file order, the extra
// sections cut, the foreign keys ignored, a repeated section merged.
TEST(IoDataLog, LoadReadsLargeFilesInFileOrder) {
  QTemporaryDir dir;
  const QString many = dir.filePath(u"many.da4"_s);
  QByteArray text = "[7]\nTime=70\n";
  for (int i = 128000; i > 0; --i) {
    text += "[" + QByteArray::number(i) + "]\n";
    if (i == 127990) text += "[7]\nTEMP=-5\n";  // the same section again, later and in other case
  }
  QFile f(many);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
  f.close();
  QList<TIoDataRecord> back;
  bool cut = false;
  ASSERT_TRUE(LoadIoHistory(many, back, &cut));
  EXPECT_TRUE(cut);
  ASSERT_EQ(back.size(), MaxIoRecords);
  EXPECT_EQ(back[0].ID, 7u);
  EXPECT_EQ(back[0].Time, 70u);
  EXPECT_EQ(back[0].Temp, -5);
  EXPECT_EQ(back[1].ID, 128000u);
  EXPECT_EQ(back.last().ID, quint32(128000 - MaxIoRecords + 2));

  const QString wide = dir.filePath(u"wide.da4"_s);
  text = "[3]\nCNT0=11\n";
  for (int i = 0; i < 128000; ++i) text += "k" + QByteArray::number(i) + "=1\n";
  text += "cnt0=12\nAC=23000\n[4]\nTime=9\n";
  QFile g(wide);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write(text);
  g.close();
  ASSERT_TRUE(LoadIoHistory(wide, back, &cut));
  EXPECT_FALSE(cut);
  ASSERT_EQ(back.size(), 2);
  EXPECT_EQ(back[0].CNT0, 12u);  // the last of a repeated key
  EXPECT_EQ(back[0].AC, 23000);
  EXPECT_EQ(back[1].Time, 9u);
}

}  // namespace
