#pragma once
// The station a user chose before starting a function: clicked on the map,
// which also selects its row in the station combo, with the real link view
// in place, and then the target taken as every function takes it, so a
// leftover target cannot hide behind it. A test holding a ViewsRemovedAtEnd
// gets the link view taken away again.

#include <gtest/gtest.h>

#include "link/linkviewimpl.h"
#include "link/stationtarget.h"
#include "support/fakeviews.h"

namespace testsupport {

// Row (from 1) of the fake network chosen; the function's target taken.
inline ::testing::AssertionResult ChooseStation(FakeNetwork &net, int row) {
  net.modifikovany = row;
  net.itemIndex = row - 1;
  qlink::InstallLinkView();
  if (!qlink::AddressCurrentStation()) return ::testing::AssertionFailure() << "no target for row " << row;
  return ::testing::AssertionSuccess();
}

// A network of one station at Ia (serial number Serial), chosen, its
// target taken.
inline ::testing::AssertionResult ChooseOnlyStation(FakeNetwork &net, quint16 ia, qint32 serial = 0x4F0000) {
  net.setRows({QStringLiteral("S%1\tStation\t%1").arg(ia)}, {serial});
  net.naIa = {ia};
  return ChooseStation(net, 1);
}

// Alpha (A1, IA 1, serial 0x400101), the network's one station, chosen,
// its target taken.
inline ::testing::AssertionResult ChooseAlpha(FakeNetwork &net) {
  net.setRows({QStringLiteral("A1\tAlpha\t1")}, {0x400101});
  net.naIa = {1};
  return ChooseStation(net, 1);
}

}  // namespace testsupport
