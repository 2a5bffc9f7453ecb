#pragma once
// The station a user chose before starting a function: clicked on the map,
// which also selects its row in the station combo, with the real link view
// in place, and then the target taken as every function takes it. A test
// holding a ViewsRemovedAtEnd gets the link view taken away again.

#include "link/linkviewimpl.h"
#include "link/stationtarget.h"
#include "support/fakeviews.h"

namespace testsupport {

// Row 1.. of the network's stations; false (after the message) when the
// function would have stopped for want of a target.
inline bool ChooseStation(FakeNetwork &net, int row) {
  qlink::InstallLinkView();
  net.modifikovany = row;
  net.itemIndex = row - 1;
  return qlink::AddressCurrentStation();
}

}  // namespace testsupport
