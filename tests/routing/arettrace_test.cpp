// The route trace drawn from the ARET text file: the trace line, the route
// walk along the vias (loops, cables, own blocks) and the lines it gives.
#include "routing/arettrace.h"

#include <gtest/gtest.h>

#include "core/fcfg.h"
#include "network/networkmodel.h"
#include "routing/aretfile.h"
#include "support/fakeviews.h"
#include "support/testutil.h"

using namespace routing;

namespace {

using testsupport::S;

TEST(AretTraceLine, ModeAndStations) {
  struct Case {
    const char *line;
    TTraceMode mode;
    int source, target;
  };
  const Case cases[] = {
      {"TRACE AR=12", TTraceMode::Neighbours, 12, 0},
      {"TRACE AR=12 AR=30", TTraceMode::BetweenTwo, 12, 30},
      {"TRACE AR=12 ALL", TTraceMode::OneToAll, 12, 0},
      {"TRACE ALL", TTraceMode::WholeNetwork, 0, 0},
      // numbers are taken modulo 256
      {"TRACE AR=300", TTraceMode::Neighbours, 44, 0},
      {"TRACE AR=-1 AR=255", TTraceMode::BetweenTwo, 255, 255},
      {"TRACE AR=256 ALL", TTraceMode::OneToAll, 0, 0},
      {"TRACE AR=x AR=7", TTraceMode::BetweenTwo, 0, 7},
      {"LOG 5,Unknown=0", TTraceMode::WholeNetwork, 0, 0},
  };
  for (const Case &c : cases) {
    QStringList lines{S(c.line), S("LOG 1,x")};
    const TTraceHead h = TakeTraceLine(lines);
    EXPECT_EQ(h.Mode, c.mode) << c.line;
    EXPECT_EQ(h.Source, c.source) << c.line;
    EXPECT_EQ(h.Target, c.target) << c.line;
    EXPECT_EQ(lines, QStringList{S("LOG 1,x")}) << c.line;
  }
}

// Stations A..E with IAs 5, 9, 30, 12 and (13, 14) at positions 1..5.
class AretTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    core::Settings = core::FCFG{};
    net.setRows({S("A\tOne\t5"), S("B\tTwo\t9"), S("C\tThree\t30"), S("D\tFour\t12"), S("E\tFive\t13,14")},
                {1, 2, 3, 4, 5});
    net.activeNa = 0x0001;
    network::Net().ActiveNa = 0x0001;  // the cable lines' network
    OldAretFormat = false;
  }
  void TearDown() override {
    OldAretFormat = false;
    CableLinks.clear();
    network::Net().ActiveNa = 0;
  }
  static std::vector<int> Positions(const std::vector<TPathLeg> &path) {
    std::vector<int> out;
    for (const TPathLeg &l : path) out.push_back(l.Position);
    return out;
  }
  testsupport::FakeNetwork net;
};

