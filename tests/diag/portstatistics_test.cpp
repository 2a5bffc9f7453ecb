/*
 * Checks the reading of port statistics on hand-built answers, the search for port groups still to
 * be asked for, the log text, and one request over simulated UDP. An answer is class, code and a
 * flags byte, followed by one block per port. The flags tell which ports the blocks belong to, so
 * the tests build the flags and the blocks together.
 */
#include "diag/portstatistics.h"

#include <gtest/gtest.h>

#include "link/livelink.h"
#include "link/moncom.h"
#include "support/chosenstation.h"
#include "support/fakeviews.h"

namespace {

using testsupport::S;

// The copy has no bounds check, so data must fit into the packet's array. Delka is the length that
// the parser goes by.
qlink::TBufPevix Answer(const QByteArray &data) {
  qlink::TBufPevix p;
  p.Delka = qint32(data.size());
  std::copy(data.begin(), data.end(), p.Data.begin());
  return p;
}

// flags, then Ports blocks: counter c of day d is d * 100 + c, status 0x09.
QByteArray PortBlocks(quint8 flags, int ports) {
  QByteArray d = QByteArray::fromHex("0113");
  d.append(char(flags));
  for (int p = 0; p < ports; ++p)
    for (int day = 1; day <= 4; ++day) {
      for (int c = 1; c <= 18; ++c) {
        // The last counter of the fourth day has all bits set, to show that counters are printed
        // as signed numbers. A block is 4 * (18 * 4 + 1) = 292 bytes.
        const quint32 v = c == 18 && day == 4 ? 0xFFFFFFFF : quint32(day * 100 + c);
        for (int shift = 24; shift >= 0; shift -= 8) d.append(char(v >> shift));
      }
      d.append(char(0x09));
    }
  return d;
}

TEST(PortStatistics, BlocksAreReadWithinTheAnswerOnly) {
  struct Case {
    int ports;
    int chop;
    int shown;
  };
  // 295 bytes: one port; 879: three; a block cut short is not read.
  for (const Case &c : {Case{1, 0, 1}, Case{3, 0, 3}, Case{1, 1, 0}, Case{3, 100, 2}, Case{0, 0, 0}}) {
    // Three ports less 100 bytes leave 779. The third block would end at 879, so only two are
    // shown.
    const QByteArray data = PortBlocks(0x08, c.ports).chopped(c.chop);
    const auto shown = diag::ParsePortBlocks(Answer(data), 1);
    EXPECT_EQ(shown.size(), c.shown) << c.ports << "/" << c.chop;
  }
  EXPECT_EQ(PortBlocks(0x08, 1).size(), 295);
  EXPECT_EQ(PortBlocks(0x38, 3).size(), 879);
  const auto shown = diag::ParsePortBlocks(Answer(PortBlocks(0x48, 3)), 4);
  ASSERT_EQ(shown.size(), 3);
  EXPECT_EQ(shown[0].Port, 4);
  EXPECT_EQ(shown[2].Port, 6);
  const auto &t = shown[0].Texts;
  // Texts is indexed by day and then by row, both from 1: day 1, counter 1 is 101, padded to 12
  // places.
  EXPECT_EQ(t[1][1], S("         101"));
  EXPECT_EQ(t[4][17], S("         417"));
  EXPECT_EQ(t[4][18], S("          -1"));  // FF FF FF FF
  // Rows 19 to 22 show the four low status bits, lowest first; 0x09 has the first and the fourth
  // set.
  EXPECT_EQ(t[2][19], S("           1"));  // status 0x09: rows 19 and 22
  EXPECT_EQ(t[2][20], S("           0"));
  EXPECT_EQ(t[2][21], S("           0"));
  EXPECT_EQ(t[2][22], S("           1"));
  // Leading blanks are dropped until eight places are left, but digits aren't cut, so a ten-digit
  // number keeps its ten.
  EXPECT_EQ(diag::PortFieldText(S("  1234567890")), S("1234567890"));
  EXPECT_EQ(diag::PortFieldText(S("         101")), S("     101"));
  // Never past port 15.
  EXPECT_EQ(diag::ParsePortBlocks(Answer(PortBlocks(0x60, 3)), 13).size(), 3);
  // Starting at 14, the third block would be port 16 and is dropped.
  EXPECT_EQ(diag::ParsePortBlocks(Answer(PortBlocks(0x60, 3)), 14).size(), 2);
}

TEST(PortStatistics, FlagsAndGaps) {
  // Index 0 is unused; the bits 0x08, 0x10 and 0x20 stand for ports 1, 2 and 3. In the third check
  // 0x40 marks a series, whose group always has three ports.
  EXPECT_EQ(diag::FirstAnswerPorts(0x08), (std::array<bool, 4>{false, true, false, false}));
  EXPECT_EQ(diag::FirstAnswerPorts(0x30), (std::array<bool, 4>{false, false, true, true}));
  EXPECT_EQ(diag::FirstAnswerPorts(0x40), (std::array<bool, 4>{false, true, true, true}));
  // The group number sits above the low three bits: group 4 starts at 4 * 3 + 1 = 13.
  EXPECT_EQ(diag::SeriesFirstPort(0x40 | (4 << 3)), 13);
  // Groups 1, 2 and 4 of a series: ports 4-9 and 13-15; group 3 is asked for.
  std::array<bool, diag::MaxPorts + 1> got{};
  for (int p : {4, 5, 6, 7, 8, 9, 13, 14, 15}) got[size_t(p)] = true;
  int last = 0;
  EXPECT_TRUE(diag::FindPortGap(got, last));
  // The last port received before the gap. 9 / 3 = 3 is the group to ask for, and 3 shifted up by
  // 3, with 0x40 and 4 added, gives 0x5C.
  EXPECT_EQ(last, 9);
  EXPECT_EQ(diag::PortStatGroupParam(last / 3), 0x5C);
  for (int p : {10, 11, 12}) got[size_t(p)] = true;
  EXPECT_FALSE(diag::FindPortGap(got, last));
  EXPECT_EQ(last, 15);
}

TEST(PortStatistics, LogBlockPerPort) {
  const auto shown = diag::ParsePortBlocks(Answer(PortBlocks(0x08, 1)), 1);
  const QStringList l =
      diag::PortStatLogLines(S("Port statistics:Alpha(A1, IA=1)"), S("1.2.2026 10:00"), shown);
  // Title and time, two heading lines, 22 rows at 4 to 25, one empty line after the port, then an
  // empty line and the dashes.
  ASSERT_EQ(l.size(), 2 + 2 + 22 + 1 + 2);
  EXPECT_EQ(l[0], S("Port statistics:Alpha(A1, IA=1)"));
  EXPECT_EQ(l[2], QString(39, u' ') + S("Port 1"));
  EXPECT_EQ(l[3], S("                    Day       Day-1       Day-2       Day-3"));
  EXPECT_EQ(l[4], S("Tx Mesg             101         201         301         401"));
  EXPECT_EQ(l[22], S("ID                    1           1           1           1"));
  EXPECT_EQ(l[26], QString());
  EXPECT_EQ(l[27], QString());
  EXPECT_EQ(l[28], QString(77, u'-'));
}

TEST(PortStatistics, RequestOverUdp) {
  testsupport::ViewsRemovedAtEnd views;
  testsupport::LiveLink link;
  ASSERT_TRUE(link.startUdp());
  qlink::TMonCom terminal;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("20000");
  testsupport::FakeNetwork net;
  ASSERT_TRUE(testsupport::ChooseAlpha(net));  // A1 chosen on the map
  link.sim.config.PortStats.Ports = 2;
  qlink::TBufPevix answer;
  ASSERT_TRUE(diag::ReadPortStatistics(answer));
  const auto sent = link.requestsOf(0x13);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].frame.data, QByteArray::fromHex("01133c"));
  EXPECT_EQ(answer.Delka, 3 + 2 * 292);
  EXPECT_EQ(answer.Data[2], 0x98);  // last, ports 1 and 2
  EXPECT_TRUE(diag::IsPortStatPacket(answer));
  // With another source address the packet no longer passes as the answer of the chosen station,
  // though its data is unchanged.
  answer.SrcLog = answer.SrcLargeLog = 7;  // another station
  EXPECT_FALSE(diag::IsPortStatPacket(answer));

  // the time-out is the event now
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("600");
  core::Settings.ParObec.TimeOutInst = QStringLiteral("600");
  link.sim.behaviour.silent = true;
  EXPECT_FALSE(diag::ReadPortStatistics(answer));
}

}  // namespace
