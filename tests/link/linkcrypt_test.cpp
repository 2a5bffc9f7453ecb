/*
 * Exercises link frame encryption by building a frame in the clear, encrypting it in a fixed
 * buffer and then inspecting the bytes or handing them to DecryptLinkFrame. Most cases pass the
 * key explicitly. One case uses the overload that takes key and transport from core::Settings, a
 * global, so it sets them first and restores the defaults at the end. The layout numbers in the
 * first test explain the length limits that later cases rely on.
 */
#include "link/linkcrypt.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/fcfg.h"
#include "link/linkframe.h"
#include "link/programlog.h"

using namespace qlink;

namespace {

const QString kKey = QStringLiteral("000102030405060708090A0B0C0D0E0F");

// With the two-byte addressing used by default, data begins at index 7: two sync bytes, the
// header, the two-byte info word and two address bytes. Byte i of the data is i * 7 + 1 cut to
// eight bits, so neighbouring bytes differ and a shifted or swapped block shows up in a
// comparison.
QByteArray plainFrame(int dataLength, TAddrMode mode = amNetBase, quint8 msg = 5) {
  TLinkFrame f;
  f.Header = HdrCrc | CtrlServiceRequest;
  f.MessageNumber = msg;
  f.Address.Mode = mode;
  f.Address.Dest = 0x12;
  f.Address.Src = 0x34;
  if (mode == amUni) f.Address.Path = {0x010203, 0x040506};
  for (int i = 0; i < dataLength; ++i) f.Data.append(char(i * 7 + 1));
  return BuildLinkFrame(f);
}

// Frames sit in the buffer from position 1, hence the + 1 on the way in and out. EncryptFrame
// updates length in place, and the result is cut to that new length, not to the size of the plain
// frame.
QByteArray encrypt(const QByteArray &plain, const QString &key = kKey) {
  core::Pole2048 buf{};
  std::copy(plain.begin(), plain.end(), buf.begin() + 1);
  quint16 length = quint16(plain.size());
  EXPECT_FALSE(EncryptFrame(buf, length, key));
  return QByteArray(reinterpret_cast<const char *>(buf.data() + 1), length);
}

// The low 11 bits of the info word are the data length. The mask drops the message number in the
// top three bits and the Ext flag in bit 12.
int infoLength(const QByteArray &f) { return (quint8(f[3]) << 8 | quint8(f[4])) & 0x7FF; }

}  // namespace

TEST(EncryptFrame, LayoutOfTheEncryptedFrame) {
  struct Case {
    // The outer lengths follow 2 + 16 * (p / 16 + 2) with integer division: a two-byte inner word,
    // then whole 16-byte blocks. So p = 15 gives 2 + 32 = 34, while p = 16 needs another block and
    // gives 50.
    int p, outer;
  } cases[] = {{0, 34}, {1, 34}, {15, 34}, {16, 50}, {17, 50}, {100, 130}};
  for (const Case &c : cases) {
    const QByteArray plain = plainFrame(c.p);
    const QByteArray enc = encrypt(plain);
    EXPECT_EQ(infoLength(enc), c.outer) << c.p;
    EXPECT_EQ(enc.size(), 7 + c.outer + 2) << c.p;
    EXPECT_EQ(quint8(enc[3]) & 0xE0, quint8(plain[3]) & 0xE0);  // message number kept
    EXPECT_TRUE(quint8(enc[3]) & 0x10);                         // Ext
    EXPECT_EQ(enc.left(3), plain.left(3));
    EXPECT_EQ(enc.mid(5, 2), plain.mid(5, 2));                      // address part
    EXPECT_EQ(quint8(enc[7]) << 8 | quint8(enc[8]), 0x1000 | c.p);  // inner length word, plain
    const TFrameParse parsed = ParseLinkFrame(ByteSpan(enc));
    EXPECT_EQ(parsed.Status, TFrameStatus::Complete) << c.p;  // CRC made anew
  }
}

TEST(EncryptFrame, RoundTripGivesTheFrameBack) {
  for (TAddrMode mode : {amNetBase, amNetExt, amNetLarge, amUni}) {
    // The largest size still fits the 11-bit length once encrypted: 1990 / 16 = 124, so 2 + 16 *
    // 126 = 2018, below 2047.
    for (int p : {0, 1, 16, 31, 200, 1990}) {
      const QByteArray plain = plainFrame(p, mode);
      QByteArray frame = encrypt(plain);
      ASSERT_EQ(DecryptLinkFrame(frame, kKey), TDecryptResult::Decrypted) << int(mode) << " " << p;
      EXPECT_EQ(frame, plain) << int(mode) << " " << p;
    }
  }
  // Fresh random words every time.
  EXPECT_NE(encrypt(plainFrame(10)), encrypt(plainFrame(10)));
}

