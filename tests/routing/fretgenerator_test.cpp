#include "routing/fretgenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

using namespace routing;

namespace {

// Stations 1..n with one IA each, two-way radio links between the pairs.
struct Net {
  TFretGenerator g;
  Net(const QList<int> &ias, const QList<QPair<int, int>> &links, int kind = 1) {
    g.RetrGenInit(int(ias.size()));
    for (const auto &l : links) {
      g.RetrGenAddLink(l.first, l.second, 1);
      g.RetrGenAddLink(l.second, l.first, 1);
    }
    for (int s = 1; s <= ias.size(); ++s)
      g.RetrGenAddStation(s, {quint8(ias[s - 1])}, {1}, s == 1 ? kind : 1);
    g.RetrGenPrepare();
  }
  QString text;
  QByteArray bytes;
  QList<QPair<int, int>> calls;
  int route(int k) {
    return g.RetrGenRoute(
        k,
        [this](int kind, int j) {
          calls.append({kind, j});
        },
        text, bytes);
  }
};

}  // namespace

TEST(FretComposition, TablesOfTheWorkedNetworks) {
  struct Case {
    QList<int> ias;
    QList<QPair<int, int>> links;
    int kind;
    const char *text;
    const char *bytes;
  } cases[] = {
      // 5 and 7 direct, 9 and 11 behind 7: other via 7.
      {{1, 5, 7, 9, 11}, {{1, 2}, {1, 3}, {3, 4}, {3, 5}}, 1, "Re,1,Pe,5,Ve,7", "ff8305ff8407ff80"},
      {{1, 5, 7, 9, 11}, {{1, 2}, {1, 3}, {3, 4}, {3, 5}}, 2, "Re,1,Pe,5,Ce,7,9,11", "ff8305ff8207090bff80"},
      // 5 and 6 direct, 9 behind 5: other direct.
      {{1, 5, 6, 9}, {{1, 2}, {1, 3}, {2, 4}}, 1, "Re,1,Ce,5,9,De", "ff820509ff86ff80"},
      {{1, 5, 6, 9}, {{1, 2}, {1, 3}, {2, 4}}, 2, "Re,1,Ce,5,9,Pe,6", "ff820509ff8306ff80"},
      // 5, 6, 8 direct, 20..22 behind 8: direct entries merged.
      {{1, 5, 6, 8, 20, 21, 22},
       {{1, 2}, {1, 3}, {1, 4}, {4, 5}, {4, 6}, {4, 7}},
       1,
       "Re,1,Pe,5,6,Ve,8",
       "ff830506ff8408ff80"},
      {{1, 5, 6, 8, 20, 21},
       {{1, 2}, {1, 3}, {1, 4}, {4, 5}, {4, 6}},
       1,
       "Re,1,Ce,8,20,21,De",
       "ff82081415ff86ff80"},
      // Without any two-way link.
      {{1, 5}, {}, 1, "Re,1,De", "ff86ff80"},
      {{1, 5}, {}, 2, "Re,1", "ff80"},
  };
  for (const Case &c : cases) {
    Net net(c.ias, c.links, c.kind);
    EXPECT_EQ(net.route(1), 0);
    EXPECT_EQ(net.text, QString::fromLatin1(c.text));
    EXPECT_EQ(net.bytes.toHex(), QByteArray(c.bytes)) << c.text;
  }
}

