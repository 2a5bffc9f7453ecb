#include "network/ui/kestun.h"

#include <gtest/gtest.h>

TEST(MainWindow, IsNamedAndCaptionedAsDesignedAndKnownWhileItExists) {
  {
    network::TKestun w;
    EXPECT_EQ(w.objectName(), QStringLiteral("Kestun"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quendrax"));
    EXPECT_EQ(network::Kestun, &w);
  }
  EXPECT_EQ(network::Kestun, nullptr);
}