TEST(EncryptFrame, FramesThatPassUnchanged) {
  core::Settings = core::FCFG{};
  core::Settings.AesKey = kKey;
  const QByteArray plain = plainFrame(8);
  struct Case {
    const char *what;
    QByteArray bytes;
    quint16 transport;
  } cases[] = {
      {"five bytes", plain.left(5), 1},
      {"no sync", QByteArray(1, '\x6C') + plain.mid(1), 1},
      {"serial port", plain, 0},
  };
  for (const Case &c : cases) {
    // Transport 0 is the serial port. The other two rows use transport 1, where a whole frame
    // would be encrypted, so it is their shape that lets them pass unchanged.
    core::Settings.ParPrenos.TypPortu = c.transport;
    core::Pole2048 buf{};
    std::copy(c.bytes.begin(), c.bytes.end(), buf.begin() + 1);
    quint16 length = quint16(c.bytes.size());
    EncryptFrame(buf, length);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(buf.data() + 1), length), c.bytes) << c.what;
  }
  // On UDP and TCP with a key it is encrypted; without a key it is not.
  for (quint16 t : {1, 2}) {
    core::Settings.ParPrenos.TypPortu = t;
    core::Pole2048 buf{};
    std::copy(plain.begin(), plain.end(), buf.begin() + 1);
    quint16 length = quint16(plain.size());
    EncryptFrame(buf, length);
    // Eight data bytes take two blocks, so the data part is 2 + 32 = 34, between 7 bytes of header
    // and address and 2 of CRC.
    EXPECT_EQ(length, 7 + 34 + 2) << t;
  }
  // The transport is still 2 from the loop, so the missing key alone turns encryption off here.
  core::Settings.AesKey.clear();
  EXPECT_FALSE(EncryptionOn());
  core::Settings = core::FCFG{};
}

TEST(EncryptFrame, DataTooLongForTheLengthFieldIsNotSent) {
  QTemporaryDir dir;
  SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
  // 2030 bytes fit a plain frame, but encrypted they need 2 + 16 * 128 = 2050, more than the 2047
  // the length field can hold. A length of 0 tells the caller there is nothing to send.
  const QByteArray plain = plainFrame(2030);
  core::Pole2048 buf{};
  std::copy(plain.begin(), plain.end(), buf.begin() + 1);
  quint16 length = quint16(plain.size());
  EncryptFrame(buf, length, kKey);
  EXPECT_EQ(length, 0);
  QFile log(LogFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("too long to be encrypted"));
}

TEST(DecryptLinkFrame, ReceiveConditions) {
  const QByteArray plain = plainFrame(20);
  const QByteArray enc = encrypt(plain);
  // With a key set, a plain frame is accepted when it carries no data and is a mismatch otherwise.
  // An encrypted frame without a key is a mismatch too, so both ends have to agree on the setting.
  struct Case {
    const char *what;
    QByteArray frame;
    QString key;
    TDecryptResult result;
  } cases[] = {
      {"plain without key", plain, {}, TDecryptResult::Plain},
      {"plain while on", plain, kKey, TDecryptResult::Mismatch},
      {"empty plain while on", plainFrame(0), kKey, TDecryptResult::Plain},
      {"encrypted while off", enc, {}, TDecryptResult::Mismatch},
      {"wrong key", enc, QStringLiteral("FF0102030405060708090A0B0C0D0E0F"), TDecryptResult::BadCheckWord},
      {"one byte short", enc.left(enc.size() - 1), kKey, TDecryptResult::Malformed},
      {"too short", enc.left(4), kKey, TDecryptResult::Malformed},
  };
  for (Case &c : cases) {
    // DecryptLinkFrame rewrites the frame it is given, so it gets a copy.
    QByteArray f = c.frame;
    EXPECT_EQ(DecryptLinkFrame(f, c.key), c.result) << c.what;
  }

  // Inner word with bit 13 set: plain, even with Ext.
  QByteArray bit13 = enc;
  bit13[7] = char(quint8(bit13[7]) | 0x20);
  EXPECT_EQ(DecryptLinkFrame(bit13, {}), TDecryptResult::Plain);

  // An encrypted part that is not whole blocks.
  QByteArray odd = plainFrame(20);  // length 20: E = 18
  // Setting Ext here and bit 12 in the inner word makes the frame look encrypted. Its 20 data
  // bytes less the two-byte inner word leave 18, which is not a multiple of 16.
  odd[3] = char(quint8(odd[3]) | 0x10);
  odd[7] = 0x10;
  EXPECT_EQ(DecryptLinkFrame(odd, kKey), TDecryptResult::NotMultipleOf16);
}
