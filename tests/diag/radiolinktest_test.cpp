/*
 * Checks the configuration file for a radio link test, from the file's bytes to the shared
 * configuration blocks, and the protocol text made from two readings of the link counters. A file
 * of up to 254 bytes is one raw basic block; a longer one holds two checked records, the second
 * starting at byte 254. A refused file must leave the basic block as it was, because that block
 * holds what was read from the station.
 */
#include "diag/radiolinktest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "params/paramimport.h"
#include "params/stationimage.h"

namespace {

// An .rf record: AA, n, the bytes, a check byte making the sum 0.
QByteArray Record(const QByteArray &data) {
  QByteArray r;
  r.append(char(0xAA)).append(char(data.size())).append(data);
  quint8 sum = 0;
  // The sum covers the leading AA and the count as well as the data. For the single byte 01 it is
  // AA + 01 + 01 = AC, so the check byte is 54.
  for (char c : r) sum = quint8(sum + quint8(c));
  r.append(char(quint8(-sum)));
  return r;
}

// The image state is global, so it is reset before and after each test; the files live in a
// directory that goes away with the fixture.
class TestConfigFile : public ::testing::Test {
 protected:
  void SetUp() override { params::ResetImageState(); }
  void TearDown() override { params::ResetImageState(); }
  // Each call writes a new file, t1.rf, t2.rf and so on. It is closed when f goes out of scope, so
  // the content is complete before a test opens it.
  QString file(const QByteArray &bytes) {
    const QString name = dir.filePath(QStringLiteral("t%1.rf").arg(++n));
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return name;
  }
  QTemporaryDir dir;
  int n = 0;
};

// From the module id (byte 48) up to 254 bytes.
TEST_F(TestConfigFile, RawBlockUpTo254Bytes) {
  for (const int size : {48, 254}) {
    params::ResetImageState();
    // A marker value: a raw file sets the basic length only, so 77 must still be there afterwards.
    params::StationImage.ExtendedLength = 77;
    QString error;
    const QString name = file(QByteArray(size, '\x11'));
    EXPECT_TRUE(diag::ExamineTestConfigFile(name, error)) << size;
    ASSERT_TRUE(diag::LoadTestConfigFile(name, error)) << size;
    EXPECT_EQ(params::BasicConfigBlock[size_t(size - 1)], 0x11);
    EXPECT_EQ(params::BasicConfigBlock[size_t(size)], 0);
    EXPECT_EQ(params::StationImage.BasicLength, size);
    EXPECT_EQ(params::StationImage.ExtendedLength, 77);
  }
}

TEST_F(TestConfigFile, TwoRecordsAbove254Bytes) {
  params::StationImage.BasicLength = 99;
  QByteArray bytes = Record(QByteArray(100, '\x22'));
  // The first record is 103 bytes long with AA, count and check byte. The zeros fill it up to 254,
  // where the second one is expected.
  bytes += QByteArray(254 - bytes.size(), '\0');
  bytes += Record(QByteArray(50, '\x33'));
  QString error;
  ASSERT_TRUE(diag::LoadTestConfigFile(file(bytes), error));
  // The last of the 100 data bytes is at index 99, so the record's AA and count aren't stored in
  // the block.
  EXPECT_EQ(params::BasicConfigBlock[99], 0x22);
  EXPECT_EQ(params::ExtendedConfigBlock[49], 0x33);
  EXPECT_EQ(params::StationImage.BasicLength, 99);  // lengths left as they are
}

TEST_F(TestConfigFile, BadFiles) {
  QByteArray brokenSecond = Record(QByteArray(10, '\x22'));
  // The second record announces two data bytes but ends after one, with no check byte.
  brokenSecond += QByteArray(254 - brokenSecond.size(), '\0') + QByteArray::fromHex("aa0201");
  QByteArray oneByteTooMany = QByteArray(255, '\x11');  // 255 bytes must hold two records
  // Basic blocks that end before the module id: a text file, 47 raw bytes,
  // and two sound records whose basic one has 20 bytes.
  QByteArray shortRecords = Record(QByteArray(20, '\x22'));
  shortRecords += QByteArray(254 - shortRecords.size(), '\0') + Record(QByteArray(50, '\x33'));
  // The two calls refuse the same files, but their messages may differ: at 511 bytes the loader
  // leaves the text empty while the chooser names the type as invalid. An existing file without
  // content is reported as not found.
  struct Case {
    QByteArray bytes;
    bool missing;
    const char *load;     // progress line of the test
    const char *examine;  // message of the file chooser
  } cases[] = {
      {QByteArray(), true, "File %1 not found!.", "File %1 not found!."},
      {QByteArray(), false, "File %1 not found!.", "File %1 not found!."},
      {QByteArray(511, '\x11'), false, "", "Invalid file type."},
      {brokenSecond, false, "Invalid file type.", "Invalid file type."},
      {oneByteTooMany, false, "Invalid file type.", "Invalid file type."},
      {"Channel 3 for the link test\n", false, "Invalid file type.", "Invalid file type."},
      {QByteArray(47, '\x11'), false, "Invalid file type.", "Invalid file type."},
      {shortRecords, false, "Invalid file type.", "Invalid file type."},
  };
  params::BasicConfigBlock.fill(0x77);  // the station's block as read
  for (const Case &c : cases) {
    const QString name = c.missing ? dir.filePath(QStringLiteral("none.rf")) : file(c.bytes);
    QString error;
    EXPECT_FALSE(diag::LoadTestConfigFile(name, error));
    EXPECT_EQ(error, QString::fromLatin1(c.load).replace(QStringLiteral("%1"), name));
    EXPECT_FALSE(diag::ExamineTestConfigFile(name, error));
    EXPECT_EQ(error, QString::fromLatin1(c.examine).replace(QStringLiteral("%1"), name));
  }
  // One check after all cases is enough, since any load that wrote other bytes before failing
  // would have left a value different from 0x77.
  EXPECT_TRUE(std::all_of(params::BasicConfigBlock.begin(), params::BasicConfigBlock.end(),
                          [](quint8 b) { return b == 0x77; }));
}

TEST(RadioLinkProtocol, CountersAndDifferences) {
  // The counters end at bytes 6, 10, 14 and 18, four bytes apart, and setting just the last byte
  // of each gives small values. The one ending at 14 is skipped.
  QByteArray stat(19, '\0');
  stat[0] = char(0x81), stat[1] = 4;
  stat[6] = 5;    // sent
  stat[10] = 6;   // not sent
  stat[14] = 99;  // not used
  stat[18] = 7;   // repeated
  diag::TLinkCounters c;
  ASSERT_TRUE(diag::CountersFromStatistics(stat, c));
  EXPECT_EQ(c.Sent, 5u);
  EXPECT_EQ(c.NotSent, 6u);
  EXPECT_EQ(c.Repeated, 7u);
  // One byte less cuts into the last counter, so the whole answer is refused.
  EXPECT_FALSE(diag::CountersFromStatistics(stat.left(18), c));

  diag::TProtocolInput in;
  in.Serial = 0x400101;
  in.DateTime = QStringLiteral("1/2/26 10:00");
  in.Ber1 = QStringLiteral("B1");
  in.Ber2 = QStringLiteral("B2");
  // Index 0 is the first reading and index 1 the second, in the order sent, not sent, repeated.
  // The protocol shows the differences: 15 - 10 = 5, 1 - 1 = 0 and 5 - 2 = 3.
  in.Tested[0] = {10, 1, 2};
  in.Tested[1] = {15, 1, 5};
  in.Second[0] = {3, 0, 0};
  // The difference is unsigned, so 1 - 3 wraps round to 4294967294 and is printed like that.
  in.Second[1] = {1, 0, 0};  // a reset between the reads
  const QStringList l = diag::BuildProtocol(in);
  const QStringList expected = {QStringLiteral("Measuring file"),
                                QString(),
                                QStringLiteral("Serial number  :4194561"),
                                QStringLiteral("Date and time  :1/2/26 10:00"),
                                QString(),
                                QStringLiteral("Bit error rate 2nd station:B1"),
                                QStringLiteral("Bit error rate from 2nd station : B2"),
                                QString(),
                                QStringLiteral("Tested station"),
                                QStringLiteral("Sent messages    : 5"),
                                QStringLiteral("Not sent messages: 0"),
                                QStringLiteral("Repeated messages: 3"),
                                QString(),
                                QStringLiteral("2nd station"),
                                QStringLiteral("Sent messages    : 4294967294"),
                                QStringLiteral("Not sent messages: 0"),
                                QStringLiteral("Repeated messages: 0")};
  EXPECT_EQ(l, expected);
}

}  // namespace