TEST_F(AretTrace, WalkFollowsTheViasAndStopsOnALoop) {
  const QStringList loop{S("LOG 5,h"), S("  5:0:0:0,  9:9:2:60, 30:9:1:70"), S("LOG 9,h"),
                         S("  5:5:3:60,  9:0:0:0, 30:5:1:70")};
  const std::vector<TPathLeg> path = WalkRoute(loop, 5, 30);
  EXPECT_EQ(Positions(path), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(path[1].Stat, 2);  // 5's entry for its via 9
  EXPECT_EQ(path[1].Lev, 70);

  // The target reached directly: one leg.
  const QStringList direct{S("LOG 5,h"), S("  5:0:0:0, 30:30:1:60")};
  EXPECT_EQ(Positions(WalkRoute(direct, 5, 30)), (std::vector<int>{1, 3}));
  // The last block has no entry for the target: the walk ends there.
  const QStringList noEntry{S("LOG 5,h"), S(" 30:9:1:60"), S("LOG 9,h"), S("  9:0:0:0")};
  EXPECT_EQ(Positions(WalkRoute(noEntry, 5, 30)), (std::vector<int>{1, 2}));
}

TEST_F(AretTrace, OwnEntryFindsABlockUnderAnotherIa) {
  const QStringList lines{S("LOG 13,h"), S(" 13:0:0:0, 14:0:0:0, 30:30:1:50")};
  EXPECT_EQ(FindStationBlock(lines, 14), 0);
  EXPECT_EQ(Positions(WalkRoute(lines, 14, 30)), (std::vector<int>{5, 3}));
  EXPECT_EQ(FindStationBlock(lines, 9), -1);
}

TEST_F(AretTrace, CableLegNeedsAConfirmedLink) {
  // 5 reaches 30 over its cable port 12 whose peer is 9; 9 hears 30.
  QStringList lines{S("TRACE AR=5 AR=30"),
                    S("LOG 5,h"),
                    S("  5:0:0:0,  9:12:1:10, 30:12:1:10"),
                    S("LOG 9,h"),
                    S("  9:0:0:0, 30:30:2:60"),
                    S("CAB 5"),
                    S("0001/12:777,0001/9")};
  TTracePlan plan;
  EXPECT_EQ(PlanAretTrace(lines, plan), TTraceMode::BetweenTwo);
  ASSERT_EQ(CableLinks.size(), 2u);
  EXPECT_TRUE(CableLinks[0].Confirmed);   // 9 is on the cable
  EXPECT_FALSE(CableLinks[1].Confirmed);  // 30 is not
  QStringList body = lines.mid(1);
  const std::vector<TPathLeg> path = WalkRoute(body, 5, 30);
  EXPECT_EQ(Positions(path), (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(path.size(), 3u);
  EXPECT_EQ(path[1].Lev, 10);

  CableLinks[0].Confirmed = false;  // no confirmed cable: the walk fails there
  EXPECT_EQ(Positions(WalkRoute(body, 5, 30)), (std::vector<int>{1}));
}

TEST_F(AretTrace, RouteThereAndBackMergesIntoOneLine) {
  const QStringList lines{S("TRACE AR=5 AR=9"), S("LOG 5,h"), S("  5:0:0:0,  9:9:2:60"), S("LOG 9,h"),
                          S("  5:5:3:70,  9:0:0:0")};
  TTracePlan plan;
  PlanAretTrace(lines, plan);
  const std::vector<TTraceLine> visible = plan.Visible();
  ASSERT_EQ(visible.size(), 1u);
  const TTraceLine &l = visible[0];
  EXPECT_EQ(l.From, 2);
  EXPECT_EQ(l.To, 1);
  EXPECT_TRUE(l.ArrowSrc);
  EXPECT_TRUE(l.ArrowDest);
  EXPECT_TRUE(l.GreySrc);    // 9 reports state 3
  EXPECT_FALSE(l.GreyDest);  // 5 reports state 2
  EXPECT_EQ(l.Hint, S("A: Stat=2 Lev=-60dBm\nB: Stat=3 Lev=-70dBm"));
}

TEST_F(AretTrace, NeighboursAndTheirColours) {
  const QStringList lines{S("TRACE AR=5"), S("LOG 5,h"), S("  5:0:0:0,  9:9:2:60, 30:30:3:70, 12:9:1:50")};
  for (bool old : {false, true}) {
    OldAretFormat = old;
    TTracePlan plan;
    EXPECT_EQ(PlanAretTrace(lines, plan), TTraceMode::Neighbours);
    const std::vector<TTraceLine> v = plan.Visible();
    ASSERT_EQ(v.size(), 2u);  // 12 is reached through 9, not a neighbour
    EXPECT_EQ(v[0].To, 2);
    EXPECT_EQ(v[0].GreySrc, old) << old;
    EXPECT_EQ(v[1].To, 3);
    EXPECT_TRUE(v[1].GreySrc);
    EXPECT_FALSE(v[1].ArrowSrc);
  }
}

}  // namespace

namespace {

// The whole-network view: A (5) and B (9) hear each other, A hears C (30)
// while C names A only as a relay, E (13, 14) reports D (12) under its
// second IA, and A's cable port 5 reaches E.
const char *const WholeNetwork[] = {
    "TRACE ALL",
    "LOG 5,Unknown=0",
    "  5:0:0:0,  9:9:2:61, 30:30:3:72, 13:5:1:10",
    "LOG 9,Unknown=0",
    "  9:0:0:0,  5:5:1:63",
    "LOG 30,Unknown=0",
    " 30:0:0:0,  9:5:4:80",
    "LOG 14,Unknown=0",
    " 14:0:0:0, 12:12:2:55",
    "CAB 5",
    "0001/5:777,0001/13",
};

QStringList WholeNetworkLines() {
  QStringList out;
  for (const char *l : WholeNetwork) out << S(l);
  return out;
}

}  // namespace

TEST_F(AretTrace, WholeNetworkPairHintsFromDirectAndViaEntries) {
  EXPECT_TRUE(StationHasIa(5, 14));
  EXPECT_TRUE(StationHasIa(5, 13));
  EXPECT_FALSE(StationHasIa(5, 12));
  EXPECT_FALSE(StationHasIa(0, 5));

  const TAretHints hints(WholeNetworkLines());
  int stat = 0, lev = 0;
  ASSERT_TRUE(hints.FindDirectEntry(1, 2, stat, lev));
  EXPECT_EQ(stat, 2);
  EXPECT_EQ(lev, 61);
  EXPECT_FALSE(hints.FindDirectEntry(3, 1, stat, lev));  // C names A only as a relay
  ASSERT_TRUE(hints.FindViaEntry(3, 1, lev));
  EXPECT_EQ(lev, 80);
  ASSERT_TRUE(hints.FindDirectEntry(5, 4, stat, lev));  // a block under E's second IA
  EXPECT_EQ(lev, 55);

  EXPECT_EQ(hints.PairHint(1, 2), S("A: Stat=2 Lev=-61dBm\nB: Stat=1 Lev=-63dBm"));
  EXPECT_EQ(hints.PairHint(1, 3), S("A: Stat=3 Lev=-72dBm\nC: Stat=? Lev=-80dBm"));
  EXPECT_EQ(hints.PairHint(1, 4), S("A: -------------\nD: -------------"));
}

TEST_F(AretTrace, WholeNetworkLineHintsAndConfirmedCables) {
  const QStringList lines = WholeNetworkLines();
  ASSERT_TRUE(LoadAretLinks(lines));
  std::vector<QPair<int, int>> drawn;
  for (const TAretLine &l : PlanAretLines(5, 5)) drawn.push_back({l.From, l.To});
  EXPECT_EQ(drawn, (std::vector<QPair<int, int>>{{1, 2}, {1, 3}, {1, 5}, {4, 5}}));
  const auto hints = TAretHints(lines).LineHints(drawn, 5);
  // B's side is the later of the pair: its hint stands.
  EXPECT_EQ(hints.value({1, 2}), S("B: Stat=1 Lev=-63dBm\nA: Stat=2 Lev=-61dBm"));
  EXPECT_EQ(hints.value({1, 3}), S("A: Stat=3 Lev=-72dBm\nC: Stat=? Lev=-80dBm"));
  EXPECT_EQ(hints.value({4, 5}), S("E: Stat=2 Lev=-55dBm\nD: -------------"));
  // The cable from A to E shows its own state only.
  EXPECT_EQ(hints.value({1, 5}), S("A:  Stat=1"));
  AretMatrix.Clear();
}

namespace {

QString HintOf(const std::vector<TAretViewLine> &lines, int from, int to) {
  for (const TAretViewLine &l : lines)
    if (l.From == from && l.To == to) return l.Hint;
  return S("(no line)");
}

}  // namespace

TEST_F(AretTrace, WholeNetworkViewKeepsItsHintsOnlyWhileTextAndStationsStay) {
  network::Net().MapStationCount = network::Net().DbStationCount = 5;
  QStringList lines = WholeNetworkLines();
  ASSERT_TRUE(LoadAretLinks(lines));
  const auto first = AretViewLines(lines);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(HintOf(first, 1, 2), S("B: Stat=1 Lev=-63dBm\nA: Stat=2 Lev=-61dBm"));
  EXPECT_EQ(HintOf(first, 1, 5), S("A:  Stat=1"));
  EXPECT_EQ(HintOf(AretViewLines(lines), 1, 2), HintOf(first, 1, 2));

  // A station renamed: the hints name it anew.
  net.combo[0] = S("Alpha\tOne\t5");
  EXPECT_EQ(HintOf(AretViewLines(lines), 1, 2), S("B: Stat=1 Lev=-63dBm\nAlpha: Stat=2 Lev=-61dBm"));
  EXPECT_EQ(HintOf(AretViewLines(lines), 1, 5), S("Alpha:  Stat=1"));

  // Another text: B now reports A at another level.
  lines[4] = S("  9:0:0:0,  5:5:1:68");
  ASSERT_TRUE(LoadAretLinks(lines));
  EXPECT_EQ(HintOf(AretViewLines(lines), 1, 2), S("B: Stat=1 Lev=-68dBm\nAlpha: Stat=2 Lev=-61dBm"));

  // A trace of two stations draws its own lines, and the whole view after
  // it is still right.
  QStringList trace = lines;
  trace[0] = S("TRACE AR=5 AR=9");
  ASSERT_TRUE(LoadAretLinks(trace));
  EXPECT_EQ(AretViewLines(trace).size(), 1u);
  ASSERT_TRUE(LoadAretLinks(lines));
  EXPECT_EQ(HintOf(AretViewLines(lines), 1, 2), S("B: Stat=1 Lev=-68dBm\nAlpha: Stat=2 Lev=-61dBm"));
  AretMatrix.Clear();
  network::Net().MapStationCount = network::Net().DbStationCount = 0;
}
