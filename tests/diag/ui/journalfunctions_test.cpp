/*
 * Runs the installer, then checks that six menu item names each have a routine registered with
 * TKestun.
 */
#include "diag/ui/journalfunctions.h"

#include <gtest/gtest.h>

#include "network/ui/kestun.h"

namespace {

TEST(JournalFunctions, InstallsTheMenuItems) {
  diag::InstallJournalFunctions();
  for (const char *name : {"MZurnal", "MZobrZurnal", "MPricinyWD", "MStavPripojGPRS", "MUrovneVSiti", "LOG1"})
    EXPECT_TRUE(network::TKestun::HasMenuRoutine(QString::fromLatin1(name))) << name;
}

}  // namespace
