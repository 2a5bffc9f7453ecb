/*
 * Turns frames of two link generations into wire bytes and back, and puts the newer kind's data
 * part into AES and out again. The decoders work on a stream: they start at an offset, return an
 * unfinished result while bytes are missing, and otherwise give a length by which the caller moves
 * on. A wrong checksum does not make a frame Bad; it shows in crcOk or sumOk. EncryptFrame takes a
 * frame as Encode builds it, and DecryptFrame gives such a frame back with a new CRC. No state is
 * kept between calls.
 */
#include "support/simcodec.h"

#include <openssl/evp.h>

#include <QRandomGenerator>
#include <memory>

namespace testsupport::simcodec {

namespace {

// char may be signed; without the cast a byte such as 0xAB would widen to a negative number.
quint8 At(const QByteArray &b, qsizetype i) { return quint8(b[i]); }
quint16 Word(const QByteArray &b, qsizetype i) { return quint16((At(b, i) << 8) | At(b, i + 1)); }
quint32 Triple(const QByteArray &b, qsizetype i) {
  return (quint32(At(b, i)) << 16) | (quint32(At(b, i + 1)) << 8) | At(b, i + 2);
}
quint32 Long(const QByteArray &b, qsizetype i) { return (quint32(Word(b, i)) << 16) | Word(b, i + 2); }

void PutWord(QByteArray &b, quint16 v) { b.append(char(v >> 8)).append(char(v)); }
void PutTriple(QByteArray &b, quint32 v) { b.append(char(v >> 16)).append(char(v >> 8)).append(char(v)); }
void PutLong(QByteArray &b, quint32 v) {
  PutWord(b, quint16(v >> 16));
  PutWord(b, quint16(v));
}
void SetWord(QByteArray &b, qsizetype i, quint16 v) {
  b[i] = char(v >> 8);
  b[i + 1] = char(v);
}

// Bytes of the address part, or -1 while the count byte is still missing.
int AddressLength(Addressing mode, const QByteArray &b, qsizetype countAt) {
  switch (mode) {
    case NetBase:
      return 2;
    case NetExt:
      return 6;
    case NetLarge:
      return 4;
    case SnPath:
      break;
  }
  if (countAt >= b.size()) return -1;
  // The high nibble counts path entries of three bytes, and 0 stands for 16: 0x20 gives 1 + 6 = 7
  // bytes, 0x00 gives 49.
  int n = At(b, countAt) >> 4;
  if (n == 0) n = 16;
  return 1 + 3 * n;
}

constexpr quint32 CheckWord = 0x414E5331;  // "ANS1"

}  // namespace

quint16 Crc16(const QByteArray &bytes) {
  // Direct form: each message bit is compared with the register's top bit.
  quint16 reg = 0x1D0F;
  // No bytes leave the start value 0x1D0F. Nothing is inverted at the end, so running over a
  // message and its own CRC, high byte first, gives 0.
  for (const char c : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool in = (quint8(c) >> bit) & 1;
      const bool top = reg & 0x8000;
      reg = quint16(reg << 1);
      if (in != top) reg ^= 0x1021;
    }
  }
  return reg;
}

quint8 Sum8(const QByteArray &bytes) {
  unsigned sum = 0;
  for (const char c : bytes) sum += quint8(c);
  // Added to the sum it gives a multiple of 256: 48 01 sums to 0x49 and gives 0xB7. For a sum of 0
  // the 0x100 is cut to 0.
  return quint8(0x100 - (sum & 0xFF));
}

