/*
 * Holds the edited station's state in one function-local static and gives out copies of it or
 * pointers into it. Reset and restore assign into that object instead of replacing it, so the
 * header's global references stay bound. ConfigBytes picks the block and inBlock checks the
 * bounds, for ports after inPorts has split the offset.
 */
#include "params/stationimage.h"

namespace params {

TImageState &ImageState() {
  // Built on the first call, so the header's references can bind during static initialization in
  // whatever order source files start.
  static TImageState state;
  return state;
}

void ResetImageState() { ImageState() = TImageState{}; }

TImageSnapshot TakeImageSnapshot() {
  const TImageState &s = ImageState();
  return {s.BasicConfigBlock, s.ExtendedConfigBlock, s.PortConfigBlocks, s.StationImage};
}

void TakeBlocksAsRead() {
  StationImage.ReadBasicBlock = BasicConfigBlock;
  StationImage.ReadExtendedBlock = ExtendedConfigBlock;
  StationImage.ReadPortBlocks = PortConfigBlocks;
}

void RestoreImageSnapshot(const TImageSnapshot &snapshot) {
  // BcInfo, the feature block and the raw database blocks keep their current contents.
  TImageState &s = ImageState();
  s.BasicConfigBlock = snapshot.BasicConfigBlock;
  s.ExtendedConfigBlock = snapshot.ExtendedConfigBlock;
  s.PortConfigBlocks = snapshot.PortConfigBlocks;
  s.StationImage = snapshot.StationImage;
}

namespace {
quint8 *inBlock(quint8 *block, int size, int offset, int len) {
  if (offset < 1 || len < 0 || offset - 1 + len > size) return nullptr;
  return block + offset - 1;
}

quint8 *inPorts(TPortConfigBlocks &ports, int offset, int len) {
  if (offset < 1) return nullptr;
  // Offset 301 gives port index 1, inside 1; offset 300 with length 2 gives nullptr, as the value
  // would cross blocks.
  const int port = (offset - 1) / PortConfigBlockSize;
  const int inside = (offset - 1) % PortConfigBlockSize + 1;
  if (port >= PortConfigBlockCount) return nullptr;
  return inBlock(ports[size_t(port)].data(), PortConfigBlockSize, inside, len);
}
}  // namespace

quint8 *ConfigBytes(const TParPos &pos, int len) {
  TImageState &s = ImageState();
  switch (pos.Block) {
    case TConfigBlock::Basic:
      return inBlock(s.BasicConfigBlock.data(), BasicConfigBlockSize, pos.Offset, len);
    case TConfigBlock::Extended:
      return inBlock(s.ExtendedConfigBlock.data(), ExtendedConfigBlockSize, pos.Offset, len);
    case TConfigBlock::Port:
      return inPorts(s.PortConfigBlocks, pos.Offset, len);
    case TConfigBlock::DbBasic:
      return inBlock(s.DbBasicConfigBlock.data(), BasicConfigBlockSize, pos.Offset, len);
    case TConfigBlock::DbExtended:
      return inBlock(s.DbExtendedConfigBlock.data(), ExtendedConfigBlockSize, pos.Offset, len);
    case TConfigBlock::DbPort:
      return inPorts(s.DbPortConfigBlocks, pos.Offset, len);
  }
  return nullptr;
}

// 89 gives 2089, 90 gives 1990.
int ClockYear(quint8 twoDigitYear) { return twoDigitYear < 90 ? 2000 + twoDigitYear : 1900 + twoDigitYear; }

}  // namespace params
