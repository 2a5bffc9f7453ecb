/*
 * Appends bytes to storage allocated once; Clear only resets the length, so old bytes stay until
 * overwritten.
 */
#include "link/bytebuffer.h"

namespace qlink {

TByteBuffer::TByteBuffer(quint32 Size) : FData(Size, 0) { Clear(); }

void TByteBuffer::Clear() { FLength = 0; }

bool TByteBuffer::PutByte(quint8 Value) {
  if (FLength >= FData.size()) return false;
  FData[FLength++] = Value;
  return true;
}

bool TByteBuffer::PutWord(quint16 Value) { return PutByte(quint8(Value >> 8)) && PutByte(quint8(Value)); }

// The && chain stops at the first refused byte, so no later byte is tried.
bool TByteBuffer::PutTriple(quint32 Value) {
  return PutByte(quint8(Value >> 16)) && PutByte(quint8(Value >> 8)) && PutByte(quint8(Value));
}

}  // namespace qlink