QByteArray Encode(const Frame &f) {
  QByteArray b;
  b.append('\x6D').append('\xAB');
  b.append(char((f.header & 0x3F) | (quint8(f.address.mode) << 6)));
  // Number in the top three bits, ext in bit 12, length in the low eleven: number 3 with ext and
  // 10 data bytes is 0x700A. Data must not exceed 2047 bytes, as the length is masked but the data
  // goes in whole.
  PutWord(b, quint16((quint16(f.number & 7) << 13) | (f.ext ? 0x1000 : 0) | (f.data.size() & 0x7FF)));
  const Address &a = f.address;
  switch (a.mode) {
    case NetBase:
      b.append(char(a.dest)).append(char(a.src));
      break;
    case NetExt:
      PutWord(b, a.destNet);
      b.append(char(a.dest));
      PutWord(b, a.srcNet);
      b.append(char(a.src));
      break;
    case NetLarge:
      PutWord(b, a.dest);
      PutWord(b, a.src);
      break;
    case SnPath:
      // The path must have 1 to 16 entries; 16 is written as 0, which AddressLength reads back as
      // 16.
      b.append(char(((a.path.size() & 15) << 4) | (a.hop & 15)));
      for (const quint32 sn : a.path) PutTriple(b, sn);
      break;
  }
  b.append(f.data);
  if (f.header & WithCrc) PutWord(b, Crc16(b));
  return b;
}

Decoded Decode(const QByteArray &bytes, qsizetype from) {
  Decoded d;
  const QByteArray b = bytes.mid(from);
  if (b.isEmpty()) return d;
  // A lone 6D may be the start of a frame, so it waits for the next byte. Otherwise one byte is
  // given up, and the caller can look for a start at the one after it.
  if (At(b, 0) != 0x6D || (b.size() > 1 && At(b, 1) != 0xAB)) {
    d.status = Status::Bad;
    d.length = 1;
    return d;
  }
  if (b.size() < 5) return d;
  const quint8 header = At(b, 2);
  if (header & 0x04) {  // reserved bit: not a frame
    d.status = Status::Bad;
    d.length = 1;
    return d;
  }
  const auto mode = Addressing(header >> 6);
  const int addrLen = AddressLength(mode, b, 5);
  if (addrLen < 0) return d;
  const quint16 info = Word(b, 3);
  const int dataLen = info & 0x7FF;
  const bool crc = header & WithCrc;
  const int total = 5 + addrLen + dataLen + (crc ? 2 : 0);
  // Set before the frame is known to be whole, so an unfinished result already tells the size: 10
  // data bytes with NetBase and a CRC make 5 + 2 + 10 + 2 = 19.
  d.length = total;
  if (b.size() < total) return d;

  Frame &f = d.frame;
  f.header = header;
  f.number = quint8(info >> 13);
  f.ext = info & 0x1000;
  f.address.mode = mode;
  const int a = 5;
  switch (mode) {
    case NetBase:
      f.address.dest = At(b, a);
      f.address.src = At(b, a + 1);
      break;
    case NetExt:
      f.address.destNet = Word(b, a);
      f.address.dest = At(b, a + 2);
      f.address.srcNet = Word(b, a + 3);
      f.address.src = At(b, a + 5);
      break;
    case NetLarge:
      f.address.dest = Word(b, a);
      f.address.src = Word(b, a + 2);
      break;
    case SnPath:
      f.address.hop = At(b, a) & 15;
      for (int i = 1; i < addrLen; i += 3) f.address.path.append(Triple(b, a + i));
      break;
  }
  f.data = b.mid(5 + addrLen, dataLen);
  d.crcOk = !crc || Crc16(b.left(total - 2)) == Word(b, total - 2);
  d.status = Status::Complete;
  return d;
}

// --- older generation -------------------------------------------------

