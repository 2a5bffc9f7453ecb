#include "diag/monitordecoder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "core/crcstep.h"
#include "link/aes128.h"

namespace {

using namespace Qt::StringLiterals;

// Appends the augmented CRC-16 of the bytes, high byte first.
QByteArray WithCrc16(QByteArray b) {
  const quint8 zeros[2] = {0, 0};
  quint16 crc = core::Crc16Update(0xFFFF, reinterpret_cast<const quint8 *>(b.constData()), size_t(b.size()));
  crc = core::Crc16Update(crc, zeros, 2);
  b.append(char(crc >> 8)).append(char(crc));
  return b;
}

// Short radio header in the network form: kind/control, flags, number,
// 11-bit value, network, RX, TX, DST, SRC.
QByteArray ShortHeader(quint8 control, quint8 flags, int nr, int value, quint16 net, quint8 rx, quint8 tx,
                       quint8 dst, quint8 src) {
  QByteArray h;
  h.append(char(control))
      .append(char(flags))
      .append(char((nr << 3) | ((value >> 8) & 7)))
      .append(char(value));
  h.append(char(net >> 8))
      .append(char(net))
      .append(char(rx))
      .append(char(tx))
      .append(char(dst))
      .append(char(src));
  return WithCrc16(h);
}

// Data with the CRC-32 over the length word and the data.
QByteArray DataWithCrc(quint16 len, const QByteArray &data) {
  QByteArray all;
  all.append(char(len >> 8)).append(char(len)).append(data).append(4, '\0');
  const quint32 crc =
      core::Crc32Update(0xFFFFFFFF, reinterpret_cast<const quint8 *>(all.constData()), size_t(all.size()));
  QByteArray out = data;
  out.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
  return out;
}

QByteArray RadioFrame(const QByteArray &header, std::optional<quint16> len, const QByteArray &data,
                      quint8 level, quint8 dq) {
  QByteArray f = QByteArray::fromHex("3333a55a") + header;
  if (len) f.append(char(*len >> 8)).append(char(*len));
  if (!data.isEmpty()) f += DataWithCrc(*len, data);
  f.append(char(level)).append(char(dq));
  return f;
}

struct Capture {
  QStringList list, file, headers;
  QList<std::tuple<quint16, quint16, quint8>> heard;
  QStringList errors;
  void Attach(diag::TMonitorDecoder &d) {
    d.Out.ListLine = [this](const QString &s) { list << s; };
    d.Out.FileLine = [this](const QString &s) { file << s; };
    d.Out.ColumnHeader = [this](const QString &s) { headers << s; };
    d.Out.StationHeard = [this](quint16 n, quint16 ia, quint8 l) { heard.append({n, ia, l}); };
    d.Out.Error = [this](const QString &s) { errors << s; };
    d.Out.Now = [] { return QTime(12, 34, 56, 789); };
  }
};

class MonitorDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    cap.Attach(dec);
    dec.Reset();
    dec.Options.ShowData = true;
  }
  diag::TMonitorDecoder dec;
  Capture cap;
};

TEST_F(MonitorDecoder, RadioFrameGivesItsLineDataAndStation) {
  const QByteArray data = QByteArray::fromHex("01020304");
  dec.FeedBytes(RadioFrame(ShortHeader(0x00, 0x00, 3, 4, 0x00A1, 5, 7, 0, 7), quint16(4), data, 80, 5));
  ASSERT_EQ(cap.list.size(), 2);
  EXPECT_EQ(cap.list[0], u" 00A1    5   7   0   7 DATA  3    4    4 12:34:56.789  80  5 N N - 00 00 --"_s);
  EXPECT_EQ(cap.list[1], u"01 02 03 04 "_s);
  EXPECT_EQ(cap.headers, QStringList{diag::RadioColumnHeader});
  EXPECT_EQ(cap.file, (QStringList{u" "_s + diag::RadioColumnHeader, cap.list[0], cap.list[1]}));
  ASSERT_EQ(cap.heard.size(), 1);
  EXPECT_EQ(cap.heard[0], std::make_tuple(quint16(0x00A1), quint16(7), quint8(80)));
  EXPECT_EQ(dec.State(), 0);
  // A second frame writes no second column header.
  dec.FeedBytes(RadioFrame(ShortHeader(0x00, 0x00, 4, 0, 0x00A1, 5, 7, 0, 7), std::nullopt, {}, 70, 5));
  EXPECT_EQ(cap.headers.size(), 1);
  EXPECT_EQ(cap.file.size(), 4);
}

