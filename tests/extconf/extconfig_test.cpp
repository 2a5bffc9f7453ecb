// Which protocols carry an extended configuration, as the configuration
// read sees it once this subsystem is installed.
#include "extconf/extconfig.h"

#include <gtest/gtest.h>

#include "params/configread.h"

namespace {

TEST(ExtConfig, ProtocolsWithExtendedConfiguration) {
  for (quint16 id : {61, 68, 69, 2915}) EXPECT_TRUE(extconf::HasExtConfig(id)) << id;
  for (quint16 id : {0, 62, 60, 2914, 0xFFFF}) EXPECT_FALSE(extconf::HasExtConfig(id)) << id;

  EXPECT_FALSE(params::CurrentExtConfigView().HasExtConfig(61));
  extconf::InstallExtConfigView();
  EXPECT_TRUE(params::CurrentExtConfigView().HasExtConfig(61));
  EXPECT_FALSE(params::CurrentExtConfigView().HasExtConfig(9));
  params::SetExtConfigView(nullptr);
  EXPECT_FALSE(params::CurrentExtConfigView().HasExtConfig(61));
}

}  // namespace
