#include "params/configblocks.h"

namespace params {

std::array<quint8, BasicConfigBlockSize> BasicConfigBlock{};
std::array<std::array<quint8, PortConfigBlockSize>, PortConfigBlockCount> PortConfigBlocks{};

void ClearConfigBlocks() {
  BasicConfigBlock.fill(0);
  for (auto &block : PortConfigBlocks) block.fill(0);
}

}  // namespace params
