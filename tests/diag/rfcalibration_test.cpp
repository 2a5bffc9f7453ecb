#include "diag/rfcalibration.h"

#include <gtest/gtest.h>

namespace {

TEST(RfCalibration, TwoPointsGiveTheConstants) {
  quint8 adit = 0, multi = 0;
  // -60 dBm read as 200, -100 dBm as 120.
  ASSERT_TRUE(diag::ComputeCalibrationConstants(60, 100, 200, 120, adit, multi));
  EXPECT_EQ(multi, 50);
  EXPECT_EQ(adit, 160);
  // And back: the constants turn the raw values into the set levels.
  EXPECT_EQ(diag::LevelMagnitude(200, adit, multi), 60);
  EXPECT_EQ(diag::LevelMagnitude(120, adit, multi), 100);
  // Equal raw averages leave the constants alone.
  adit = 7;
  multi = 8;
  EXPECT_FALSE(diag::ComputeCalibrationConstants(60, 100, 150, 150, adit, multi));
  EXPECT_EQ(adit, 7);
  EXPECT_EQ(multi, 8);
}

TEST(RfCalibration, HalvesRoundToTheEvenNeighbour) {
  EXPECT_EQ(diag::RoundRatioHalfEven(5, 2), 2);  // 2.5
  EXPECT_EQ(diag::RoundRatioHalfEven(7, 2), 4);  // 3.5
  EXPECT_EQ(diag::RoundRatioHalfEven(-5, 2), -2);
  EXPECT_EQ(diag::RoundRatioHalfEven(-7, 2), -4);
  EXPECT_EQ(diag::RoundRatioHalfEven(26, 10), 3);
  EXPECT_EQ(diag::RoundRatioHalfEven(24, -10), -2);
  // 1 * -0.5 + 10 = 9.5 -> 10; 3 * -0.5 + 10 = 8.5 -> 8
  EXPECT_EQ(diag::LevelMagnitude(1, 10, 50), 10);
  EXPECT_EQ(diag::LevelMagnitude(3, 10, 50), 8);
  // Constants outside a byte keep their low 8 bits: slope -300.
  quint8 adit = 0, multi = 0;
  ASSERT_TRUE(diag::ComputeCalibrationConstants(60, 63, 101, 100, adit, multi));
  EXPECT_EQ(multi, quint8(300 & 0xFF));
}

TEST(RfCalibration, Messages) {
  using K = diag::TCalibrationMessage;
  EXPECT_EQ(diag::CalibrationMessage(K::Enter).toHex(), QByteArray("0133010000"));
  EXPECT_EQ(diag::CalibrationMessage(K::Store, 160, 50).toHex(), QByteArray("013301a032"));
  EXPECT_EQ(diag::CalibrationMessage(K::Leave).toHex(), QByteArray("0133000000"));
}

}  // namespace
