// A station on a pseudo-terminal as on the service cable, with the cable's
// test mode stood in for: entering it (which resets the station) and coming
// back to the user's port with "Station is not connected". It counts the
// identifications asked while test mode held the port.
#pragma once

#include <gtest/gtest.h>

#include "diag/rfcalibration.h"
#include "link/connection.h"
#include "link/linkstate.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "link/portsettings.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

namespace diagtest {

class CableTestMode : public ::testing::Test {
 protected:
  // The stand-in of ReadStationEeprom: test mode entered, or left again at once.
  bool enterTestMode() {
    askedBefore = int(link.requestsOf(0x19).size());
    qlink::State().TestModeLink = true;
    if (enters) return true;
    backOnUserPort();  // leaves test mode itself
    qlink::State().TestModeLink = false;
    return false;
  }
  void backOnUserPort() {
    askedInTestMode += int(link.requestsOf(0x19).size()) - askedBefore;
    qlink::ApplyPortSettings(false);
    qlink::ConnectionHooks.SetStatusText(testsupport::S("Station is not connected"));
  }

  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  qlink::TMonCom terminal;
  testsupport::ScriptedDialogs dialogs;
  bool enters = true;
  int askedBefore = 0;
  int askedInTestMode = 0;
};

}  // namespace diagtest
