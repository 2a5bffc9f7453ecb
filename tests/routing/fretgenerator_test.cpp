#include "routing/fretgenerator.h"

#include <gtest/gtest.h>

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

QByteArray H(const char *hex) { return QByteArray::fromHex(hex); }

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