// Bytes written out by hand, the header CRC worked out apart from the
// program (0x1021, preset FFFF, two zero bytes fed): the decoder stands on
// its own, not on the helpers above.
TEST_F(MonitorDecoder, LiteralFrameBytes) {
  const QByteArray frame = QByteArray::fromHex(
      "3333a55a"
      "0000080000a105070007"
      "5324"
      "50"
      "03");
  dec.FeedBytes(frame);
  ASSERT_EQ(cap.list.size(), 1);
  EXPECT_TRUE(cap.list[0].startsWith(u" 00A1    5   7   0   7 DATA  1    0 ----"_s))
      << cap.list[0].toStdString();
  ASSERT_EQ(cap.heard.size(), 1);
  EXPECT_EQ(cap.heard[0], std::make_tuple(quint16(0x00A1), quint16(7), quint8(0x50)));
  // One bit off in the CRC: the frame is not taken.
  QByteArray bad = frame;
  bad[14] = char(bad[14] ^ 0x01);
  dec.FeedBytes(bad);
  EXPECT_EQ(cap.heard.size(), 1);
}

// The link's split flag comes with the first byte after a pause: that
// byte opens the next frame, whether a cut frame was pending or the flag
// was left over from before the run with nothing pending.
TEST_F(MonitorDecoder, TheByteAfterASplitStartsTheNextFrame) {
  const QByteArray frame = QByteArray::fromHex(
      "3333a55a"
      "0000080000a105070007"
      "5324"
      "50"
      "03");
  for (const int cut : {0, 9}) {
    SCOPED_TRACE(cut ? "after a cut frame" : "stale flag, nothing pending");
    diag::TMonitorDecoder d;
    Capture k;
    k.Attach(d);
    d.Reset();
    d.FeedBytes(frame.left(cut));
    d.FeedByte(quint8(frame[0]), true);
    d.FeedBytes(frame.mid(1));
    ASSERT_EQ(k.heard.size(), 1);
    EXPECT_EQ(k.heard[0], std::make_tuple(quint16(0x00A1), quint16(7), quint8(0x50)));
  }
}

TEST_F(MonitorDecoder, StartSequences) {
  const QByteArray body = ShortHeader(0x00, 0x00, 1, 0, 0x00A1, 1, 2, 3, 2) + QByteArray::fromHex("5005");
  struct Case {
    const char *prefix;
    bool frame;
  } cases[] = {
      {"3333a55a", true}, {"333333a55a", false}, {"33353333a55a", true},
      {"33a55a", false},  {"3333a55b", false},   {"00ff3333a55a", true},
  };
  for (const Case &c : cases) {
    diag::TMonitorDecoder d;
    Capture k;
    k.Attach(d);
    d.Reset();
    d.FeedBytes(QByteArray::fromHex(c.prefix) + body);
    EXPECT_EQ(!k.list.isEmpty() && k.list[0].startsWith(u" 00A1"_s), c.frame) << c.prefix;
  }
}

TEST_F(MonitorDecoder, FrameShapesByKindAndMode) {
  // A control frame (ENQ) has no length word although its value is 2.
  dec.FeedBytes(RadioFrame(ShortHeader(0x13, 0x00, 2, 2, 0x00A1, 1, 2, 3, 2), std::nullopt, {}, 60, 1));
  ASSERT_EQ(cap.list.size(), 1);
  EXPECT_TRUE(cap.list[0].contains(u" ENQ   2    0    0 "_s)) << cap.list[0].toStdString();
  EXPECT_TRUE(cap.list[0].contains(u" 60  1 - - - "_s)) << cap.list[0].toStdString();
  // Mode 9: length word, level and quality, no data.
  dec.Options.ShowData = false;
  dec.FeedBytes(RadioFrame(ShortHeader(0x00, 0x00, 3, 5, 0x00A1, 1, 2, 3, 2), quint16(5), {}, 61, 2));
  ASSERT_EQ(cap.list.size(), 2);
  EXPECT_TRUE(cap.list[1].contains(u"  61  2 N N"_s)) << cap.list[1].toStdString();
  EXPECT_EQ(dec.State(), 0);
}

