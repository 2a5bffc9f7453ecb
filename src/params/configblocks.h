#pragma once
// The raw configuration blocks of the station being edited; they are
// members of the station image's state object (stationimage.h).

#include "params/stationimage.h"

namespace params {

// Sets every block to zero.
void ClearConfigBlocks();

}  // namespace params