TEST(FretFirstHop, AmbiguityAndAgreeingCandidates) {
  // k=1, A=2, B=3, j=4: 1-2-4 and 1-3-4.
  Net two({1, 2, 3, 4}, {{1, 2}, {1, 3}, {2, 4}, {3, 4}});
  EXPECT_EQ(two.route(1), 4);
  TFirstHops hops;
  ASSERT_TRUE(SearchFirstHops(1, 4, two.g.M, 4, hops));
  EXPECT_EQ(hops.Candidates, (QList<int>{2, 3}));
  EXPECT_EQ(hops.Count, 2);
  EXPECT_EQ(hops.Minimal, 1);

  // First hops A, A, B (1-2-4-6, 1-2-5-6, 1-3-7-6): A stands.
  const network::TLinkMatrix &m = [] {
    static Net n({1, 2, 3, 4, 5, 6, 7}, {{1, 2}, {1, 3}, {2, 4}, {2, 5}, {4, 6}, {5, 6}, {3, 7}, {7, 6}});
    return std::cref(n.g.M);
  }();
  ASSERT_TRUE(SearchFirstHops(1, 6, m, 7, hops));
  EXPECT_EQ(hops.Candidates, (QList<int>{2, 2, 3}));
  EXPECT_EQ(hops.Count, 1);
  // First hops A, B, B: the first stands.
  Net abb({1, 2, 3, 4, 5, 6, 7}, {{1, 2}, {1, 3}, {2, 4}, {3, 5}, {3, 7}, {4, 6}, {5, 6}, {7, 6}});
  ASSERT_TRUE(SearchFirstHops(1, 6, abb.g.M, 7, hops));
  EXPECT_EQ(hops.Candidates, (QList<int>{2, 3, 3}));
  EXPECT_EQ(hops.Count, 1);
  EXPECT_EQ(abb.route(1), 0);
  EXPECT_EQ(abb.g.Via[6], 2);

  // A direct link wins over longer paths.
  Net direct({1, 2, 3}, {{1, 2}, {2, 3}, {1, 3}});
  EXPECT_EQ(direct.route(1), 0);
  EXPECT_EQ(direct.g.Via[3], 3);
}

TEST(FretFirstHop, OneWayLinksAndStationsWithoutAddresses) {
  Net net({1, 5, 7}, {{1, 2}});
  net.g.RetrGenAddLink(2, 3, 1);  // 2 -> 3 only
  EXPECT_EQ(net.route(1), 0);
  EXPECT_TRUE(net.calls.contains(qMakePair(2, 3)));  // no path to 3
  EXPECT_EQ(net.text, u"Re,1,De");                   // 5 is direct, covered by De
  // Stations without entries are no targets.
  Net empty({1, 5}, {{1, 2}});
  empty.g.RetrGenAddStation(2, {}, {}, 1);
  empty.g.Count[2] = 0;
  empty.route(1);
  EXPECT_FALSE(empty.calls.contains(qMakePair(1, 2)));
}

TEST(FretFirstHop, PortLinksRelayThroughTheOwnPortAddress) {
  TFretGenerator g;
  g.RetrGenInit(3);
  g.RetrGenAddLink(1, 2, 0x32);  // port 3 of station 1
  g.RetrGenAddLink(2, 1, 1);
  g.RetrGenAddLink(2, 3, 1);
  g.RetrGenAddLink(3, 2, 1);
  g.RetrGenAddStation(1, {1, 40}, {1, 3}, 1);
  g.RetrGenAddStation(2, {5}, {1}, 1);
  g.RetrGenAddStation(3, {9}, {1}, 1);
  g.RetrGenPrepare();
  QString text;
  QByteArray bytes;
  EXPECT_EQ(g.RetrGenRoute(1, {}, text, bytes), 0);
  EXPECT_EQ(g.Via[2], 1);
  EXPECT_EQ(g.PortVia[2], 2);
  EXPECT_EQ(g.Via[3], 1);  // also first reached over the port link
  const auto map = g.BuildRelayIaMap(1);
  EXPECT_EQ(map[5], 40);
  EXPECT_EQ(map[9], 40);
  EXPECT_EQ(text, u"Re,1,Ve,40");
  EXPECT_TRUE(g.A[2]);  // the port address is not the own one: the partner's flag comes back

  // The port carries the own address: everything leaves through it and the
  // partner's flag stays cleared.
  g.RetrGenAddStation(1, {1}, {3}, 1);
  g.RetrGenPrepare();
  g.A.fill(true);
  EXPECT_EQ(g.RetrGenRoute(1, {}, text, bytes), 0);
  EXPECT_EQ(text, u"Re,1,Ve,1");
  EXPECT_FALSE(g.A[2]);
  // Station 2 reaches both others directly.
  EXPECT_EQ(g.RetrGenRoute(2, {}, text, bytes), 0);
  EXPECT_EQ(text, u"Re,5,De");
}