TEST_F(MonitorDecoder, BadHeaderCrcAbandonsTheFrame) {
  QByteArray header = ShortHeader(0x00, 0x00, 3, 4, 0x00A1, 5, 7, 0, 7);
  header[6] = char(6);  // RX changed after the CRC was made
  dec.FeedBytes(RadioFrame(header, quint16(4), QByteArray::fromHex("01020304"), 80, 5));
  EXPECT_TRUE(cap.list.isEmpty());  // not shown without MonZobrVse
  EXPECT_EQ(dec.ChannelAirTime, 0.0);
  dec.Options.ShowBadCrc = true;
  dec.FeedBytes(RadioFrame(header, quint16(4), QByteArray::fromHex("01020304"), 80, 5));
  ASSERT_FALSE(cap.list.isEmpty());
  EXPECT_TRUE(cap.list[0].contains(u"   0  0 N N - 20 00 --"_s)) << cap.list[0].toStdString();
}

TEST_F(MonitorDecoder, DataLinesAndForms) {
  struct Case {
    quint16 form;
    int bytes;
    int dataLines;
  } cases[] = {{0x0000, 68, 2}, {0x4000, 69, 3}, {0xC000, 10, 0}};
  for (const Case &c : cases) {
    diag::TMonitorDecoder d;
    Capture k;
    k.Attach(d);
    d.Reset();
    d.Options.ShowData = true;
    const quint16 len = quint16(c.form | c.bytes);
    d.FeedBytes(RadioFrame(ShortHeader(0x00, 0, 1, c.bytes, 0x00A1, 1, 2, 3, 2), len,
                           QByteArray(c.bytes, 'x'), 1, 1));
    EXPECT_EQ(k.list.size(), 1 + c.dataLines) << c.bytes;
    if (c.dataLines) {
      EXPECT_EQ(k.list[1].size(), 102);
    }
  }
}

TEST_F(MonitorDecoder, BadDataCrcIsFlagged) {
  QByteArray frame = RadioFrame(ShortHeader(0x00, 0, 1, 4, 0x00A1, 1, 2, 3, 2), quint16(4),
                                QByteArray::fromHex("01020304"), 1, 1);
  frame[frame.size() - 4] = char(frame[frame.size() - 4] ^ 1);  // last CRC byte
  dec.FeedBytes(frame);
  ASSERT_FALSE(cap.list.isEmpty());
  EXPECT_TRUE(cap.list[0].endsWith(u" 01 00 --"_s)) << cap.list[0].toStdString();
}

TEST_F(MonitorDecoder, CompressedData) {
  // "fe 7e be" packed in four bytes.
  const QByteArray packed = QByteArray::fromHex("ffffffff");
  dec.FeedBytes(
      RadioFrame(ShortHeader(0x00, 0, 1, 4, 0x00A1, 1, 2, 3, 2), quint16(0x8000 | 3), packed, 1, 1));
  ASSERT_EQ(cap.list.size(), 2);
  EXPECT_EQ(cap.list[1], u"FE 7E BE "_s);
  // Too few packed bytes for the length: the received bytes, no overrun.
  dec.FeedBytes(RadioFrame(ShortHeader(0x00, 0, 1, 2, 0x00A1, 1, 2, 3, 2), quint16(0x8000 | 40),
                           QByteArray::fromHex("ffff"), 1, 1));
  ASSERT_EQ(cap.list.size(), 4);
  EXPECT_EQ(cap.list[3], u"FF FF "_s);
}

// The station's form of encrypted data: a marker block, then the data,
// each later block XORed with the first.
QByteArray EncryptLikeStation(const QString &key, const QByteArray &plain) {
  QByteArray x(16, '\0');
  for (int i = 0; i < 12; ++i) x[i] = char(0x11 * i + 3);
  const char marker[4] = {'A', 'N', 'S', '1'};
  for (int i = 0; i < 4; ++i) x[12 + i] = char(marker[i] ^ x[i] ^ x[4 + i] ^ x[8 + i]);
  for (int i = 0; i < plain.size(); ++i) x.append(char(plain[i] ^ x[i % 16]));
  qlink::TAes128 aes;
  aes.encrypt(key, x.constData(), int(x.size()), x.data(), int(x.size()));
  return x;
}

