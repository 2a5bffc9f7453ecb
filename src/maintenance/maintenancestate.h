#pragma once
// The service subsystem's program-wide state, reached through one accessor
// so a test resets it with one call.

#include <array>

#include "maintenance/loaderdefinitions.h"

namespace maintenance {

struct TMaintenanceState {
  // 1-based: [0] is unused. Records past the count keep an earlier reading.
  std::array<TDataLdr, MaxLoaderDefinitions + 1> LoaderDefinitions{};
  int LoaderDefinitionCount = 0;
};

TMaintenanceState &State();
void ResetState();

inline auto &LoaderDefinitions = State().LoaderDefinitions;
inline int &LoaderDefinitionCount = State().LoaderDefinitionCount;

}  // namespace maintenance
