// links: controls
// Text rules of the own edits on arbitrary input: they never crash, and the
// byte views give back the bytes they were written from.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "controls/bytetext.h"
#include "controls/ipparse.h"
#include "controls/numeditrules.h"
#include "controls/tabstops.h"

// Reads one input both as raw bytes and as UTF-8 text. The bytes must survive a round trip through
// each byte view, the text goes through the parsers with results ignored, and a mismatch aborts so
// the fuzzer records the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const QString text = QString::fromUtf8(bytes);

  for (bool ascii7 : {false, true}) {
    if (controls::AsciiTextToBytes(controls::BytesToAsciiText(bytes, '$', ascii7), '$') != bytes) abort();
  }
  if (controls::HexTextToBytes(controls::BytesToHexText(bytes)) != bytes) abort();
  // The first input byte doubles as the escape argument; empty input has no data[0], so '$' is
  // used.
  controls::AsciiTextToBytes(text, size ? char(data[0]) : '$');
  controls::HexTextIsValid(text);

  std::array<uint8_t, 4> ip{};
  controls::ParseIpAddress(text, ip);
  std::array<uint8_t, 6> mac{};
  controls::ParseMacAddress(text, mac);
  controls::AddressFieldValue(text, true);

  controls::NumEditRules rules;
  for (bool hex : {false, true}) {
    rules.hex = hex;
    const int32_t v = rules.TryGetRaw(text);
    // Compares values, not texts, since arbitrary text need not be in the form Format writes.
    if (rules.TryGetRaw(rules.Format(v)) != v) abort();
  }

  controls::TabStops stops;
  stops.setText(text);
  // Width is counted in UTF-16 units, so "abc" measures 3 and no font is needed.
  stops.Layout(text, [](const QString &s) { return int(s.size()); });
  stops.TextRight(text, [](const QString &s) { return int(s.size()); });
  return 0;
}
