#include "link/databuffer.h"

namespace qlink {

bool TDataBuffer::AddBlock(const void *dataPtr, int dataSize, quint32 ip, TDataBlockType type) {
  if (dataSize <= 0 || !dataPtr) return true;
  TDataBlock b;
  b.Data = QByteArray(static_cast<const char *>(dataPtr), dataSize);
  b.IP = ip;
  b.DataBlockType = type;
  blocks_.push_back(std::move(b));
  unread_ += dataSize;
  return true;
}

void TDataBuffer::SetWrBlockIp(quint32 ip) {
  if (!blocks_.empty()) blocks_.back().IP = ip;
}

quint32 TDataBuffer::GetRdBlockIp() const { return blocks_.empty() ? 0 : blocks_.front().IP; }

TDataBlockType TDataBuffer::GetRdBlockType() const {
  return blocks_.empty() ? dbtUnspecfied : blocks_.front().DataBlockType;
}

quint8 TDataBuffer::GetChar() {
  while (!blocks_.empty()) {
    TDataBlock &b = blocks_.front();
    if (b.Get < b.Data.size()) {
      --unread_;
      return quint8(b.Data[b.Get++]);
    }
    blocks_.pop_front();
  }
  return 0;
}

void TDataBuffer::Clear() {
  blocks_.clear();
  unread_ = 0;
}

}  // namespace qlink
