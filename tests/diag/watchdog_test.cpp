/*
 * Checks the watchdog diagnostics on fixed inputs: the text naming the causes in a 16-bit word,
 * the reset count line, and the parsing of a station's answer.
 */
#include "diag/watchdog.h"

#include <gtest/gtest.h>

namespace {

// A cleared bit names its cause, highest bit first: 0x7FFF clears only bit 15 and gives Idle. Bits
// 12 and 13 name nothing, so 0x3000 and 0x0000 list the same causes and 0xCFFE gives ARx alone.
TEST(Watchdog, CauseLines) {
  struct Case {
    quint16 word;
    const char *line;
  } cases[] = {
      {0xFFFF, "FFFF: "},
      {0x7FFF, "7FFF: Idle "},
      {0x3000, "3000: Idle Alive Route RIO3 RIO2 RIO1 C3Tx C3Rx C2Tx C2Rx C1Tx C1Rx ATx ARx "},
      {0x0000, "0000: Idle Alive Route RIO3 RIO2 RIO1 C3Tx C3Rx C2Tx C2Rx C1Tx C1Rx ATx ARx "},
      {0xCFFE, "CFFE: ARx "},
  };
  for (const Case &c : cases) EXPECT_EQ(diag::WatchdogCauseLine(c.word), QString::fromLatin1(c.line));
  EXPECT_EQ(diag::WatchdogResetLine(0), QStringLiteral("Number of RESET :0"));
}

TEST(Watchdog, Answer) {
  diag::TWatchdogAnswer a;
  // After the reset count and one more byte come eight words, high byte first.
  ASSERT_TRUE(diag::ParseWatchdogAnswer(QByteArray::fromHex("0120"
                                                            "07"
                                                            "00"
                                                            "ffff7fff0000cffe"
                                                            "0001000200030004"),
                                        a));
  EXPECT_EQ(a.Resets, 7);
  EXPECT_EQ(a.Words[1], 0x7FFF);
  EXPECT_EQ(a.Words[7], 4);
  // Cut off before the words are complete.
  EXPECT_FALSE(diag::ParseWatchdogAnswer(QByteArray::fromHex("0120070000"), a));
  // Full length, but the second byte is 0x21, not 0x20.
  EXPECT_FALSE(diag::ParseWatchdogAnswer(QByteArray::fromHex("0121"
                                                             "07"
                                                             "00"
                                                             "ffff7fff0000cffe0001000200030004"),
                                         a));
}

}  // namespace
