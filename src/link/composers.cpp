/*
 * Builds and checks terminal messages as byte arrays, with nothing kept between calls but a lookup
 * table. A typed message goes through CompleteMessage, which picks the checksum by type and leaves
 * link frames to FixLinkFrameCrc. The indicators and the CRC repair both branch on
 * core::CheckFrameLength, so they agree on what counts as a frame. The two frame builders lay out
 * header, address and data first and add the check bytes last, because these cover everything
 * before them.
 */
#include "link/composers.h"

#include "controls/bytetext.h"
#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/obecunit.h"
#include "link/linkframe.h"

namespace qlink {

namespace {

void appendWordBE(QByteArray &b, quint16 w) {
  b.append(char(w >> 8));
  b.append(char(w & 0xFF));
}

// A view, not a copy: the array must outlive it and n must not exceed its size.
std::span<const quint8> span(const QByteArray &b, qsizetype n) {
  return {reinterpret_cast<const quint8 *>(b.constData()), size_t(n)};
}

QByteArray withLinkCrc(QByteArray b) {
  appendWordBE(b, FrameCrc16(span(b, b.size())));
  return b;
}

// Needs at least two bytes, so call it just for a frame whose length check gave 0. The stored CRC
// is read high byte first, as withLinkCrc writes it.
bool crcRight(const QByteArray &b) {
  const qsizetype n = b.size() - 2;
  const quint16 stored = quint16(quint8(b[n]) << 8 | quint8(b[n + 1]));
  return FrameCrc16(span(b, n)) == stored;
}

}  // namespace

quint8 Qel92Checksum(const QByteArray &bytes) {
  quint8 sum = 0;
  for (char c : bytes) sum = quint8(sum + quint8(c));
  // Makes the sum of message and checksum 0 modulo 256: 44 05 00 00 (hex) adds up to 49, the
  // checksum is B7, and 49 + B7 = 100.
  return quint8(0 - sum);
}

quint16 ModbusCrc(const QByteArray &bytes) {
  // Built once, on the first call: each entry is its index after eight shift steps, so entry 1 is
  // 0xC0C1 and the loop below handles a whole byte per lookup.
  static const auto table = [] {
    std::array<quint16, 256> t{};
    for (int i = 0; i < 256; ++i) {
      quint16 c = quint16(i);
      for (int k = 0; k < 8; ++k) c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
      t[size_t(i)] = c;
    }
    return t;
  }();
  quint16 crc = 0xFFFF;
  for (char c : bytes) crc = quint16((crc >> 8) ^ table[(crc ^ quint8(c)) & 0xFF]);
  return crc;
}

QByteArray HexPairsToBytes(const QString &hex) {
  QByteArray out;
  for (qsizetype i = 0; i + 1 < hex.size(); i += 2) out.append(char(core::HexPairToByte(hex.mid(i, 2))));
  return out;
}

QString BytesToHexUpper(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

// Written as the ASCII line writes it: picking the item there must give back
// the same bytes, a "$" or a byte the code page lacks included.
QString ReadableAscii(const QString &hex) {
  if (hex.size() < 2 || hex.size() % 2 != 0) return {};
  return controls::BytesToAsciiText(HexPairsToBytes(hex), '$', false);
}

TFrameLamps FrameLamps(const QByteArray &bytes) {
  switch (core::CheckFrameLength(bytes)) {
    case 1:
      return {TLamp::Green, TLamp::Red};
    case 0:
      return {TLamp::Green, crcRight(bytes) ? TLamp::Green : TLamp::Yellow};
    default:
      return {};
  }
}

QByteArray FixLinkFrameCrc(const QByteArray &bytes) {
  switch (core::CheckFrameLength(bytes)) {
    case 1:
      return withLinkCrc(bytes);
    case 0:
      // The old CRC is cut off before the new one is computed, otherwise it would be counted as
      // data.
      return crcRight(bytes) ? bytes : withLinkCrc(bytes.left(bytes.size() - 2));
    default:
      return bytes;
  }
}

QByteArray CompleteMessage(quint8 type, const QByteArray &bytes) {
  QByteArray out = bytes;
  switch (type) {
    case tmQel92:
      out.append(char(Qel92Checksum(bytes)));
      break;
    case tmPevix:
      out = FixLinkFrameCrc(bytes);
      break;
    case tmModbus: {
      const quint16 crc = ModbusCrc(bytes);
      out.append(char(crc & 0xFF));
      out.append(char(crc >> 8));
      break;
    }
    default:
      break;
  }
  return out;
}

QByteArray RandomDataFrame(quint8 type, int length, quint8 ia, bool largeAddressing, bool udp,
                           const std::function<quint8()> &random) {
  length = qBound(0, length, 2000);
  QByteArray f;
  if (type == tmRandomQel92) {
    f.append('D');
    f.append(char(ia));
    // The length goes low byte first here, 300 as 2C 01, while the link frame below has its words
    // high byte first.
    f.append(char(length & 0xFF));
    f.append(char(length >> 8));
    for (int i = 0; i < length; ++i) f.append(char(random()));
    f.append(char(Qel92Checksum(f)));
    return f;
  }
  if (type != tmRandomPevix) return {};
  quint8 h = largeAddressing ? 0xB8 : 0x38;
  if (udp) h &= quint8(~HdrConfirm);
  f.append(char(FrameSync1));
  f.append(char(FrameSync2));
  f.append(char(h));
  appendWordBE(f, InfoWord(0, quint16(length)));
  if (largeAddressing) {
    f.append('\0');
    f.append(char(ia));
    f.append('\0');
    f.append('\0');
  } else {
    f.append(char(ia));
    f.append('\0');
  }
  for (int i = 0; i < length; ++i) f.append(char(random()));
  return withLinkCrc(f);
}

QByteArray AtCommandFrame(quint16 ia, const QString &text, quint8 messageNumber, bool largeAddressing,
                          bool udp) {
  const QByteArray chars = core::ToCp1250(text);
  // The 4 extra bytes are the two leading message bytes and the closing CR LF, so a two-character
  // text gives a data length of 6.
  const int dataLength = int(chars.size()) + 4;
  if (chars.isEmpty() || dataLength > MaxFrameData) return {};
  quint8 h = udp ? 0x09 : 0x19;
  if (largeAddressing) h |= 0x80;
  QByteArray f;
  f.append(char(FrameSync1));
  f.append(char(FrameSync2));
  f.append(char(h));
  appendWordBE(f, InfoWord(messageNumber, quint16(dataLength)));
  if (largeAddressing) {
    appendWordBE(f, ia);
    f.append('\0');
    f.append('\0');
  } else {
    // The short address form has room for one byte, so the upper byte of ia is dropped.
    f.append(char(ia & 0xFF));
    f.append('\0');
  }
  f.append('\x01');
  f.append('\x1F');
  f.append(chars);
  f.append("\r\n");
  return withLinkCrc(f);
}

}  // namespace qlink
