/*
 * Keeps one state object; a reset assigns in place, so references into it stay valid.
 */
#include "maintenance/maintenancestate.h"

namespace maintenance {

TMaintenanceState &State() {
  static TMaintenanceState state;
  return state;
}

void ResetState() { State() = TMaintenanceState{}; }

}  // namespace maintenance
