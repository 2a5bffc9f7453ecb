/*
 * Holds the state in a static object made on the first call of State(); a reset assigns over it in
 * place, so references already taken stay valid.
 */
#include "diag/diagstate.h"

namespace diag {

TDiagState &State() {
  static TDiagState state;
  return state;
}

void ResetState() { State() = TDiagState{}; }

}  // namespace diag