namespace {

// The first-hop search as the walk of every simple path: neighbours in
// ascending order, each found path recording its first hop and its length;
// the walk gives up after 255 paths (cut). Kept here as the reference the
// distance search must agree with wherever the walk ends. Nets have at most
// 12 stations, so the path is a bit mask and the neighbour lists are small
// arrays, built once a net: the walk is most of the test's time.
class Exhaustive {
 public:
  static constexpr int MaxStations = 12;

  Exhaustive(const network::TLinkMatrix &m, int n) {
    for (int a = 1; a <= n; ++a)
      for (int b = 1; b <= n; ++b)
        if (a != b && m(a, b) != 0 && m(b, a) != 0) nb_[size_t(a)][size_t(degree_[size_t(a)]++)] = b;
  }
  // False when there is no path; cut() tells whether the walk finished.
  bool run(int from, int to, TFirstHops &out) {
    out = {};
    target_ = to;
    onPath_ = 1u << from;
    paths_ = 0;
    cut_ = false;
    shortest_.clear();
    walk(from, 0, 0);
    if (paths_ == 0) return false;
    out.Candidates = QList<int>(shortest_.begin(), shortest_.end());
    out.Minimal = minimal_;
    out.Count = int(out.Candidates.size());
    for (int i = 1; i < out.Candidates.size(); ++i)
      if (out.Candidates[i] == out.Candidates[i - 1]) out.Count = 1;
    return true;
  }
  bool cut() const { return cut_; }

 private:
  void walk(int at, int first, int depth) {
    for (int i = 0; i < degree_[size_t(at)]; ++i) {
      if (cut_) return;
      const int next = nb_[size_t(at)][size_t(i)];
      if (onPath_ & (1u << next)) continue;
      const int hop = first == 0 ? next : first;
      if (next == target_) {
        // The first hops of the shortest paths found so far, in walk order.
        if (paths_ == 0 || depth < minimal_) {
          minimal_ = depth;
          shortest_.clear();
        }
        if (depth == minimal_) shortest_.push_back(hop);
        if (++paths_ >= 255) cut_ = true;
        continue;
      }
      onPath_ |= 1u << next;
      walk(next, hop, depth + 1);
      onPath_ &= ~(1u << next);
    }
  }

  std::array<std::array<int, MaxStations>, MaxStations + 1> nb_{};
  std::array<int, MaxStations + 1> degree_{};
  int target_ = 0, paths_ = 0, minimal_ = 0;
  quint32 onPath_ = 0;
  bool cut_ = false;
  std::vector<int> shortest_;
};

}  // namespace

// 3000 random nets: four seeds of 750 nets, each seed checked in three parts
// of 250 nets, so that each part is a test of a few seconds on a loaded
// machine. A part generates its seed's nets from the first and checks its
// own 250.
constexpr int FretNetsPerSeed = 750, FretPartsPerSeed = 3,
              FretNetsPerPart = FretNetsPerSeed / FretPartsPerSeed;

class FretFirstHopParts : public ::testing::TestWithParam<int> {};

TEST_P(FretFirstHopParts, DistanceSearchAgreesWithTheWalkOfEveryPath) {
  const int seed = GetParam() / FretPartsPerSeed, first = GetParam() % FretPartsPerSeed * FretNetsPerPart;
  std::mt19937 rng(20261213 + quint32(seed));
  int compared = 0, cut = 0, ambiguous = 0, repeated = 0;
  for (int net = 0; net < first + FretNetsPerPart; ++net) {
    const int n = 2 + int(rng() % 11);  // 2..12 stations
    const int density = 10 + int(rng() % 70);
    network::TLinkMatrix m;
    for (int a = 1; a <= n; ++a)
      for (int b = a + 1; b <= n; ++b) {
        if (int(rng() % 100) >= density) continue;
        // Radio, port links either way, and now and then one direction only.
        const int kind = int(rng() % 10);
        m(a, b) = kind == 0 ? quint8(0x32) : 1;
        if (kind != 1) m(b, a) = kind == 2 ? quint8(0x12) : 1;
      }
    if (rng() % 4 == 0) m(1, 1) = 1;  // a self link is never usable
    if (net < first) continue;
    TFirstHopSearch search(m, n);
    Exhaustive walk(m, n);
    for (int from = 1; from <= n; ++from)
      for (int to = 1; to <= n; ++to) {
        if (from == to) continue;
        TFirstHops expected, got;
        const bool reachable = walk.run(from, to, expected);
        const bool found = search.Search(from, to, got);
        if (walk.cut()) {
          ++cut;
          // Past the cut the walk proves only that a path exists.
          EXPECT_TRUE(found);
          continue;
        }
        ++compared;
        ASSERT_EQ(found, reachable) << net << ' ' << from << "->" << to;
        if (!found) continue;
        ASSERT_EQ(got.Candidates, expected.Candidates) << net << ' ' << from << "->" << to;
        ASSERT_EQ(got.Count, expected.Count);
        ASSERT_EQ(got.Minimal, expected.Minimal);
        // The one-pair form is the same routine.
        TFirstHops single;
        ASSERT_TRUE(SearchFirstHops(from, to, m, n, single));
        ASSERT_EQ(single.Candidates, got.Candidates);
        ambiguous += got.Count > 1;
        repeated += got.Candidates.size() > 1 && got.Count == 1;
      }
  }
  // The nets exercise every rule, and the walk finishes on most pairs.
  EXPECT_GT(compared, 20000 / FretPartsPerSeed);
  EXPECT_GT(ambiguous, 2000 / FretPartsPerSeed);
  EXPECT_GT(repeated, 500 / FretPartsPerSeed);
  EXPECT_GT(cut, 0);
}