TEST_F(MonitorDecoder, EncryptedDataWithRightAndWrongKey) {
  const QString key = u"00112233445566778899AABBCCDDEEFF"_s;
  const QByteArray plain = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
  const QByteArray cipher = EncryptLikeStation(key, plain);
  const QByteArray header = ShortHeader(0x00, 0, 1, 32, 0x00A1, 1, 2, 3, 2);
  dec.Options.AesKey = key;
  dec.FeedBytes(RadioFrame(header, quint16(0x1000 | 16), cipher, 1, 1));
  ASSERT_EQ(cap.list.size(), 2);
  EXPECT_TRUE(cap.list[0].contains(u" N N a 00"_s)) << cap.list[0].toStdString();
  EXPECT_EQ(cap.list[1], u"01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 "_s);
  dec.Options.AesKey = u"FF112233445566778899AABBCCDDEEFF"_s;
  dec.FeedBytes(RadioFrame(header, quint16(0x1000 | 16), cipher, 1, 1));
  ASSERT_EQ(cap.list.size(), 4);
  EXPECT_TRUE(cap.list[2].contains(u" N N A 00"_s)) << cap.list[2].toStdString();
  EXPECT_TRUE(cap.list[3].startsWith(QString::fromLatin1(cipher.left(1).toHex().toUpper()) + u' '));
  EXPECT_TRUE(cap.errors.isEmpty());
  // A length that is no multiple of 16: the message and the raw bytes.
  dec.FeedBytes(RadioFrame(ShortHeader(0x00, 0, 1, 20, 0x00A1, 1, 2, 3, 2), quint16(0x1000 | 4),
                           QByteArray(20, 'x'), 1, 1));
  EXPECT_EQ(cap.errors.size(), 1);
  EXPECT_EQ(cap.list.last(), u"78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 "_s);
}

// A length word longer than the data the header announced (a damaged
// word, say) dumps only the bytes of this frame, never those of the frame
// before it.
TEST_F(MonitorDecoder, DataDumpStopsAtTheBytesReceived) {
  dec.FeedBytes(RadioFrame(ShortHeader(0x00, 0, 1, 16, 0x00A1, 1, 2, 3, 2), quint16(16),
                           QByteArray(16, char(0xAA)), 1, 1));
  ASSERT_EQ(cap.list.size(), 2);
  dec.FeedBytes(RadioFrame(ShortHeader(0x00, 0, 2, 2, 0x00A1, 1, 2, 3, 2), quint16(16),
                           QByteArray::fromHex("0102"), 1, 1));
  ASSERT_EQ(cap.list.size(), 4);
  EXPECT_EQ(cap.list[3], u"01 02 "_s);
  // The same once decrypted: the 16 plain bytes of two blocks, not 40.
  const QString key = u"00112233445566778899AABBCCDDEEFF"_s;
  dec.Options.AesKey = key;
  dec.FeedBytes(RadioFrame(ShortHeader(0x00, 0, 3, 32, 0x00A1, 1, 2, 3, 2), quint16(0x1000 | 40),
                           EncryptLikeStation(key, QByteArray(16, char(0x11))), 1, 1));
  ASSERT_EQ(cap.list.size(), 6);
  EXPECT_EQ(cap.list[5], u"11 "_s.repeated(16));
}

TEST_F(MonitorDecoder, NetworkFilterAndSerialNumberForm) {
  dec.Options.NetFilter = true;
  // The filter is hex digits: typed in lower case it is the same network.
  for (const QString &filter : {u"00A1"_s, u"00a1"_s}) {
    dec.Options.NetFilterText = filter;
    dec.FeedBytes(RadioFrame(ShortHeader(0x00, 0, 1, 0, 0x00A1, 1, 2, 3, 2), std::nullopt, {}, 1, 1));
    dec.FeedBytes(RadioFrame(ShortHeader(0x00, 0, 1, 0, 0x00A2, 1, 2, 3, 2), std::nullopt, {}, 1, 1));
  }
  ASSERT_EQ(cap.list.size(), 2);
  EXPECT_TRUE(cap.list[0].startsWith(u" 00A1"_s));
  EXPECT_TRUE(cap.list[1].startsWith(u" 00A1"_s));
  // Serial-number form (a short control frame): both numbers, no filter,
  // no station.
  dec.FeedBytes(
      RadioFrame(ShortHeader(0xC0 | 0x03, 0, 1, 0, 0x1234, 0x56, 0xAB, 0xCD, 0xEF), std::nullopt, {}, 1, 1));
  ASSERT_EQ(cap.list.size(), 3);
  EXPECT_TRUE(cap.list[2].startsWith(u" 123456H   ABCDEFH      ACK_"_s)) << cap.list[2].toStdString();
  EXPECT_EQ(cap.heard.size(), 2);
}

