/*
 * Turns packets into radio frame bytes and back for two frame layouts, with no state kept between
 * calls. On the way out CheckPacketAddresses comes first, because the encoders mask values into
 * their fields instead of refusing bad ones. On the way in a parser judges the bytes from the
 * start of the range: the caller takes Used bytes off the stream and calls again, or waits until
 * Need bytes are there. ParseQel92 finishes by rewriting two of its three answer types into the
 * newer data layout.
 */
#include "link/qel98codec.h"

#include <algorithm>

#include "link/linkframe.h"

namespace qlink {

bool IsValidNetAddress(quint16 Net) {
  return Net == 0 || (Net >= 0x0001 && Net <= 0x3FFF) || (Net >= 0x6000 && Net <= 0x7FFE) ||
         (Net >= 0x8001 && Net <= 0x81FF) || (Net >= 0x8201 && Net <= 0xFFFE);
}

bool IsLargeNetAddress(quint16 Net) {
  return (Net >= 0x0001 && Net <= 0x3FFF) || (Net >= 0x6000 && Net <= 0x7FFE);
}

bool IsValidLargeLog(quint16 Log) { return Log != 0xFFFF; }

// Negating the byte sum modulo 256 makes sum plus checksum 0: bytes 0x44 and 0x05 add up to 0x49,
// so the result is 0xB7. An empty range gives 0.
quint8 Checksum8(const quint8 *Data, qsizetype Size) {
  quint8 sum = 0;
  for (qsizetype i = 0; i < Size; ++i) sum = quint8(sum + Data[i]);
  return quint8(-sum);
}

// The first failing test decides the code. amAuto takes the tests of amNetLarge and amNetExt
// together, but unlike amUni it may have an empty path.
int CheckPacketAddresses(const TPacket &P) {
  const TAddressMode m = P.AddressMode;
  const bool autoOrLarge = m == TAddressMode::amAuto || m == TAddressMode::amNetLarge;
  const bool autoOrExt = m == TAddressMode::amAuto || m == TAddressMode::amNetExt;
  if (P.DataLen() > TPacket::MaxDataLen) return rrTooLong;
  if (autoOrLarge && !IsValidLargeLog(P.DestLargeLog)) return rrBadTarget;
  if (autoOrExt && !IsValidNetAddress(P.DestNet)) return rrBadTarget;
  if (autoOrLarge && !IsValidLargeLog(P.SrcLargeLog)) return rrBadSource;
  if (autoOrExt && !IsValidNetAddress(P.SrcNet)) return rrBadSource;
  if (autoOrLarge && (IsLargeNetAddress(P.SrcNet) || IsLargeNetAddress(P.DestNet)) && P.SrcNet != P.DestNet)
    return rrBadSource;
  if (m == TAddressMode::amUni && P.UniPath.Count() == 0) return rrBadUniCount;
  if ((m == TAddressMode::amAuto || m == TAddressMode::amUni) && P.UniPath.Count() > TUniPath::MaxCount)
    return rrBadUniCount;
  return rrOK;
}

namespace {

quint8 ModeBits(TAddressMode Mode) {
  switch (Mode) {
    case TAddressMode::amNetExt:
      return 0x40;
    case TAddressMode::amNetLarge:
      return 0x80;
    case TAddressMode::amUni:
      return 0xC0;
    default:
      return 0x00;
  }
}

TAddressMode ModeOfBits(quint8 Header) {
  switch (Header >> 6) {
    case 1:
      return TAddressMode::amNetExt;
    case 2:
      return TAddressMode::amNetLarge;
    case 3:
      return TAddressMode::amUni;
    default:
      return TAddressMode::amNetBase;
  }
}

std::unique_ptr<TPacket> NewPacketOfKind(int Kind) {
  switch (Kind & 3) {
    case 1:
      return std::make_unique<TServicePacket>();
    case 2:
      return std::make_unique<TGeneratedPacket>();
    case 3:
      return std::make_unique<TControlPacket>();
    default:
      return std::make_unique<TDataPacket>();
  }
}

quint32 Triple(const quint8 *p) { return quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2]; }
quint16 WordHi(const quint8 *p) { return quint16(p[0] << 8 | p[1]); }

TRadioParse Incomplete(qsizetype Need, bool Started) {
  TRadioParse r;
  r.State = TRadioParseState::Incomplete;
  r.Need = std::min(Need, MaxRadioFrame);
  r.Started = Started;
  return r;
}

TRadioParse Bad(qsizetype Used, bool Started, int OwedAck = -1) {
  TRadioParse r;
  r.State = TRadioParseState::Bad;
  r.Used = Used;
  r.Started = Started;
  r.Ack = OwedAck;
  return r;
}

TRadioParse AckItem(qsizetype Used, int Status) {
  TRadioParse r;
  r.State = TRadioParseState::Complete;
  r.Used = Used;
  r.Ack = Status;
  return r;
}

// Length of a run of bytes the idle parser ignores.
template <typename Pred>
qsizetype StrayRun(const quint8 *p, qsizetype n, Pred isStart) {
  // Byte 0 has already failed the caller's test, so the run is at least one byte long and the
  // stream moves on.
  qsizetype i = 1;
  while (i < n && !isStart(p[i])) ++i;
  return i;
}

}  // namespace

