/*
 * Queues received chunks as blocks in a deque and hands them out byte by byte or in bulk from the
 * front. AddBlock and the readers meet only under lock_, and unread_ is changed together with the
 * blocks, so NrChar and a sleeping reader need not walk the deque. arrived_ is signalled for new
 * bytes and by Wake.
 */
#include "link/databuffer.h"

#include <chrono>

namespace qlink {

bool TDataBuffer::AddBlock(const void *dataPtr, int dataSize, quint32 ip, TDataBlockType type) {
  if (dataSize <= 0 || !dataPtr) return true;
  TDataBlock b;
  b.Data = QByteArray(static_cast<const char *>(dataPtr), dataSize);
  b.IP = ip;
  b.DataBlockType = type;
  {
    std::lock_guard<std::mutex> g(lock_);
    blocks_.push_back(std::move(b));
    unread_ += dataSize;
  }
  arrived_.notify_all();
  return true;
}

void TDataBuffer::SetWrBlockIp(quint32 ip) {
  std::lock_guard<std::mutex> g(lock_);
  if (!blocks_.empty()) blocks_.back().IP = ip;
}

quint32 TDataBuffer::GetRdBlockIp() const {
  std::lock_guard<std::mutex> g(lock_);
  return blocks_.empty() ? 0 : blocks_.front().IP;
}

TDataBlockType TDataBuffer::GetRdBlockType() const {
  std::lock_guard<std::mutex> g(lock_);
  return blocks_.empty() ? dbtUnspecfied : blocks_.front().DataBlockType;
}

// A block drained by an earlier call is popped here, before the next byte is sought.
quint8 TDataBuffer::GetChar() {
  std::lock_guard<std::mutex> g(lock_);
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

// With blocks of 3 and 5 bytes and max 4, it takes 3, pops that block, takes 1 more and leaves Get
// at 1 and unread_ at 4.
int TDataBuffer::TakeBytes(QByteArray &out, int max) {
  std::lock_guard<std::mutex> g(lock_);
  int taken = 0;
  while (taken < max && !blocks_.empty()) {
    TDataBlock &b = blocks_.front();
    const int n = qMin(max - taken, int(b.Data.size()) - b.Get);
    if (n > 0) {
      out.append(b.Data.constData() + b.Get, n);
      b.Get += n;
      taken += n;
      unread_ -= n;
    }
    if (b.Get >= b.Data.size()) blocks_.pop_front();
  }
  return taken;
}

int TDataBuffer::NrChar() const {
  std::lock_guard<std::mutex> g(lock_);
  return unread_;
}

int TDataBuffer::BlockCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return int(blocks_.size());
}

void TDataBuffer::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  blocks_.clear();
  unread_ = 0;
}

bool TDataBuffer::WaitForData(int ms) {
  std::unique_lock<std::mutex> g(lock_);
  // Only a Wake after this snapshot ends the wait; an earlier one is already counted in it.
  const quint64 seen = wakeups_;
  arrived_.wait_for(g, std::chrono::milliseconds(ms), [&] { return unread_ > 0 || wakeups_ != seen; });
  return unread_ > 0;
}

void TDataBuffer::Wake() {
  {
    // Counting under the lock keeps a waiter from missing the change between its test and its
    // sleep.
    std::lock_guard<std::mutex> g(lock_);
    ++wakeups_;
  }
  arrived_.notify_all();
}

}  // namespace qlink
