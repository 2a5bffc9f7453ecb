#pragma once
// The communication window's receive queue: received chunks, each with the
// address it came from and its origin, read byte by byte from the front.
// The user-interface thread appends; a raw reader may sit on another thread
// (the time-analysis sampler), so every operation holds the queue's lock
// and a reader can sleep until bytes arrive instead of polling.

#include <QByteArray>
#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace qlink {

enum TDataBlockType : quint8 {
  dbtUnspecfied = 0,
  dbtGeneral = 1,  // bytes as a transport delivered them
  dbtQel98 = 2,    // a link frame the radio packet engine checked (and decrypted)
};

struct TDataBlock {
  QByteArray Data;
  int Get = 0;     // next unread byte
  quint32 IP = 0;  // sender, first octet high; 0 when not from UDP
  TDataBlockType DataBlockType = dbtUnspecfied;
};

class TDataBuffer {
 public:
  // Appends a copy of the bytes as one block; nothing for size 0. Always true.
  bool AddBlock(const void *dataPtr, int dataSize, quint32 ip, TDataBlockType type);
  // IP of the last block; nothing when empty.
  void SetWrBlockIp(quint32 ip);
  // IP and type of the first block (0, dbtUnspecfied when empty).
  quint32 GetRdBlockIp() const;
  TDataBlockType GetRdBlockType() const;
  // The next unread byte, 0 when empty. A block read to its end stays at the
  // front until the next GetChar, so the block of the byte just read can
  // still be asked about.
  quint8 GetChar();
  // Up to Max unread bytes at once, appended to Out; how many were taken.
  int TakeBytes(QByteArray &out, int max);
  // Unread bytes over all blocks.
  int NrChar() const;
  int BlockCount() const;
  // The first block as it stands, nullptr when empty (nothing is read). For
  // a queue that only the user-interface thread touches.
  const TDataBlock *Front() const { return blocks_.empty() ? nullptr : &blocks_.front(); }
  void Clear();

  // Sleeps until bytes are unread, Wake is called or Ms milliseconds pass;
  // true when bytes are unread.
  bool WaitForData(int ms);
  // Ends every WaitForData at once (a reader is told to stop).
  void Wake();

 private:
  mutable std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<TDataBlock> blocks_;
  int unread_ = 0;
  quint64 wakeups_ = 0;
};

}  // namespace qlink