// Stops at the first Put that fails, carried along in ok. A data packet in amNetBase mode that
// asks for confirmation gets header 0x18: 0x10 for the request and 0x08 for the CRC.
int EncodeQel98Frame(const TPacket &P, TByteBuffer &B) {
  B.Clear();
  const TAddressMode mode = P.GetAddressMode();
  const int kind = P.Kind() & 3;
  const auto *control = dynamic_cast<const TControlPacket *>(&P);
  const quint8 header =
      quint8(ModeBits(mode) | (P.ResponseFlag() ? 0x20 : 0) | (P.Confirmation ? 0x10 : 0) | 0x08 | kind);
  const quint16 length = control ? quint16(control->Code() & 0x7FF) : quint16(P.DataLen() & 0x7FF);
  // PIN fills the top three bits, Ext bit 12, the length or control code the low eleven: PIN 5
  // with Ext and 10 data bytes gives 0xB00A.
  const quint16 info = quint16((P.PIN & 7) << 13 | (P.Ext ? 0x1000 : 0) | length);
  bool ok = B.PutByte(0x6D) && B.PutByte(0xAB) && B.PutByte(header) && B.PutWord(info);
  switch (mode) {
    case TAddressMode::amNetExt:
      ok = ok && B.PutWord(P.DestNet) && B.PutByte(P.DestLog) && B.PutWord(P.SrcNet) && B.PutByte(P.SrcLog);
      break;
    case TAddressMode::amNetLarge:
      ok = ok && B.PutWord(P.DestLargeLog) && B.PutWord(P.SrcLargeLog);
      break;
    case TAddressMode::amUni: {
      const int count = P.UniPath.Count();
      // High nibble count, low nibble index, starting at 1. A count of 16 wraps to nibble 0,
      // giving 0x01, which ParseQel98 reads as 16 again; 3 entries give 0x31.
      ok = ok && B.PutByte(quint8((count & 15) * 16 + 1));
      for (int i = 1; i <= count && ok; ++i) ok = B.PutTriple(P.UniPath.Item(i));
      break;
    }
    default:
      ok = ok && B.PutByte(P.DestLog) && B.PutByte(P.SrcLog);
      break;
  }
  if (!control)
    for (int i = 0; i < P.DataLen() && ok; ++i) ok = B.PutByte(P.Data[i]);
  ok = ok && B.PutWord(FrameCrc16(std::span<const quint8>(B.DataPtr(), B.Length())));
  return ok ? rrOK : rrTooLong;
}

