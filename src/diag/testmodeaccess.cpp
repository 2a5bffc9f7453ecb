/*
 * Holds the one set of hooks, created on first call.
 */
#include "diag/testmodeaccess.h"

namespace diag {

TTestModeAccess &TestModeAccess() {
  static TTestModeAccess access;
  return access;
}

}  // namespace diag
