#pragma once
// The communication window's receive queue: received chunks, each with the
// address it came from and its origin, read byte by byte from the front.

#include <QByteArray>
#include <QtGlobal>
#include <deque>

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
  // Unread bytes over all blocks.
  int NrChar() const { return unread_; }
  int BlockCount() const { return int(blocks_.size()); }
  // The first block as it stands, nullptr when empty (nothing is read).
  const TDataBlock *Front() const { return blocks_.empty() ? nullptr : &blocks_.front(); }
  void Clear();

 private:
  std::deque<TDataBlock> blocks_;
  int unread_ = 0;
};

}  // namespace qlink
