/*
 * Checks the decoding of the 32-bit GPRS state word, the texts for its PPP and serial codes, and
 * the event lines drawn from a change of state. GprsStateWord takes the word out of an answer,
 * DecodeGprsState splits it into flags and texts, and GprsStateEvents compares two decoded states.
 */
#include "diag/gprsstate.h"

#include <gtest/gtest.h>

#include "support/testutil.h"

namespace {

using namespace diag;

using testsupport::S;

TEST(GprsState, DecodesTheWord) {
  QByteArray answer(71, '\0');
  // Byte 68 carries bits 16 to 23 of the word: 0x0A << 16 is 655360.
  answer[68] = 0x0A;  // bits 19 and 17
  quint32 w = 0;
  ASSERT_TRUE(GprsStateWord(answer, w));
  EXPECT_EQ(w, 655360u);
  const TGprsState s = DecodeGprsState(w);
  EXPECT_TRUE(s.Gat && s.Dns);
  EXPECT_FALSE(s.Dupl || s.Act || s.Roaming || s.Send || s.Resp);
  EXPECT_EQ(s.Ppp, S("PPP connection established"));
  EXPECT_EQ(s.Serial, S("Serial connection established"));
  EXPECT_FALSE(GprsStateWord(answer.left(70), w));
  EXPECT_EQ(SerialStateText(1), S("Unknown state"));
  EXPECT_EQ(SerialStateText(60), S("+++ - off-line mode"));
  EXPECT_EQ(PppStateText(0x0C), S("PPP connection is not established"));
  // The second byte is the PPP code, here 0x0C, and the low bits hold the serial code, here 36.
  EXPECT_EQ(DecodeGprsState(0x0C00 | 36).Serial, S("Serial connection is not established"));
}

TEST(GprsState, EventsOfChanges) {
  const TGprsState a = DecodeGprsState(1u << 18 | 1u << 20);
  // 0x0400 is PPP code 4 and the final 4 a serial code; a has 0 in both, so both texts count as
  // changes.
  const TGprsState b = DecodeGprsState(1u << 16 | 1u << 7 | 0x0400 | 4);
  // Dupl clearing and roaming give nothing.
  EXPECT_EQ(GprsStateEvents(a, b),
            (QStringList{S("Station is not activated"), S("Waiting for AT command transmission"),
                         S("Waiting for PPP connection"), S("Dialing phone number")}));
  EXPECT_EQ(GprsStateEvents(b, a).mid(0, 2),
            (QStringList{S("Invalid connection - duplicate address"), S("Station is activated")}));
  EXPECT_TRUE(GprsStateEvents(a, a).isEmpty());
  EXPECT_EQ(GprsInitialStateLines(a),
            (QStringList{S("GSMAT protocol is not active"), S("Invalid connection - duplicate address"),
                         S("DNS connection established"), S("Station is activated"),
                         S("No waiting for AT command transmission"), S("No waiting for AT command answer"),
                         S("Roaming enabled"), S("PPP connection established"),
                         S("Serial connection established")}));
  // The event text is padded to 40 columns: 5 letters and 35 spaces.
  EXPECT_EQ(GprsEventLogLine(S("Reset"), S("10:00:00")), S("Reset") + QString(35, u' ') + S("10:00:00"));
}

}  // namespace
