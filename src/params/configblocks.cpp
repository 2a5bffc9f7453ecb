/*
 * Zeroes the configuration blocks held by the station image, nothing else there.
 */
#include "params/configblocks.h"

namespace params {

void ClearConfigBlocks() {
  BasicConfigBlock.fill(0);
  ExtendedConfigBlock.fill(0);
  FeatureBlock.fill(0);
  for (auto &block : PortConfigBlocks) block.fill(0);
}

}  // namespace params
