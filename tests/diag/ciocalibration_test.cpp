/*
 * Checks how diag::DecodeCioCalibration turns a 16-bit result word and a type number into a
 * validity flag and a text of six lines.
 */
#include "diag/ciocalibration.h"

#include <gtest/gtest.h>

namespace {

TEST(CioCalibration, ResultWord) {
  struct Case {
    quint16 w;
    quint8 type;
    bool valid;
    const char *lines;
  } cases[] = {
      {0x0123, 7, true,
       "Bit 0  :  ok\nBit 1  :  ok\nBit 2  :  ok\nBit 3  :  ok\nBit 4  :  ok\nCalibration constant : 291"},
      {0x0C05, 14, false,
       "Bit 0  :  ok\nBit 1  :  ok\nBit 2  :  ok\nBit 3  :  Error\nBit 4  :  Error\nCalibration constant : "
       "3077"},
      {0x4000, 7, false,
       "Bit 0  :  Error\nBit 1  :  ok\nBit 2  :  ok\nBit 3  :  ok\nBit 4  :  ok\nCalibration error."},
      {0x0400, 7, false,
       "Bit 0  :  ok\nBit 1  :  ok\nBit 2  :  ok\nBit 3  :  ok\nBit 4  :  Error\nCalibration error."},
      {0x83FF, 7, true,
       "Bit 0  :  ok\nBit 1  :  ok\nBit 2  :  ok\nBit 3  :  ok\nBit 4  :  ok\nCalibration constant : 33791"},
  };
  for (const Case &c : cases) {
    const diag::TCioCalibration r = diag::DecodeCioCalibration(c.w, c.type);
    EXPECT_EQ(r.Valid, c.valid) << c.w;
    EXPECT_EQ(r.Lines, QString::fromLatin1(c.lines)) << c.w;
  }
}

}  // namespace
