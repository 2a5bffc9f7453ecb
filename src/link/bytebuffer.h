#pragma once
// A byte buffer of fixed capacity with an append cursor: radio frames are
// built into it and collected in it. Writes that do not fit are refused.

#include <QtGlobal>
#include <vector>

namespace qlink {

class TByteBuffer {
 public:
  explicit TByteBuffer(quint32 Size);

  void Clear();
  bool PutByte(quint8 Value);
  // High byte first. False as soon as one byte does not fit; the bytes already
  // written stay.
  bool PutWord(quint16 Value);
  bool PutTriple(quint32 Value);  // bits 23-16, 15-8, 7-0

  const quint8 *DataPtr() const { return FData.data(); }
  quint8 *DataPtr() { return FData.data(); }
  quint32 Length() const { return FLength; }
  quint32 Size() const { return quint32(FData.size()); }

 private:
  std::vector<quint8> FData;
  quint32 FLength = 0;  // also the append position
};

}  // namespace qlink
