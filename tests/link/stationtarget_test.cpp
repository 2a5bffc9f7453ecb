/*
 * Runs qlink::AddressCurrentStation through a table of cases and checks its result, the address
 * left in TargetIa and the message shown on failure. Each case starts from the same two rows,
 * default settings and empty link, and its setup function then changes what the case is about.
 * Settings and link state are global, so the fixture restores the first and resets the second
 * around the test.
 */
#include "link/stationtarget.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/fcfg.h"
#include "link/linkstate.h"
#include "support/fakeviews.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

namespace {

using testsupport::FakeLink;
using testsupport::FakeNetwork;
using testsupport::S;

class StationTarget : public ::testing::Test {
 protected:
  void SetUp() override { qlink::ResetState(); }
  void TearDown() override {
    core::Settings = saved_;
    qlink::ResetState();
  }
  // Copied when the fixture is constructed, before the test body calls SetConfigDefaults, so
  // TearDown has the earlier settings to put back.
  const core::FCFG saved_ = core::Settings;
};

// The current station's address is found and stored in one step, whatever
// an earlier function left in TargetIa: a typed address in force, else the
// connected station with the current station's serial number, else the
// first IA of the selected row. When none can be found the user is told,
// and the leftover stays, unused, as the caller sends nothing.
TEST_F(StationTarget, TheCurrentStationIsFoundAndStoredInOneStep) {
  struct Case {
    const char *what;
    std::function<void(FakeNetwork &, FakeLink &)> setup;
    bool ok;
    quint16 ia;
  };
  const Case cases[] = {
      {"typed address in force",
       [](FakeNetwork &n, FakeLink &) {
         n.typedActive = true;
         n.logAdr = 40;
       },
       true, 40},
      {"typed address not in the list",
       [](FakeNetwork &n, FakeLink &) {
         // 41 is missing from naIa, so the search goes on to the selected row, whose address part
         // "12,13" gives 12.
         n.typedActive = true;
         n.logAdr = 41;
       },
       true, 12},
      {"typed address ignored in serial-number addressing",
       [](FakeNetwork &n, FakeLink &) {
         n.typedActive = true;
         n.logAdr = 40;
         core::Settings.DruhAdresovani = core::Uni;
       },
       true, 12},
      {"connected station with the selected serial",
       [](FakeNetwork &, FakeLink &l) {
         // Serial 555 does not match the selected row's 222, so address 99 has to be passed over
         // although that station was connected first.
         l.connect(0x1234, 99, 555);
         l.connect(0x1234, 77, 222);
       },
       true, 77},
      {"connected station reporting the shown form of a serial the record keeps as sent",
       [](FakeNetwork &n, FakeLink &l) {
         // 0x40C352 is 0x400000 + 50002, so the two forms of the serial number must compare as
         // equal for 77 to be found.
         n.serial[2] = 50002;
         l.connect(0x1234, 77, 0x40C352);
       },
       true, 77},
      {"no selected combo row", [](FakeNetwork &n, FakeLink &) { n.itemIndex = -1; }, true, 0},
      {"edit without a number", [](FakeNetwork &n, FakeLink &) { n.modifikovany.reset(); }, false, 0},
      {"edit beyond the tables", [](FakeNetwork &n, FakeLink &) { n.modifikovany = 4097; }, false, 0},
      {"combo row with a 255-character shortcut",
       [](FakeNetwork &n, FakeLink &) { n.combo[1] = QString(255, u'x') + S("\tb\t3"); }, true, 3},
      {"row without an IA", [](FakeNetwork &n, FakeLink &) { n.combo[1] = S("-------\tb\t---"); }, false, 0},
      {"row without an IA in serial-number addressing",
       [](FakeNetwork &n, FakeLink &) {
         n.combo[1] = S("70009\tb\t0");
         core::Settings.DruhAdresovani = core::Uni;
       },
       true, 0},
      {"IA part of 255 characters before its comma",
       [](FakeNetwork &n, FakeLink &) { n.combo[1] = S("B\tb\t") + QString(255, u'1') + S(",3"); }, false, 0},
  };
  // No case expects this value, so a stored 0 can be told from a TargetIa that was left untouched.
  constexpr quint16 leftover = 0xFFFF;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    core::SetConfigDefaults();
    FakeNetwork n;
    FakeLink l;
    testsupport::ScriptedDialogs d;
    n.setRows({S("A\ta\t5"), S("B\tb\t12,13")}, {111, 222});
    n.itemIndex = 1;
    n.modifikovany = 2;
    n.naIa = {5, 12, 13, 40};
    c.setup(n, l);
    qlink::State().TargetIa = leftover;
    EXPECT_EQ(qlink::AddressCurrentStation(), c.ok);
    if (c.ok) {
      EXPECT_EQ(qlink::State().TargetIa, c.ia);
      EXPECT_TRUE(d.messages.isEmpty());
    } else {
      EXPECT_EQ(qlink::State().TargetIa, leftover);
      ASSERT_EQ(d.messages.size(), 1);
      EXPECT_EQ(d.messages[0].text, S("Interface address is not selected."));
    }
  }
}

}  // namespace
