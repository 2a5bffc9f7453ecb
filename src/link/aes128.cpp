/*
 * Runs whole 16-byte blocks through OpenSSL's AES-128 in ECB mode, for memory buffers and for
 * files. The public overloads turn a text key into bytes where needed and end in run, which picks
 * the context of the direction and loads the key only when it differs from the last one. Those
 * contexts are changed by use, so one object must not be used from two threads at once.
 */
#include "link/aes128.h"

#include <openssl/evp.h>

#include <QFile>
#include <algorithm>
#include <cstring>

namespace qlink {

namespace {

int hexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return 0;
}

// One direction: an OpenSSL context set up for one key.
struct KeyedCipher {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  TAesKeyBytes key{};
  bool ready = false;

  ~KeyedCipher() { EVP_CIPHER_CTX_free(ctx); }

  // Makes the context ready for this key and returns at once when it already is. False means that
  // the context could not be allocated or set up.
  bool use(bool enc, const TAesKeyBytes &k) {
    if (ready && k == key) return true;
    // Cleared before the setup, so that after a failure the next call cannot take the context as
    // still holding the old key.
    ready = false;
    if (!ctx || EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, k.data(), nullptr, enc ? 1 : 0) != 1)
      return false;
    // With padding on, decryption would hold back the last block until a final call, which run
    // never makes. The setting has to follow the cipher setup.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    key = k;
    ready = true;
    return true;
  }
};

}  // namespace

// One context per direction, so alternating encryption and decryption with one key does not set
// the key up again each time.
struct TAes128::Impl {
  KeyedCipher enc, dec;
};

TAesKeyBytes AesKeyFromText(const QString &key) {
  TAesKeyBytes k{};
  for (int i = 0; i < 16; ++i) {
    // "2b" gives 2 << 4 | 11 = 43. Digits after the 32nd are ignored, and a text that ends early
    // leaves the remaining digits 0.
    const int hi = 2 * i < key.size() ? hexValue(key[2 * i]) : 0;
    const int lo = 2 * i + 1 < key.size() ? hexValue(key[2 * i + 1]) : 0;
    k[size_t(i)] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return k;
}

TAes128::TAes128() : d_(std::make_unique<Impl>()) {}
TAes128::~TAes128() = default;

void TAes128::run(bool enc, const TAesKeyBytes &key, const void *source, int sourceSize, void *dest,
                  int destSize) {
  // Rounds the smaller size down to whole blocks: 40 and 35 give 32. Below 16 nothing is written.
  const int n = std::min(sourceSize, destSize) / 16 * 16;
  if (n <= 0) return;
  KeyedCipher &c = enc ? d_->enc : d_->dec;
  if (!c.use(enc, key)) return;
  int out = 0;
  auto *dst = static_cast<unsigned char *>(dest);
  const auto *src = static_cast<const unsigned char *>(source);
  // Identical pointers work in place, but OpenSSL does not accept partly overlapping buffers.
  if (src != dst && src < dst + n && dst < src + n) {
    // Partly overlapping buffers: go through a copy.
    QByteArray copy(reinterpret_cast<const char *>(src), n);
    EVP_CipherUpdate(c.ctx, dst, &out, reinterpret_cast<const unsigned char *>(copy.constData()), n);
    return;
  }
  EVP_CipherUpdate(c.ctx, dst, &out, src, n);
}

void TAes128::encrypt(const TAesKeyBytes &key, const void *s, int ss, void *d, int ds) {
  run(true, key, s, ss, d, ds);
}
void TAes128::decrypt(const TAesKeyBytes &key, const void *s, int ss, void *d, int ds) {
  run(false, key, s, ss, d, ds);
}
void TAes128::encrypt(const QString &key, const void *s, int ss, void *d, int ds) {
  run(true, AesKeyFromText(key), s, ss, d, ds);
}
void TAes128::decrypt(const QString &key, const void *s, int ss, void *d, int ds) {
  run(false, AesKeyFromText(key), s, ss, d, ds);
}

// The source is read completely and closed to further use before the destination is opened for
// truncation, so both names may mean the same file. The data is converted in place, which is how a
// short rest reaches the output unchanged.
bool TAes128::runFile(bool enc, const QString &key, const QString &sourceFile, const QString &destFile) {
  QFile in(sourceFile);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QByteArray data = in.readAll();
  if (in.error() != QFileDevice::NoError) return false;
  run(enc, AesKeyFromText(key), data.constData(), int(data.size()), data.data(), int(data.size()));
  QFile out(destFile);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // The flush brings out write errors that buffering would otherwise hide until the file closes.
  return out.write(data) == data.size() && out.flush();
}

bool TAes128::encrypt(const QString &key, const QString &src, const QString &dst) {
  return runFile(true, key, src, dst);
}
bool TAes128::decrypt(const QString &key, const QString &src, const QString &dst) {
  return runFile(false, key, src, dst);
}

bool TAes128::selfTest() {
  struct Vector {
    const char *key, *plain, *cipher;
  };
  static const Vector vectors[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
  };
  for (const Vector &v : vectors) {
    const QString key = QString::fromLatin1(v.key);
    const QByteArray plain = QByteArray::fromHex(v.plain);
    const QByteArray cipher = QByteArray::fromHex(v.cipher);
    // Works in place in both directions, so decryption gets the block that encryption just
    // produced; the second example also makes both contexts change their key.
    QByteArray block = plain;
    encrypt(key, block.constData(), 16, block.data(), 16);
    if (block != cipher) return false;
    decrypt(key, block.constData(), 16, block.data(), 16);
    if (block != plain) return false;
  }
  return true;
}

}  // namespace qlink
