#pragma once
// The shared value types of the program in one include, and the start-up
// check of the byte array.

#include "core/arrayofbyte.h"
#include "core/arrayofword.h"
#include "core/crcstep.h"
#include "core/sevataddr.h"

namespace core {

// Runs the byte array's self-test on a fresh array (start-up, once). A
// failure shows a message box; the result is for tests.
bool InitTavrimTypes();

}  // namespace core