QByteArray IpHeader(quint8 control, int value, quint16 net, quint16 dst, quint16 src) {
  QByteArray u = QByteArray::fromHex(
      "c0a80105"
      "04d2"
      "0a000001"
      "1f90");
  QByteArray part2;
  part2.append(char(control))
      .append(char(0x40))
      .append(char((2 << 3) | ((value >> 8) & 7)))
      .append(char(value));
  part2.append(char(net >> 8))
      .append(char(net))
      .append(char(dst >> 8))
      .append(char(dst))
      .append(char(src >> 8));
  part2.append(char(src));
  return u + WithCrc16(part2);
}

TEST_F(MonitorDecoder, IpFrames) {
  // Kinds 0-2 carry the length word also with a data length of 0.
  dec.FeedBytes(QByteArray::fromHex("3333a55b") + IpHeader(0x00, 0, 0x00A1, 3, 9) +
                QByteArray::fromHex("0000"
                                    "4b07"));
  ASSERT_EQ(cap.list.size(), 1);
  EXPECT_EQ(cap.list[0],
            u"192.168.1.5:1234      10.0.0.1:8080         00A1     3     9  DATA  2    0    0 "
            u"12:34:56.789  75  N N - 0- 40"_s);
  EXPECT_EQ(cap.headers, QStringList{diag::IpColumnHeader});
  EXPECT_EQ(cap.heard[0], std::make_tuple(quint16(0x00A1), quint16(9), quint8(75)));
  // Kind 3: no length word; filtered by the AS column.
  dec.Options.NetFilter = true;
  dec.Options.NetFilterText = u"00A2"_s;
  dec.FeedBytes(QByteArray::fromHex("3333a55b") + IpHeader(0x03, 0, 0x00A1, 3, 9) +
                QByteArray::fromHex("4b07"));
  EXPECT_EQ(cap.list.size(), 1);
  EXPECT_EQ(dec.State(), 0);
  dec.Options.NetFilterText = u"00a1"_s;
  dec.FeedBytes(QByteArray::fromHex("3333a55b") + IpHeader(0x03, 0, 0x00A1, 3, 9) +
                QByteArray::fromHex("4b07"));
  EXPECT_EQ(cap.list.size(), 2);
}

TEST_F(MonitorDecoder, OlderFramingGivesAHexLine) {
  dec.FeedBytes(
      QByteArray::fromHex("333502"
                          "0102030405060708090a0b"));
  EXPECT_EQ(cap.list, (QStringList{u"01 02 03 04 05 06 07 08 09 0A 0B "_s, QString()}));
  EXPECT_EQ(cap.file, QStringList{u"01 02 03 04 05 06 07 08 09 0A 0B "_s});
}

QByteArray Answer(quint8 kind, quint8 seq, const QList<QByteArray> &records) {
  QByteArray m;
  m.append(char(0x01)).append(char(0x0E)).append(char(kind)).append(char(seq)).append(char(records.size()));
  for (const QByteArray &s : records) m += s;
  while (m.size() <= 20) m.append('\0');
  return m;
}

QByteArray ShortSlot(quint8 tx, quint32 stamp) {
  QByteArray s = ShortHeader(0x00, 0, 1, 4, 0x00A1, 1, tx, 3, tx);
  s.append(char(70)).append(char(3));
  s.append(char(stamp >> 24)).append(char(stamp >> 16)).append(char(stamp >> 8)).append(char(stamp));
  return s;
}