// Only data packets and service packets of type 0x0104, with the top bit ignored, exist in this
// layout. With amUni addressing a 'K' header with the path goes in front.
int EncodeQel92Frame(const TPacket &P, TByteBuffer &B) {
  B.Clear();
  const auto *service = dynamic_cast<const TServicePacket *>(&P);
  const bool data = P.Kind() == 0;
  const bool statistic = service && (service->GetType() & 0x7FFF) == 0x0104;
  if (!data && !statistic) return rrNoMessage;
  const bool uni = P.GetAddressMode() == TAddressMode::amUni;
  const int count = P.UniPath.Count();
  bool ok = true;
  if (uni) {
    // Counts from the count byte up to but not including the checksum. Data form: count, index,
    // letter, 3 target and 2 length bytes make 8; two entries and 10 data bytes give 10 + 6 + 8 =
    // 24. The other form has no length word, hence 6.
    const int length = data ? P.DataLen() + 3 * count + 8 : 3 * count + 6;
    ok = B.PutByte('K') && B.PutByte(quint8(length)) && B.PutByte(quint8(length >> 8)) &&
         B.PutByte(quint8(count)) && B.PutByte(0x01);
    for (int i = 1; i <= count && ok; ++i) ok = B.PutTriple(P.UniPath.Item(i));
  }
  ok = ok && B.PutByte(data ? 'D' : 'H');
  ok = ok && (uni ? B.PutTriple(P.UniPath.GetDest()) : B.PutByte(P.DestLog));
  if (data) {
    ok = ok && B.PutByte(quint8(P.DataLen())) && B.PutByte(quint8(P.DataLen() >> 8));
    for (int i = 0; i < P.DataLen() && ok; ++i) ok = B.PutByte(P.Data[i]);
  }
  ok = ok && B.PutByte(Checksum8(B.DataPtr(), B.Length()));
  return ok ? rrOK : rrTooLong;
}

// Returns at the first point it cannot pass, so a bad header or address is dropped before the data
// has arrived. Started turns true only once a header with bit 2 clear was read.
TRadioParse ParseQel98(const quint8 *p, qsizetype n) {
  if (n <= 0) return Incomplete(1, false);
  if (p[0] != 0x6D && p[0] != 0x06)
    return Bad(StrayRun(p, n, [](quint8 b) { return b == 0x6D || b == 0x06; }), false);
  if (p[0] == 0x06) return n < 2 ? Incomplete(2, false) : AckItem(2, p[1]);

  // A repeated 0x6D keeps waiting for 0xAB; the extra bytes stay part of the
  // frame and so spoil its CRC.
  qsizetype i = 1;
  while (i < n && p[i] == 0x6D) {
    if (++i >= MaxRadioFrame) return Bad(i, false);
  }
  if (i >= n) return Incomplete(i + 1, false);
  if (p[i++] != 0xAB) return Bad(i, false);
  if (i >= n) return Incomplete(i + 1, false);
  const quint8 h = p[i++];
  if (h & 0x04) return Bad(i, false);

  if (n < i + 2) return Incomplete(i + 2, true);
  const quint16 info = WordHi(p + i);
  i += 2;
  const int kind = h & 3;
  const TAddressMode mode = ModeOfBits(h);
  const qsizetype addrAt = i;
  int uniCount = 0;
  switch (mode) {
    case TAddressMode::amNetExt:
      // Need stops at 2 and then 5 bytes, short of the 6 of this address part, because a large net
      // in either place already decides the frame.
      if (n < i + 2) return Incomplete(i + 2, true);
      if (IsLargeNetAddress(WordHi(p + i))) return Bad(i + 2, true);
      if (n < i + 5) return Incomplete(i + 5, true);
      if (IsLargeNetAddress(WordHi(p + i + 3))) return Bad(i + 5, true);
      i += 6;
      break;
    case TAddressMode::amNetLarge:
      i += 4;
      break;
    case TAddressMode::amUni: {
      if (n < i + 1) return Incomplete(i + 1, true);
      // Nibble 0 stands for 16: 0x31 is entry 1 of 3, 0x01 is entry 1 of 16. With 0x13 the index 3
      // exceeds the count 1, and the peer is owed rrBadUniIndex.
      const int count = p[i] >> 4 ? p[i] >> 4 : 16;
      const int index = p[i] & 15 ? p[i] & 15 : 16;
      if (index > count) return Bad(i + 1, true, rrBadUniIndex);
      uniCount = count;
      i += 1 + 3 * count;
      break;
    }
    default:
      i += 2;
      break;
  }
  const int dataLen = kind == 3 ? 0 : info & 0x7FF;
  // The two CRC bytes are there exactly when header bit 3 is set.
  const bool hasCrc = h & 0x08;
  const qsizetype total = i + dataLen + (hasCrc ? 2 : 0);
  // Start, header, info, the longest path, 2047 data bytes and CRC come to 2103, so only a long
  // run of repeated 0x6D gets here. Just the bytes before the address part are dropped; the rest
  // is parsed afresh.
  if (total > MaxRadioFrame) return Bad(addrAt, true);
  if (n < total) return Incomplete(total, true);

  std::unique_ptr<TPacket> packet = NewPacketOfKind(kind);
  packet->SetResponseFlag(h & 0x20);
  packet->Ext = info & 0x1000;
  if (auto *control = dynamic_cast<TControlPacket *>(packet.get()))
    control->SetCode(info & 0x7FF);
  else
    packet->SetDataLen(dataLen);
  packet->PIN = quint8(info >> 13);
  packet->AddressMode = mode;
  const quint8 *a = p + addrAt;
  switch (mode) {
    case TAddressMode::amNetExt:
      packet->DestNet = WordHi(a);
      packet->DestLog = a[2];
      packet->SrcNet = WordHi(a + 3);
      packet->SrcLog = a[5];
      break;
    case TAddressMode::amNetLarge:
      packet->DestLargeLog = WordHi(a);
      packet->SrcLargeLog = WordHi(a + 2);
      break;
    case TAddressMode::amUni:
      for (int e = 1; e <= uniCount; ++e) packet->UniPath.SetItem(e, Triple(a + 1 + 3 * (e - 1)));
      break;
    default:
      packet->DestLog = a[0];
      packet->SrcLog = a[1];
      break;
  }
  std::copy(p + i, p + i + dataLen, packet->Data.begin());
  packet->Confirmation = h & 0x10;

  TRadioParse r;
  r.State = TRadioParseState::Complete;
  r.Used = total;
  r.Started = true;
  // A failed CRC still gives Complete with a packet, so the caller must look at CheckOk. A frame
  // without CRC counts as passed.
  r.CheckOk = !hasCrc || FrameCrc16(std::span<const quint8>(p, size_t(total - 2))) == WordHi(p + total - 2);
  r.AckDue = h & 0x10;
  r.Packet = std::move(packet);
  return r;
}