QByteArray EncodeOld(const OldFrame &f, bool fromStation) {
  QByteArray b;
  const bool withPath = !f.path.isEmpty();
  // A path runs from source to destination, so its ends serve as the addresses; without one the
  // same single byte serves both directions.
  auto address = [&](bool source) {
    if (withPath)
      PutTriple(b, source ? f.path.first() : f.path.last());
    else
      b.append(char(f.log));
  };
  // Low byte first, unlike the numbers PutWord and PutTriple write.
  auto length = [&](int n) { b.append(char(n & 0xFF)).append(char(n >> 8)); };
  if (withPath) {
    b.append('K');
    const int n = int(f.path.size());
    // Counts what follows the length field up to the checksum, which is left out. For 'H' with two
    // entries that is count and 01 (2), path (6), letter (1) and address (3): 12.
    length(f.letter == 'H' ? 3 * n + 6 : int(f.data.size()) + 3 * n + 8);
    b.append(char(n)).append('\x01');
    for (const quint32 sn : f.path) PutTriple(b, sn);
  }
  b.append(f.letter);
  if (f.letter == 'H') {
    address(false);
  } else {
    if (f.letter != 'E') address(fromStation);
    length(int(f.data.size()));
    b.append(f.data);
  }
  b.append(char(Sum8(b)));
  return b;
}

OldDecoded DecodeOldRequest(const QByteArray &bytes, qsizetype from) {
  OldDecoded d;
  const QByteArray b = bytes.mid(from);
  if (b.isEmpty()) return d;
  qsizetype i = 0;
  QList<quint32> path;
  if (At(b, 0) == 'K') {
    if (b.size() < 5) return d;
    const int n = At(b, 3);
    if (b.size() < 5 + 3 * n) return d;
    for (int k = 0; k < n; ++k) path.append(Triple(b, 5 + 3 * k));
    i = 5 + 3 * n;
    // Refused here because an empty path would be taken below for a frame without 'K', with its
    // one-byte address.
    if (n == 0) {
      d.status = Status::Bad;
      d.length = int(i);
      return d;
    }
  }
  if (i >= b.size()) return d;
  const char letter = char(At(b, i));
  if (letter != 'D' && letter != 'H') {
    d.status = Status::Bad;
    d.length = int(i) + 1;
    return d;
  }
  const int addr = path.isEmpty() ? 1 : 3;
  // For a 'D' with no path and two data bytes, end goes from 2, where the length field starts, to
  // 6, and the frame is 7 bytes long.
  qsizetype end = i + 1 + addr;  // index of the checksum for 'H'
  int dataLen = 0;
  if (letter == 'D') {
    if (b.size() < end + 2) return d;
    dataLen = At(b, end) | (At(b, end + 1) << 8);
    end += 2 + dataLen;
  }
  if (b.size() < end + 1) return d;
  d.status = Status::Complete;
  d.length = int(end + 1);
  d.sumOk = Sum8(b.left(end)) == At(b, end);
  d.frame.letter = letter;
  d.frame.path = path;
  // With a path the frame's own address field is not read out; path already holds the destination
  // as its last entry.
  d.frame.log = path.isEmpty() ? At(b, i + 1) : 0;
  if (letter == 'D') d.frame.data = b.mid(i + 1 + addr + 2, dataLen);
  return d;
}

// --- link encryption ----------------------------------------------------

QByteArray AesEcb(const QByteArray &key, const QByteArray &blocks, bool encrypt) {
  // An empty result stands for failure here and below; callers tell it by the size.
  if (key.size() != 16 || blocks.size() % 16 != 0) return {};
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  if (!ctx) return {};
  const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, k, nullptr, encrypt ? 1 : 0) != 1) return {};
  // The blocks are whole already. With padding on, encrypting would add a block and decrypting
  // would check and strip the last one.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  QByteArray out(blocks.size() + 16, '\0');
  int n = 0;
  if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &n,
                       reinterpret_cast<const unsigned char *>(blocks.constData()), int(blocks.size())) != 1)
    return {};
  int tail = 0;
  if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + n, &tail) != 1) return {};
  out.resize(n + tail);
  return out;
}

namespace {
// Start of the data part of a frame (its address part decides).
int DataStart(const QByteArray &wire) {
  // Six bytes reach just far enough to include the path's count byte at index 5.
  if (wire.size() < 6) return -1;
  const int len = AddressLength(Addressing(At(wire, 2) >> 6), wire, 5);
  return len < 0 ? -1 : 5 + len;
}
}  // namespace

