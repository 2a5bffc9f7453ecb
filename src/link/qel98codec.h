#pragma once
// Radio frames of both generations as pure functions over bytes: the encoder
// writes one packet into a byte buffer, the parsers read one item (a frame,
// an acknowledgement or a run of stray bytes) from the start of a byte range
// and never look past its end.
//
// Qel98: 0x6D 0xAB, header, info word, address part, data, CRC-16.
// Qel92: single-letter frame types with an 8-bit checksum; its answers are
// rewritten into the Qel98 layout so the rest of the program sees one format.

#include <QtGlobal>
#include <memory>

#include "link/bytebuffer.h"
#include "link/packet.h"

namespace qlink {

enum TProtocol : quint8 { prQel98, prQel92 };

// Result codes of encoding and sending, and the acknowledgement statuses.
enum TRadioResult : int {
  rrOK = 0,
  rrCrcError = 1,
  rrSplitMessage = 2,
  rrTooLong = 3,
  rrBadTarget = 4,
  rrBadSource = 5,
  rrBadUniCount = 6,
  rrBadUniIndex = 7,
  rrNoBuffer = 8,
  rrBusy = 9,
  rrInvalidAddressing = 10,
  rrNoMessage = 128,
  rrNoResponse = 129,
  rrCanceled = 130,
};

// The frame buffer of the receiver holds at most this much of one frame.
constexpr qsizetype MaxRadioFrame = 4096;

bool IsValidNetAddress(quint16 Net);
bool IsLargeNetAddress(quint16 Net);
bool IsValidLargeLog(quint16 Log);

// The older generation's checksum: the two's complement of the byte sum, so
// a whole frame adds up to 0. (The newer one uses the link frame's CRC-16.)
quint8 Checksum8(const quint8 *Data, qsizetype Size);

// The address checks done before anything is encoded: 0 or a result code.
int CheckPacketAddresses(const TPacket &Packet);

// Clear Buffer and write the frame of a checked packet, with the packet's own
// Confirmation and PIN. 0, rrNoMessage for a packet the generation cannot
// carry, rrTooLong when the frame does not fit the buffer.
int EncodeQel98Frame(const TPacket &Packet, TByteBuffer &Buffer);
int EncodeQel92Frame(const TPacket &Packet, TByteBuffer &Buffer);

enum class TRadioParseState { Incomplete, Complete, Bad };

struct TRadioParse {
  TRadioParseState State = TRadioParseState::Incomplete;
  // Complete and Bad: the bytes of this item, to be taken off the stream.
  qsizetype Used = 0;
  // Incomplete: the number of bytes from the start worth having before asking
  // again (the next point where the parser can decide something).
  qsizetype Need = 0;
  // A packet was begun: its header (Qel98) or its type letter (Qel92) was seen.
  bool Started = false;
  // Complete: an acknowledgement from the peer with this status, -1 when the
  // item is a frame. Bad: a status owed to the peer (a path index beyond the
  // count), -1 when nothing is owed.
  int Ack = -1;
  // Complete frame: the packet, whether its CRC or checksum passed, and
  // whether the peer asked for an acknowledgement.
  std::unique_ptr<TPacket> Packet;
  bool CheckOk = false;
  bool AckDue = false;
};

TRadioParse ParseQel98(const quint8 *Data, qsizetype Size);
TRadioParse ParseQel92(const quint8 *Data, qsizetype Size);
inline TRadioParse ParseRadio(TProtocol Protocol, const quint8 *Data, qsizetype Size) {
  return Protocol == prQel92 ? ParseQel92(Data, Size) : ParseQel98(Data, Size);
}

}  // namespace qlink