TEST_F(MonitorDecoder, RemoteAnswersNumberingAndTimes) {
  for (int seq : {254, 255, 0, 1}) dec.RemoteAnswer(Answer(2, quint8(seq), {ShortSlot(2, 1000)}));
  EXPECT_FALSE(cap.file.contains(u"-------------"_s));
  dec.RemoteAnswer(Answer(2, 5, {ShortSlot(2, 1000)}));
  dec.RemoteAnswer(Answer(2, 7, {ShortSlot(2, 1000)}));
  EXPECT_EQ(cap.file.count(u"-------------"_s), 2);  // 1 -> 5 and 5 -> 7
  cap.list.clear();
  // A later stamp of the same answer counts from the first one.
  dec.RemoteAnswer(Answer(2, 8, {ShortSlot(2, 1000), ShortSlot(3, 2501000)}));
  ASSERT_EQ(cap.list.size(), 2);
  EXPECT_TRUE(cap.list[0].contains(u" ---- 12:34:56.789  70  3 N N - 00 00 --"_s))
      << cap.list[0].toStdString();
  EXPECT_TRUE(cap.list[1].contains(u" 12:34:59.289 "_s)) << cap.list[1].toStdString();
  // A record count outside 1-10 is ignored.
  dec.RemoteAnswer(Answer(2, 9, {}));
  EXPECT_EQ(cap.list.size(), 2);
}

// The answer after a lost one does not finish the long header that the
// answer before it began: the two halves belong to different frames.
TEST_F(MonitorDecoder, LostAnswerDropsTheWaitingHalfHeader) {
  QByteArray first = ShortHeader(0x01, 0, 1, 0, 0x00A1, 1, 0, 0, 0);
  first[9] = char(9);
  first = WithCrc16(first.left(10));
  dec.RemoteAnswer(Answer(2, 1, {first + QByteArray(6, '\0')}));
  ASSERT_TRUE(dec.NeuplnaHlavicka);
  dec.RemoteAnswer(Answer(2, 3, {ShortSlot(4, 1000)}));  // answer 2 lost
  ASSERT_EQ(cap.list.size(), 1);
  EXPECT_TRUE(cap.list[0].startsWith(u" 00A1    1   4   3   4 DATA"_s)) << cap.list[0].toStdString();
  EXPECT_FALSE(dec.NeuplnaHlavicka);
}

// A remote IP record carries its time stamp after the header: the check
// covers the header's own CRC range, so an intact record is shown.
TEST_F(MonitorDecoder, RemoteIpRecordIsCheckedOverItsHeader) {
  const QByteArray record = IpHeader(0x00, 4, 0x00A1, 3, 9) + QByteArray::fromHex("4b07000003e8");
  dec.RemoteAnswer(Answer(3, 1, {record}));
  ASSERT_EQ(cap.list.size(), 1);
  EXPECT_TRUE(cap.list[0].startsWith(u"192.168.1.5:1234      10.0.0.1:8080         00A1     3     9  DATA"_s))
      << cap.list[0].toStdString();
  EXPECT_TRUE(cap.list[0].endsWith(u" 0- 40"_s)) << cap.list[0].toStdString();
  EXPECT_EQ(cap.headers, QStringList{diag::IpColumnHeader});
  // A damaged header is still caught.
  QByteArray bad = record;
  bad[14] = char(bad[14] ^ 0x08);
  dec.RemoteAnswer(Answer(3, 2, {bad}));
  EXPECT_EQ(cap.list.size(), 1);
}

TEST_F(MonitorDecoder, LongRemoteHeaderSplitOverTwoAnswers) {
  // Service frame: long header; the first slot holds bytes 1-12.
  QByteArray part1 = ShortHeader(0x01, 0, 1, 0, 0x00A1, 1, 0, 0, 0);
  QByteArray part2 = WithCrc16(QByteArray::fromHex("00000900000800000000"));
  part1[9] = char(9);  // TX of a long header is byte 10
  part1 = WithCrc16(part1.left(10));
  const QByteArray slot1 = part1 + QByteArray(6, '\0');
  QByteArray slot2 = part2;
  slot2.append(char(55)).append(char(4)).append(QByteArray::fromHex("00000001"));
  dec.RemoteAnswer(Answer(2, 1, {ShortSlot(2, 1000), slot1}));
  EXPECT_EQ(cap.list.size(), 1);
  EXPECT_TRUE(dec.NeuplnaHlavicka);
  dec.Out.Now = [] { return QTime(1, 2, 3, 4); };
  dec.RemoteAnswer(Answer(2, 2, {slot2}));
  ASSERT_EQ(cap.list.size(), 2);
  EXPECT_TRUE(cap.list[1].startsWith(u" 00A1    1   9   9   8 SERV"_s)) << cap.list[1].toStdString();
  EXPECT_TRUE(cap.list[1].contains(u" 01:02:03.004  55  4 N N - 00 00  0"_s)) << cap.list[1].toStdString();
}

}  // namespace
