/*
 * Checks AES-128 with keys given as hex text, over memory buffers and over files, and then the
 * Base64 helpers. Whole 16-byte blocks are encrypted independently of each other, and a shorter
 * rest is passed through as it is, so the output is as long as the input. The cipher object is
 * reused with different keys, which makes the tests sensitive to a key schedule left from an
 * earlier call.
 */
#include "link/aes128.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "link/base64.h"
#include "support/testutil.h"

using namespace qlink;

namespace {
using testsupport::hex;
}  // namespace

// FIPS-197 Appendix B and Appendix C.1, both directions, keys in either case.
TEST(TAes128, PublishedVectors) {
  struct Case {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"2B7E151628AED2A6ABF7158809CF4F3C", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
  };
  TAes128 aes;
  for (const Case &c : cases) {
    const QString key = QString::fromLatin1(c.key);
    QByteArray block = hex(c.plain);
    // Source and destination are the same buffer, so each block must be read completely before its
    // result is written over it.
    aes.encrypt(key, block.constData(), 16, block.data(), 16);  // in place
    EXPECT_EQ(block.toHex(), QByteArray(c.cipher)) << c.key;
    // Decryption writes to a separate zeroed buffer, so plaintext left from the earlier steps
    // cannot make the comparison pass.
    QByteArray back(16, '\0');
    aes.decrypt(key, block.constData(), 16, back.data(), 16);
    EXPECT_EQ(back.toHex(), QByteArray(c.plain)) << c.key;
  }
  EXPECT_TRUE(aes.selfTest());
}

TEST(TAes128, WholeBlocksOnlyAndKeyChangesTakeEffect) {
  TAes128 aes;
  const QString keyC1 = QStringLiteral("000102030405060708090a0b0c0d0e0f");
  // Two blocks and a 5-byte rest: ECB block by block, the rest untouched.
  QByteArray buf = hex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff0102030405");
  // The buffer holds 37 bytes, 2 * 16 + 5. Both blocks have the same plaintext and must give the
  // same ciphertext, which would fail if blocks were chained.
  aes.encrypt(keyC1, buf.constData(), int(buf.size()), buf.data(), int(buf.size()));
  EXPECT_EQ(buf.toHex(),
            QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a69c4e0d86a7b0430d8cdb78070b4c55a0102030405"));
  // A smaller destination limits the work.
  QByteArray small = hex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  // A destination size of 20 has room for one whole block; the 4 bytes over are not enough for a
  // second, so everything from offset 16 must still be plaintext.
  aes.encrypt(keyC1, small.constData(), 32, small.data(), 20);
  EXPECT_EQ(small.mid(16).toHex(), QByteArray("00112233445566778899aabbccddeeff"));
  // The next call with another key does not reuse the former schedule.
  QByteArray b = hex("3243f6a8885a308d313198a2e0370734");
  aes.encrypt(QStringLiteral("2b7e151628aed2a6abf7158809cf4f3c"), b.constData(), 16, b.data(), 16);
  EXPECT_EQ(b.toHex(), QByteArray("3925841d02dc09fbdc118597196a0b32"));
}

TEST(TAes128, FileOverloads) {
  QTemporaryDir dir;
  const QString in = dir.filePath(QStringLiteral("in")), enc = dir.filePath(QStringLiteral("enc")),
                out = dir.filePath(QStringLiteral("out"));
  // 17 bytes make one block and a rest of one byte. The AB at the end must come through both files
  // unchanged, with no padding added.
  testsupport::WriteFile(in, hex("00112233445566778899aabbccddeeffAB"));
  TAes128 aes;
  const QString key = QStringLiteral("000102030405060708090A0B0C0D0E0F");
  ASSERT_TRUE(aes.encrypt(key, in, enc));
  QFile e(enc);
  ASSERT_TRUE(e.open(QIODevice::ReadOnly));
  EXPECT_EQ(e.readAll().toHex(), QByteArray("69c4e0d86a7b0430d8cdb78070b4c55aab"));
  ASSERT_TRUE(aes.decrypt(key, enc, out));
  QFile o(out);
  ASSERT_TRUE(o.open(QIODevice::ReadOnly));
  EXPECT_EQ(o.readAll().toHex(), QByteArray("00112233445566778899aabbccddeeffab"));
  // An input file that cannot be opened is reported by the return value.
  EXPECT_FALSE(aes.encrypt(key, dir.filePath(QStringLiteral("missing")), out));
}

TEST(Base64, EncodeAndDecode) {
  // The cases cover each ending of a 3-byte group: one byte left gives "==", two give "=", and a
  // full group gives no padding.
  struct Case {
    const char *plain, *coded;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  for (const Case &c : cases) {
    EXPECT_EQ(EncodeBase64(c.plain), QByteArray(c.coded));
    EXPECT_EQ(DecodeBase64(c.coded), QByteArray(c.plain));
  }
  // Every byte value occurs once, so zero bytes and values above 127 are covered too. 256 is 85 *
  // 3 + 1, so the text also ends in "==". Qt's own encoder serves as an independent reference.
  const QByteArray all = [] {
    QByteArray b;
    for (int i = 0; i < 256; ++i) b += char(i);
    return b;
  }();
  EXPECT_EQ(EncodeBase64(all), all.toBase64());
  EXPECT_EQ(DecodeBase64(all.toBase64()), all);
  EXPECT_TRUE(DecodeBase64("Zm9vY").isEmpty());  // length not a multiple of 4
  // A character outside the alphabet counts as "/" (63).
  EXPECT_EQ(DecodeBase64("Zm9*"), DecodeBase64("Zm9/"));
}
