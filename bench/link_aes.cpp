// Link encryption of a 1,000-byte frame (EncryptFrame and the receive side)
// next to OpenSSL's own AES-128-ECB over the same bytes.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>

#include "core/arrayofbyte.h"
#include "link/linkcrypt.h"
#include "link/linkframe.h"

namespace {

// The key is kept as 32 hex digits, the form the link functions are given, and is turned into 16
// raw bytes only for OpenSSL. One benchmark takes a built frame through encryption and decryption
// and checks the outcome; the other runs the bare cipher both ways over a buffer the size of the
// encrypted region, as the yardstick for the first.
const QString kKey = QStringLiteral("2B7E151628AED2A6ABF7158809CF4F3C");

QByteArray plainFrame() {
  qlink::TLinkFrame f;
  f.Header = qlink::HdrCrc | qlink::CtrlServiceRequest;
  f.Address.Dest = 1;
  // 991 data bytes, leaving 9 of the 1,000 for what BuildLinkFrame adds around them.
  f.Data = QByteArray(1000 - 9, 'x');
  return qlink::BuildLinkFrame(f);
}

void BM_EncryptFrameAndDecrypt(benchmark::State &state) {
  const QByteArray plain = plainFrame();
  core::Pole2048 buf{};
  for (auto _ : state) {
    // The frame starts at index 1 of the buffer. It is copied in again each pass because the
    // encryption overwrites it in place.
    std::memcpy(buf.data() + 1, plain.constData(), size_t(plain.size()));
    quint16 length = quint16(plain.size());
    qlink::EncryptFrame(buf, length, kKey);
    QByteArray frame(reinterpret_cast<const char *>(buf.data() + 1), length);
    if (qlink::DecryptLinkFrame(frame, kKey) != qlink::TDecryptResult::Decrypted)
      state.SkipWithError("decrypt");
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetBytesProcessed(state.iterations() * plain.size());
}
BENCHMARK(BM_EncryptFrameAndDecrypt);

// The encrypted region of that frame (1,008 bytes), encrypted and decrypted.
void BM_OpenSslAesEcb(benchmark::State &state) {
  const QByteArray key = QByteArray::fromHex(kKey.toLatin1());
  // 1,008 is 63 blocks of 16 bytes; with padding off, ECB needs whole blocks.
  QByteArray data(1008, 'x');
  EVP_CIPHER_CTX *enc = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX *dec = EVP_CIPHER_CTX_new();
  const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
  EVP_EncryptInit_ex(enc, EVP_aes_128_ecb(), nullptr, k, nullptr);
  EVP_DecryptInit_ex(dec, EVP_aes_128_ecb(), nullptr, k, nullptr);
  EVP_CIPHER_CTX_set_padding(enc, 0);
  // With padding on, the decrypting side would hold back the last block until a final call, which
  // the loop does not make.
  EVP_CIPHER_CTX_set_padding(dec, 0);
  auto *p = reinterpret_cast<unsigned char *>(data.data());
  int out = 0;
  for (auto _ : state) {
    // Both calls work in place, and the decryption restores the bytes, so each pass starts from
    // the same data.
    EVP_EncryptUpdate(enc, p, &out, p, int(data.size()));
    EVP_DecryptUpdate(dec, p, &out, p, int(data.size()));
    benchmark::DoNotOptimize(data.data());
  }
  EVP_CIPHER_CTX_free(enc);
  EVP_CIPHER_CTX_free(dec);
  // Counts the 1,000 bytes of the frame, not the 1,008 ciphered, so the rate reads directly
  // against the frame benchmark.
  state.SetBytesProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_OpenSslAesEcb);

}  // namespace
