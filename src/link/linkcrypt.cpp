/*
 * Encrypts outgoing link frames in place and undoes that on received ones, rebuilding the lengths
 * and the CRC to match. Both directions find the data through dataStart and share the cipher, the
 * key bytes and the block XOR, so a layout change on one side needs its mirror on the other.
 * AcceptLinkFrame turns the result of the decryption into a log line, an answer or a pass. The
 * cipher object, the cached key and the random pool exist once per thread.
 */
#include "link/linkcrypt.h"

#include <sys/random.h>

#include <algorithm>
#include <cstring>

#include "core/fcfg.h"
#include "link/aes128.h"
#include "link/linkframe.h"
#include "link/programlog.h"

namespace qlink {

namespace {

// One cipher per thread: the upload thread encrypts while it owns the link.
TAes128 &cipher() {
  thread_local TAes128 aes;
  return aes;
}

// The key bytes of the last key text this thread used.
const TAesKeyBytes &keyBytes(const QString &key) {
  thread_local QString text;
  thread_local TAesKeyBytes bytes{};
  // The text is turned into key bytes only when it differs from the last one, so a run of frames
  // under one key pays for that once.
  if (key != text) {
    bytes = AesKeyFromText(key);
    text = key;
  }
  return bytes;
}

void fillFromKernel(unsigned char *p, size_t n) {
  while (n > 0) {
    const ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // The kernel's generator is always there on a supported system.
      qFatal("getrandom failed");
    }
    p += got;
    n -= size_t(got);
  }
}

// Bytes of the kernel's generator, fetched a few kilobytes at a time; each
// byte is handed out once.
void randomBytes(void *out, size_t n) {
  struct Pool {
    unsigned char bytes[4096];
    // Starting at the full size marks the pool as empty, so the first request fills it.
    size_t used = sizeof bytes;
  };
  thread_local Pool pool;
  auto *p = static_cast<unsigned char *>(out);
  while (n > 0) {
    if (pool.used == sizeof pool.bytes) {
      fillFromKernel(pool.bytes, sizeof pool.bytes);
      pool.used = 0;
    }
    // A request may straddle a refill: with used at 4090, 12 bytes come as 6 from the old fill and
    // 6 from the next.
    const size_t take = std::min(n, sizeof pool.bytes - pool.used);
    std::memcpy(p, pool.bytes + pool.used, take);
    std::memset(pool.bytes + pool.used, 0, take);
    pool.used += take;
    p += take;
    n -= take;
  }
}

void putWord32(quint8 *p, quint32 v) {
  p[0] = quint8(v >> 24);
  p[1] = quint8(v >> 16);
  p[2] = quint8(v >> 8);
  p[3] = quint8(v);
}
quint32 getWord32(const quint8 *p) {
  return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// 0-based index of the first data byte.
int dataStart(const quint8 *f) {
  const TAddrMode mode = HeaderAddrMode(f[2]);
  return 5 + AddressPartLength(mode, mode == amUni ? f[5] : 0);
}

// Every block after the first XORed with the first.
void xorBlocks(quint8 *region, int blocks) {
  // The first block itself stays as it is, which lets a second run undo the first: encryption
  // calls this before the cipher, decryption after it.
  quint64 first[2];
  std::memcpy(first, region, 16);
  for (int i = 1; i < blocks; ++i) {
    quint64 b[2];
    std::memcpy(b, region + 16 * i, 16);
    b[0] ^= first[0];
    b[1] ^= first[1];
    std::memcpy(region + 16 * i, b, 16);
  }
}

}  // namespace

bool EncryptionOn(quint16 typPortu, const QString &key) {
  return !key.isEmpty() && (typPortu == 1 || typPortu == 2);
}

bool EncryptionOn() { return EncryptionOn(core::Settings.ParPrenos.TypPortu, core::Settings.AesKey); }

bool EncryptFrame(core::Pole2048 &frame, quint16 &length) {
  if (!EncryptionOn()) return false;
  return EncryptFrame(frame, length, core::Settings.AesKey);
}

bool EncryptFrame(core::Pole2048 &frame, quint16 &length, const QString &key) {
  if (key.isEmpty() || length < 6 || length > MaxFrameLength) return false;
  quint8 *f = frame.data() + 1;  // position 1 is index 0 here
  if (f[0] != FrameSync1 || f[1] != FrameSync2) return false;
  const int d = dataStart(f);
  const quint16 info = quint16(f[3] << 8 | f[4]);
  const int p = info & 0x7FF;
  if (d + p + 2 > length) return false;  // not a whole frame of ours
  // Padding is never 0: 20 data bytes get 12, 16 get another 16. The 18 are the inner length word
  // and the random block, so 20 data bytes give an outer length of 50. The longest data that fits
  // is 2015 bytes (outer length 2034); 2016 would need 2050.
  const int pad = 16 - p % 16;
  const int outerLength = p + pad + 18;
  if (outerLength > MaxFrameData) {
    WriteLog(QStringLiteral("Frame too long to be encrypted, not sent (%1 data bytes)").arg(p));
    length = 0;
    return false;
  }

  quint8 *inner = f + d;
  // Source and target may overlap, hence memmove, and it must run before the random words and the
  // check word are written where the data began.
  std::memmove(inner + 18, inner, size_t(p));
  randomBytes(inner + 18 + p, size_t(pad));
  quint32 r[3];
  randomBytes(r, sizeof r);
  putWord32(inner + 2, r[0]);
  putWord32(inner + 6, r[1]);
  putWord32(inner + 10, r[2]);
  putWord32(inner + 14, AesCheckWord ^ r[0] ^ r[1] ^ r[2]);
  const int region = 16 + p + pad;
  xorBlocks(inner + 2, region / 16);
  cipher().encrypt(keyBytes(key), inner + 2, region, inner + 2, region);

  const quint16 newInfo = quint16((info & 0xE000) | 0x1000 | outerLength);
  f[3] = quint8(newInfo >> 8);
  f[4] = quint8(newInfo);
  // The inner word carries the 0x1000 bit beside the plain length (20 becomes 10 14 hex);
  // DecryptLinkFrame recognises an encrypted frame by it.
  inner[0] = quint8((p | 0x1000) >> 8);
  inner[1] = quint8(p);
  const int withoutCrc = d + outerLength;
  const quint16 crc = FrameCrc16(std::span<const quint8>(f, size_t(withoutCrc)));
  f[withoutCrc] = quint8(crc >> 8);
  f[withoutCrc + 1] = quint8(crc);
  length = quint16(withoutCrc + 2);
  return false;
}

TDecryptResult DecryptLinkFrame(QByteArray &frame, const QString &key) {
  const int n = int(frame.size());
  if (n < 6) return TDecryptResult::Malformed;
  auto *f = reinterpret_cast<quint8 *>(frame.data());
  const int d = dataStart(f);
  const quint16 info = quint16(f[3] << 8 | f[4]);
  const int l = info & 0x7FF;
  const bool withCrc = f[2] & HdrCrc;
  if (n != d + l + (withCrc ? 2 : 0)) return TDecryptResult::Malformed;

  bool encrypted = false;
  if (info & 0x1000) {
    if (n < d + (withCrc ? 4 : 2)) return TDecryptResult::Malformed;
    // Ext alone does not mean encrypted: bits 5-4 of the first data byte must read 01 too, as
    // EncryptFrame writes them in the inner length word.
    encrypted = (f[d] & 0x30) == 0x10;
  }
  const bool on = !key.isEmpty();
  // A frame without data passes as Plain even when a key is set.
  if (on && !encrypted && l != 0) return TDecryptResult::Mismatch;
  if (!on && encrypted) return TDecryptResult::Mismatch;
  if (!encrypted) return TDecryptResult::Plain;

  const int e = l - 2;
  if (e % 16 != 0 || e < 32) return TDecryptResult::NotMultipleOf16;
  quint8 *region = f + d + 2;
  // From here on the frame is changed in place, so after BadCheckWord or the Malformed below it no
  // longer holds what arrived.
  cipher().decrypt(keyBytes(key), region, e, region, e);
  xorBlocks(region, e / 16);
  const quint32 check =
      getWord32(region + 12) ^ getWord32(region) ^ getWord32(region + 4) ^ getWord32(region + 8);
  if (check != AesCheckWord) return TDecryptResult::BadCheckWord;
  const int p = (f[d] << 8 | f[d + 1]) & 0x7FF;
  // The inner length may not exceed the decrypted bytes after the random block, so the move below
  // stays within them.
  if (p > e - 16) return TDecryptResult::Malformed;

  std::memmove(f + d, f + d + 18, size_t(p));
  const quint16 newInfo = quint16((info & 0xE000) | p);
  f[3] = quint8(newInfo >> 8);
  f[4] = quint8(newInfo);
  int size = d + p;
  if (withCrc) {
    const quint16 crc = FrameCrc16(std::span<const quint8>(f, size_t(size)));
    f[size++] = quint8(crc >> 8);
    f[size++] = quint8(crc);
  }
  frame.truncate(size);
  return TDecryptResult::Decrypted;
}

bool AcceptLinkFrame(QByteArray &frame, const QString &key, const QString &where,
                     const std::function<void(quint8 status)> &answer) {
  // Outside input: a bad frame is logged and dropped, never shown in a box.
  switch (DecryptLinkFrame(frame, key)) {
    case TDecryptResult::Malformed:
      WriteLog(where + QStringLiteral(": frame size does not match its length, dropped") + LogContext());
      return false;
    case TDecryptResult::Mismatch:
      // The function is called without a test, so answer must not be empty.
      answer(ackEncryptionMismatch);
      return false;
    case TDecryptResult::NotMultipleOf16:
      WriteLog(QStringLiteral("AES - necelociselny nasobek 16") + LogContext());
      return false;
    case TDecryptResult::BadCheckWord:
      answer(ackBadCheckWord);
      return false;
    case TDecryptResult::Plain:
    case TDecryptResult::Decrypted:
      break;
  }
  return true;
}

}  // namespace qlink