namespace {

bool IsQel92Type(quint8 b) { return b == 'D' || b == 'I' || b == 'E'; }

// Answers of the older generation in the newer layout.
void RewriteGenerated(TPacket &P) {
  // A copy, because Clear and PutByte below overwrite the packet's own data. Byte 0 is the source
  // address, which an 'E' frame carries in its data.
  const TData d = P.Data;
  P.SrcLog = d[0];
  P.Clear();
  for (quint8 b : {quint8(0x02), quint8(0x3C), quint8(0x38), quint8(0), quint8(0), d[1], d[3], d[0], d[3]})
    P.PutByte(b);
  P.SetPos(0);
}

void RewriteStatistic(TPacket &P) {
  const TData d = P.Data;
  const bool path = P.UniPath.Count() > 0;
  const int j = path ? 108 : 106;
  // First value less a percentage: with d[0] 50, d[1] 80 and d[2] 30 it is 80 - 15 = 65. The clamp
  // keeps it in one byte.
  const int v1 = std::clamp(d[1] - (d[0] * d[2]) / 100, 0, 255);
  const int v2 = std::clamp(d[j + 1] - (d[j] * d[j + 2]) / 100, 0, 255);
  // Picks one of four 25-byte blocks that fill bytes 5 to 104: d[4] of 1, 2, 3, 4 gives k of 5,
  // 30, 55, 80. The mask keeps other values within the blocks; 0 gives 80.
  const int k = ((d[4] - 1) & 3) * 25 + 5;
  auto le32 = [&d](int at) {
    return quint32(d[at]) | quint32(d[at + 1]) << 8 | quint32(d[at + 2]) << 16 | quint32(d[at + 3]) << 24;
  };
  const quint32 w1 = le32(k), w2 = le32(k + 4), w3 = le32(k + 12), w4 = le32(k + 20);
  if (path) P.UniPath.Add(quint32(d[105]) << 16 | quint32(d[106]) << 8 | d[107]);
  const quint8 t = d[105];

  P.Clear();
  P.PutWord(0x8104);
  P.PutByte(0);
  P.PutLong(w1);
  P.PutLong(w2);
  P.PutZeros(4);
  P.PutLong(w3);
  P.PutZeros(4);
  P.PutLong(w4);
  P.PutZeros(100);
  P.PutByte(0x01);
  P.PutZeros(20);
  P.PutWord(575);
  P.PutWord(0);
  P.PutWord(600);
  P.PutZeros(8);
  // Both branches write three bytes, a path entry or a zero word and a one-byte address, so the
  // fields after them keep their place.
  if (path) {
    P.PutTriple(P.UniPath.GetSrc());
  } else {
    P.PutWord(0);
    P.PutByte(P.SrcLog);
  }
  P.PutByte(quint8(v1));
  P.PutByte(0);
  if (path) {
    P.PutTriple(P.UniPath.GetDest());
  } else {
    P.PutWord(0);
    P.PutByte(t);
  }
  P.PutByte(quint8(v2));
  P.PutByte(0);
  P.SetPos(0);
}

}  // namespace

