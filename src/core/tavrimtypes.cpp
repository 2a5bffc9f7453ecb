/*
 * Runs the byte array's self-test and passes on its result.
 */
#include "core/tavrimtypes.h"

namespace core {

bool InitTavrimTypes() {
  TArrayOfByte fresh;
  return fresh.TestClass();
}

}  // namespace core