INSTANTIATE_TEST_SUITE_P(RandomNets, FretFirstHopParts, ::testing::Range(0, 4 * FretPartsPerSeed));

TEST(FretFirstHop, MeshesAndGridsAreSearchedWithoutWalkingEveryPath) {
  // A 15 x 17 grid: first hops toward a far corner, where the number of
  // shortest paths is huge; the repeats stop at 255 entries and every
  // candidate neighbour still appears.
  const int w = 15, h = 17, n = w * h;
  network::TLinkMatrix m;
  auto at = [&](int x, int y) { return y * w + x + 1; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (x + 1 < w) m(at(x, y), at(x + 1, y)) = m(at(x + 1, y), at(x, y)) = 1;
      if (y + 1 < h) m(at(x, y), at(x, y + 1)) = m(at(x, y + 1), at(x, y)) = 1;
    }
  TFirstHopSearch search(m, n);
  TFirstHops hops;
  ASSERT_TRUE(search.Search(at(0, 0), at(w - 1, h - 1), hops));
  EXPECT_EQ(hops.Minimal, w + h - 3);
  EXPECT_EQ(hops.Count, 1);  // many shortest paths through the first neighbour
  EXPECT_EQ(hops.Candidates.first(), at(1, 0));
  EXPECT_EQ(hops.Candidates.size(), 256);
  EXPECT_TRUE(hops.Candidates.contains(at(0, 1)));
  // Along the edge there is one shortest path: one candidate.
  ASSERT_TRUE(search.Search(at(0, 0), at(5, 0), hops));
  EXPECT_EQ(hops.Candidates, (QList<int>{at(1, 0)}));
  EXPECT_EQ(hops.Count, 1);
  // A diagonal neighbour has two shortest paths through two neighbours.
  ASSERT_TRUE(search.Search(at(3, 3), at(4, 4), hops));
  EXPECT_EQ(hops.Candidates, (QList<int>{at(4, 3), at(3, 4)}));
  EXPECT_EQ(hops.Count, 2);

  // Every pair of the grid is searched, none reported without a path.
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b)
      if (a != b) {
        ASSERT_TRUE(search.Search(a, b, hops)) << a << "->" << b;
      }
}

TEST(FretFirstHop, RouteStopsBetweenTargetsWhenAsked) {
  Net chain({1, 2, 3, 4, 5}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}});
  int asked = 0;
  const int r = chain.g.RetrGenRoute(
      1, [&](int kind, int) { asked += kind == 1; }, chain.text, chain.bytes, [&] { return asked >= 2; });
  EXPECT_EQ(r, -1);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(chain.text.isEmpty());
  // Not stopped: the table of the chain's end.
  EXPECT_EQ(chain.g.RetrGenRoute(1, {}, chain.text, chain.bytes, [] { return false; }), 0);
  EXPECT_EQ(chain.text, u"Re,1,Ve,2");
}
