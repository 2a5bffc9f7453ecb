// links: diag core link
// The monitoring decoder over arbitrary bytes: the first byte picks the
// options, the rest is fed as a local stream and, in pieces, as remote
// answers; the splay decoder gets the same bytes as packed data.
#include <QByteArray>

#include "diag/monitordecoder.h"
#include "diag/splay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const QByteArrayView bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
  diag::TMonitorDecoder d;
  d.Options.ShowData = data[0] & 1;
  d.Options.ShowBadCrc = data[0] & 2;
  d.Options.NetFilter = data[0] & 4;
  if (data[0] & 8) d.Options.AesKey = QStringLiteral("00112233445566778899AABBCCDDEEFF");
  d.Out.Now = [] { return QTime(1, 2, 3); };
  d.Reset();
  d.FeedBytes(bytes);
  for (qsizetype at = 0; at < bytes.size(); at += 64)
    d.RemoteAnswer(bytes.sliced(at, qMin<qsizetype>(200, bytes.size() - at)));
  QByteArray out;
  diag::SplayDecompress(bytes, (data[0] << 4) | 7, out);
  return 0;
}