QByteArray EncryptFrame(const QByteArray &wire, const QByteArray &key) {
  const int d = DataStart(wire);
  if (d < 0 || key.size() != 16 || At(wire, 0) != 0x6D || At(wire, 1) != 0xAB) return wire;
  const quint16 info = Word(wire, 3);
  const int p = info & 0x7FF;
  // From 1 to 16, never 0: 10 data bytes get 6, and 16 get another 16.
  const int pad = 16 - p % 16;
  QRandomGenerator *rnd = QRandomGenerator::global();

  QByteArray block0;
  quint32 r[3];
  for (quint32 &x : r) {
    // At most 0x7FFFFFFE * 2 + 1 = 0xFFFFFFFD, so the sum never overflows 32 bits.
    x = quint32(rnd->bounded(0x7FFFFFFF)) * quint32(1 + rnd->bounded(2)) + quint32(rnd->bounded(2));
    PutLong(block0, x);
  }
  // The fourth word is chosen so that all four XOR to CheckWord, which is how DecryptFrame knows
  // it had the right key.
  PutLong(block0, CheckWord ^ r[0] ^ r[1] ^ r[2]);
  QByteArray body = wire.mid(d, p);
  for (int i = 0; i < pad; ++i) body.append(char(rnd->bounded(256)));
  // ECB turns equal blocks into equal bytes; the random mask makes the same data differ from one
  // frame to the next.
  for (int i = 0; i < body.size(); ++i) body[i] = char(At(body, i) ^ At(block0, i % 16));

  QByteArray out = wire.left(d);
  // The 18 are the plain length word and block0: 10 data bytes give 10 + 6 + 18 = 34. The real
  // length goes into that plain word, since the padding hides it.
  SetWord(out, 3, quint16((info & 0xE000) | 0x1000 | (p + pad + 18)));
  PutWord(out, quint16(p | 0x1000));
  out.append(AesEcb(key, block0 + body, true));
  PutWord(out, Crc16(out));
  return out;
}

bool IsEncrypted(const QByteArray &wire) {
  const int d = DataStart(wire);
  if (d < 0 || wire.size() < d + 2) return false;
  // The ext bit alone is not enough: the first data word must also carry 0x1000 without 0x2000.
  return (Word(wire, 3) & 0x1000) && (Word(wire, d) & 0x3000) == 0x1000;
}

Crypt DecryptFrame(const QByteArray &wire, const QByteArray &key, QByteArray &out) {
  // For every result but Decrypted the caller gets the frame back unchanged.
  out = wire;
  if (!IsEncrypted(wire)) return Crypt::Plain;
  const int d = DataStart(wire);
  const quint16 info = Word(wire, 3);
  const int l = info & 0x7FF;
  const int e = l - 2;
  // At least block0 and one data block; a length of 34 leaves exactly these 32 bytes.
  if (e < 32 || e % 16 != 0 || wire.size() < d + l) return Crypt::BadLength;
  QByteArray region = AesEcb(key, wire.mid(d + 2, e), false);
  // A key that is not 16 bytes long also ends here, because AesEcb then returns nothing.
  if (region.size() != e) return Crypt::BadLength;
  // Starts at 16 because block0 is the mask and must stay as it is, for the later blocks and for
  // the check.
  for (int i = 16; i < e; ++i) region[i] = char(At(region, i) ^ At(region, i % 16));
  if ((Long(region, 0) ^ Long(region, 4) ^ Long(region, 8) ^ Long(region, 12)) != CheckWord)
    return Crypt::BadCheck;
  const int p = Word(wire, d) & 0x7FF;
  if (p > e - 16) return Crypt::BadLength;
  out = wire.left(d);
  // Clears the 0x1000 mark and restores the real length, so the result reads as a plain frame; the
  // CRC is made anew because both changed.
  SetWord(out, 3, quint16((info & 0xE000) | p));
  out.append(region.mid(16, p));
  PutWord(out, Crc16(out));
  return Crypt::Decrypted;
}

}  // namespace testsupport::simcodec
