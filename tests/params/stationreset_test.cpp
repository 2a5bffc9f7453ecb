/*
 * Checks how the ticked reset actions become one flag byte and how that byte reaches a station.
 * The flag and request tests are pure computation, while the last test sends over UDP to a
 * simulated station that first confirms and then stays silent.
 */
#include "params/stationreset.h"

#include <gtest/gtest.h>

#include "link/livelink.h"

using namespace params;

namespace {

TEST(StationReset, FlagByteAsksForTheTickedActions) {
  struct Case {
    TResetChoice choice;
    quint8 flags;
  } cases[] = {
      {{}, 0x7F},
      {{true, true, true, true, true, true, true, true}, 0x80},
      {{true, true, true, true, true, true, true, false}, 0x00},  // defaults refused
      {{.InitAret = true, .ClearJournal = true}, 0x7F & ~0x02 & ~0x20},
      {{.EraseDatalogger = true, .DefaultConfig = true}, 0x80 | 0x3F},
  };
  // Bits 0 to 6 are inverted, a ticked action clearing its bit, while bit 7 is set by
  // DefaultConfig. EraseDatalogger with DefaultConfig thus gives 0x80 | 0x3F = 0xBF.
  for (const Case &c : cases) EXPECT_EQ(ResetFlags(c.choice), c.flags);
  const core::Pole2048 d = ResetRequest(0x55);
  EXPECT_EQ(d[1], 0x01);
  EXPECT_EQ(d[2], 0x0B);
  EXPECT_EQ(d[3], 0x55);
}

TEST(StationReset, ConfirmedByTheStationAndFailureWhenItIsSilent) {
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  // Generous time-outs keep a slow machine from failing the confirmed half.
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
  QString reason;
  EXPECT_TRUE(SendReset(link.sim.config.IA, 0x7E, &reason)) << reason.toStdString();
  const auto sent = link.requestsOf(0x0B);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].frame.data, QByteArray::fromHex("010B7E"));
  EXPECT_EQ(sent[0].frame.address.dest, link.sim.config.IA);

  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("300");  // the time-out is the event now
  core::Settings.ParObec.TimeOutInst = QStringLiteral("300");
  link.sim.behaviour.silent = true;
  EXPECT_FALSE(SendReset(link.sim.config.IA, 0x7F, &reason));
  EXPECT_EQ(reason, QStringLiteral("The station did not answer."));
}

}  // namespace