TRadioParse ParseQel92(const quint8 *p, qsizetype n) {
  if (n <= 0) return Incomplete(1, false);
  const quint8 first = p[0];
  if (first == 0x06) return AckItem(1, rrOK);
  if (first == 0x15) return AckItem(1, rrCrcError);
  auto isStart = [](quint8 b) { return b == 0x06 || b == 0x15 || b == 'K' || IsQel92Type(b); };
  if (!isStart(first)) return Bad(StrayRun(p, n, isStart), false);

  qsizetype i = 0;
  bool path = false;
  if (first == 'K') {
    // "K", length word (ignored), count N, current index and N path entries
    // (ignored), then the frame's own type letter.
    if (n < 4) return Incomplete(4, false);
    const int count = p[3];
    if (count == 0) return Bad(4, false);
    // 'K', two length bytes, count and index make 5: with 2 entries the letter is at offset 11.
    const qsizetype typeAt = 5 + 3 * count;
    if (n <= typeAt) return Incomplete(typeAt + 1, false);
    if (!IsQel92Type(p[typeAt])) return Bad(typeAt + 1, false);
    i = typeAt;
    path = true;
  }
  const quint8 type = p[i++];

  const qsizetype sourceLen = type == 'E' ? 0 : (path ? 3 : 1);
  if (n < i + sourceLen + 2) return Incomplete(i + sourceLen + 2, true);
  const qsizetype sourceAt = i;
  i += sourceLen;
  int dataLen = p[i] | p[i + 1] << 8;
  i += 2;
  // The length field of an 'I' frame is ignored. RewriteStatistic reads up to d[110] with a path
  // and d[108] without, just within these sizes.
  if (type == 'I') dataLen = path ? 111 : 109;
  if (dataLen > TPacket::MaxDataLen) return Bad(i, true);
  const qsizetype total = i + dataLen + 1;
  if (total > MaxRadioFrame) return Bad(i, true);
  if (n < total) return Incomplete(total, true);

  std::unique_ptr<TPacket> packet;
  if (type == 'D') {
    packet = std::make_unique<TDataPacket>();
  } else if (type == 'I') {
    auto service = std::make_unique<TServicePacket>();
    service->Reply = true;
    packet = std::move(service);
  } else {
    auto generated = std::make_unique<TGeneratedPacket>();
    generated->Reply = true;
    packet = std::move(generated);
  }
  // Entry 1 marks the packet as one with a path, which RewriteStatistic tests. An 'E' frame has no
  // source field and keeps 0 in it.
  if (path) packet->UniPath.Add(0);
  if (sourceLen == 3)
    packet->UniPath.SetItem(1, Triple(p + sourceAt));
  else if (sourceLen == 1)
    packet->SrcLog = p[sourceAt];
  packet->SetDataLen(dataLen);
  std::copy(p + i, p + i + dataLen, packet->Data.begin());

  TRadioParse r;
  r.State = TRadioParseState::Complete;
  r.Used = total;
  r.Started = true;
  r.CheckOk = p[total - 1] == Checksum8(p, total - 1);
  // This layout has no bit for asking, so each frame is owed an acknowledgement.
  r.AckDue = true;
  if (type == 'E') RewriteGenerated(*packet);
  if (type == 'I') RewriteStatistic(*packet);
  r.Packet = std::move(packet);
  return r;
}

}  // namespace qlink
