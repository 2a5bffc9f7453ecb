// The main window with a network open: the antenna lobes' check mark comes
// from the settings and goes back into them.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "core/fcfg.h"
#include "network/ui/kestun.h"
#include "network/ui/kestunfixture.h"

using testsupport::S;

namespace {

class LobeSetting : public kestuntest::NetworkWindowTest {
 protected:
  void TearDown() override {
    w.reset();
    NetworkWindowTest::TearDown();
  }
  std::unique_ptr<network::TKestun> w;
};

TEST_F(LobeSetting, LobeCheckMarkFollowsTheSetting) {
  ASSERT_NO_FATAL_FAILURE(
      WriteNetworkAndSettings(S("Lobes.DBR"), kestuntest::RadioAndCableNetwork(), S("ShowAntene=1\n")));
  ASSERT_NO_FATAL_FAILURE(StartWindow(w));
  auto *lobes = w->findChild<QAction *>(S("MAnteny"));
  ASSERT_NE(lobes, nullptr);
  EXPECT_TRUE(lobes->isChecked());
  lobes->trigger();
  EXPECT_FALSE(lobes->isChecked());
  EXPECT_FALSE(core::Settings.kAnteny);
  lobes->trigger();
  EXPECT_TRUE(core::Settings.kAnteny);
}

}  // namespace
