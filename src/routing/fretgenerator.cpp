/*
 * Works out the relay table of one source station at a time from the links and address entries
 * loaded into the generator. RetrGenInit clears the links, entry counts and flags, so it has to
 * come before they are loaded. A route asks the first-hop search for the way to the other
 * stations, keeps it in Via and PortVia, turns it into a map from IA to relay IA, and composes
 * text and bytes from that map. The A flags carry over from one source to the next, so the order
 * of routing can change the tables.
 */
#include "routing/fretgenerator.h"

#include <QSet>
#include <vector>

#include "core/networkview.h"
#include "network/linkmatrix.h"

namespace routing {

namespace {

constexpr quint16 Unreached = 0xFFFF;
// Two capped counts add up to at most 2^31, which still fits quint32, so the sum is formed first
// and capped afterwards.
constexpr quint32 PathCap = 1u << 30;
constexpr int MaxCandidates = 255;

}  // namespace

// The matrix is read only here; Search works on the neighbour lists, so a later change of the
// matrix needs a new object. Index 0 stays unused, as stations count from 1.
TFirstHopSearch::TFirstHopSearch(const network::TLinkMatrix &m, int n)
    : n_(qBound(0, n, MaxFretStations)), neighbours_(size_t(n_) + 1), targets_(size_t(n_) + 1) {
  for (int a = 1; a <= n_; ++a)
    for (int b = 1; b <= n_; ++b)
      if (a != b && m(a, b) != 0 && m(b, a) != 0) neighbours_[size_t(a)].push_back(b);
}

// Searches outward from To instead of from each source: the links are two-way, so the distances
// hold in both directions and one search serves every source.
const TFirstHopSearch::Target &TFirstHopSearch::target(int to) {
  std::unique_ptr<Target> &slot = targets_[size_t(to)];
  if (slot) return *slot;
  slot = std::make_unique<Target>();
  Target &t = *slot;
  t.Dist.assign(size_t(n_) + 1, Unreached);
  t.Paths.assign(size_t(n_) + 1, 0);
  std::vector<int> queue{to};
  queue.reserve(size_t(n_));
  t.Dist[size_t(to)] = 0;
  t.Paths[size_t(to)] = 1;
  for (size_t i = 0; i < queue.size(); ++i) {
    const int a = queue[i];
    for (int b : neighbours_[size_t(a)]) {
      if (t.Dist[size_t(b)] == Unreached) {
        t.Dist[size_t(b)] = quint16(t.Dist[size_t(a)] + 1);
        queue.push_back(b);
      }
      // Also runs for a station just given its distance. The count of a is final by now, because
      // all its predecessors are one step nearer to To and left the queue earlier.
      if (t.Dist[size_t(b)] == t.Dist[size_t(a)] + 1)
        t.Paths[size_t(b)] = qMin(PathCap, t.Paths[size_t(b)] + t.Paths[size_t(a)]);
    }
  }
  return t;
}

// Every shortest path from From to To is simple, and those through a
// neighbour x are exactly the shortest paths from x to To (none of them can
// pass From), so the walk of all simple paths would record x once per such
// path, right after the other candidates below x.
bool TFirstHopSearch::Search(int from, int to, TFirstHops &out) {
  out = {};
  if (from < 1 || from > n_ || to < 1 || to > n_ || from == to) return false;
  const Target &t = target(to);
  const quint16 d = t.Dist[size_t(from)];
  if (d == Unreached) return false;
  bool repeated = false;
  for (int x : neighbours_[size_t(from)]) {
    if (t.Dist[size_t(x)] + 1 != d) continue;
    const quint32 paths = t.Paths[size_t(x)];
    repeated = repeated || paths > 1;
    // Room never drops below 1, so a neighbour met after the list is full is still recorded once.
    const qsizetype room = qMax<qsizetype>(1, MaxCandidates - out.Candidates.size());
    for (qsizetype i = 0; i < qMin<qsizetype>(qsizetype(paths), room); ++i) out.Candidates.append(x);
  }
  out.Minimal = d - 1;
  // One neighbour with several paths settles the count for the whole list: neighbours 3 (one path)
  // and 5 (two paths) give 3, 5, 5 with Count 1, and the route takes 3. With one path each the
  // list is 3, 5 with Count 2, which is ambiguous.
  out.Count = repeated ? 1 : int(out.Candidates.size());
  return true;
}

bool SearchFirstHops(int from, int to, const network::TLinkMatrix &m, int n, TFirstHops &out) {
  TFirstHopSearch search(m, n);
  return search.Search(from, to, out);
}

bool FindRoutePath(int from, int to, const network::TLinkMatrix &m, TFirstHops &out) {
  return SearchFirstHops(from, to, m, core::CurrentNetworkView().DbStationCount(), out);
}

void TFretGenerator::RetrGenInit(int n) {
  search_.reset();
  N = qBound(0, n, MaxFretStations);
  M.Clear();
  A.fill(true);
  Count.fill(0);
}

void TFretGenerator::RetrGenAddLink(int a, int b, quint8 value) {
  if (a < 1 || a > MaxFretStations || b < 1 || b > MaxFretStations) return;
  M(a, b) = value;
  search_.reset();
}

// Entries are stored from index 1, and the shorter of the two lists sets their number. A station
// left with none is skipped as a target, and its Kind stays as it was.
void TFretGenerator::RetrGenAddStation(int s, const QList<quint8> &ias, const QList<quint8> &ports,
                                       int kind) {
  if (s < 1 || s > MaxFretStations) return;
  const int c = int(qMin<qsizetype>(qMin(ias.size(), ports.size()), MaxStationEntries));
  Count[size_t(s)] = c;
  for (int k = 1; k <= c; ++k) {
    Ia[size_t(s)][size_t(k)] = ias[k - 1];
    Port[size_t(s)][size_t(k)] = ports[k - 1];
  }
  if (c > 0) Kind[size_t(s)] = kind;
}

void TFretGenerator::RetrGenPrepare() {
  search_.reset();
  Flat.clear();
  First.fill(0);
  for (int s = 1; s <= N; ++s)
    for (int k = 1; k <= Count[size_t(s)] && Flat.size() < 3000; ++k) {
      Flat.append(Ia[size_t(s)][size_t(k)]);
      // The size after the append is the 1-based place of the station's first entry: with two
      // entries at station 1, station 2 starts at 3. 0 means no entries.
      if (k == 1) First[size_t(s)] = int(Flat.size());
    }
}

int TFretGenerator::RetrGenRoute(int k, const Callback &callback, QString &text, QByteArray &bytes,
                                 const std::function<bool()> &stop) {
  text.clear();
  bytes.clear();
  if (!search_) search_ = std::make_unique<TFirstHopSearch>(M, N);
  int w = 0;
  for (int j = 1; j <= N; ++j) {
    if (j == k || Count[size_t(j)] == 0) continue;
    if (stop && stop()) return -1;
    if (callback) callback(1, j);
    TFirstHops hops;
    if (!search_->Search(k, j, hops)) {
      hops.Count = 0;
      if (callback) callback(2, j);
    }
    // Via is already overwritten for the targets before j, so it describes no complete route after
    // this return.
    if (hops.Count > 1) return j;
    const int p = hops.Count > 0 ? hops.Candidates[0] : 0;
    if (p == 0 || p > N) hops.Count = 0;
    if (hops.Count > 0) {
      // Over a port link the target counts as reached through k itself, and PortVia keeps the
      // neighbour so that the port can be looked up later. w ends up as the last such neighbour.
      if (network::IsCableEntry(M(k, p))) {
        PortVia[size_t(j)] = p;
        Via[size_t(j)] = k;
        w = p;
        A[size_t(p)] = false;
      } else {
        Via[size_t(j)] = p;
      }
    } else {
      Via[size_t(j)] = 0;
    }
  }
  Via[size_t(k)] = 0;
  ComposeRelayTable(k, BuildRelayIaMap(k), Kind[size_t(k)] != 1, w, text, bytes);
  // Without a closing Ve in k's table, w gets back its right to a Ve naming its own first address.
  // This needs the finished text, since the Kind step in the composing can replace the Ve.
  if (w > 0 && !text.contains(QStringLiteral("Ve"))) A[size_t(w)] = true;
  return 0;
}

bool TFretGenerator::FirstHops(int from, int to, TFirstHops &out) {
  if (!search_) search_ = std::make_unique<TFirstHopSearch>(M, N);
  return search_->Search(from, to, out);
}

std::array<quint8, 256> TFretGenerator::BuildRelayIaMap(int k) const {
  std::array<quint8, 256> map{};
  for (int i = 1; i <= N; ++i) {
    const int via = Via[size_t(i)];
    if (i == k || via == 0) continue;
    // Stays 0 when the link has no port number or no entry of k uses that port; the target's IAs
    // then get no relay.
    quint8 portIa = 0;
    if (via == k && PortVia[size_t(i)] != 0) {
      const int x = M(k, PortVia[size_t(i)]) >> 4;
      if (x >= 1 && x <= 15)
        for (int e = 1; e <= Count[size_t(k)]; ++e)
          if (Port[size_t(k)][size_t(e)] == x) {
            portIa = Ia[size_t(k)][size_t(e)];
            break;
          }
    }
    for (int m = 1; m <= Count[size_t(i)]; ++m) {
      const quint8 ia = Ia[size_t(i)][size_t(m)];
      if (via == k)
        map[ia] = portIa;
      else if (via == i)
        map[ia] = ia;
      else  // no entry when the first hop has no address in the network
        map[ia] = Count[size_t(via)] > 0 ? Ia[size_t(via)][1] : 0;
    }
  }
  return map;
}

namespace {

struct Item {
  bool token;
  quint8 value;
  bool operator==(const Item &) const = default;
};
constexpr quint8 Re = 0x81, Ce = 0x82, Pe = 0x83, Ve = 0x84, De = 0x86;
Item tok(quint8 code) { return {true, code}; }
Item ia(quint8 v) { return {false, v}; }

}  // namespace

void TFretGenerator::ComposeRelayTable(int k, const std::array<quint8, 256> &map, bool kind2, int w,
                                       QString &text, QByteArray &bytes) {
  const quint8 own = Ia[size_t(k)][1];
  QList<Item> s{tok(Re), ia(own)};
  // refs counts all IAs that map to a relay, itself included; load leaves out the relay's own
  // entry.
  std::array<int, 256> load{}, refs{};
  for (int y = 1; y <= 255; ++y) {
    if (map[y] == 0) continue;
    ++refs[map[y]];
    if (map[y] != y) ++load[map[y]];
  }
  // Leaves are direct IAs that relay for nobody. They are what a table closing with Ve must still
  // list one by one.
  int leaves = 0;
  for (int x = 1; x <= 255; ++x)
    if (map[x] == x && refs[x] == 1) ++leaves;
  int best = 0, maxLoad = 0;
  // On equal loads the relay met first, by ascending target IA, stays the best.
  for (int i = 1; i <= 255; ++i)
    if (map[i] != 0 && load[map[i]] > maxLoad) {
      maxLoad = load[map[i]];
      best = map[i];
    }
  std::array<bool, 256> done{};
  for (int x = 0; x <= 255; ++x) done[x] = map[x] == 0;

  // Appends Ce v and every IA relayed through v from i on.
  auto group = [&](int i) {
    const quint8 v = map[i];
    s << tok(Ce) << ia(v);
    for (int i2 = i; i2 <= 255; ++i2)
      if (map[i2] == v && map[i2] != i2 && !done[i2]) {
        s << ia(quint8(i2));
        done[i2] = true;
      }
  };
  // Ve pays when it replaces more entries than the leaves it forces into the list. With 5 and 7
  // direct and 12 and 13 through 7, the load 2 exceeds the single leaf 5, giving Re,1,Pe,5,Ve,7
  // for own address 1. A cleared A flag rules this out only when the best relay is k's own
  // address.
  if (maxLoad > leaves && (A[size_t(k)] || best != own)) {
    for (int i = 1; i <= 255; ++i) {
      if (map[i] == i && !done[i]) {
        s << tok(Pe) << ia(quint8(i));
        done[i] = true;
      } else if (map[i] != 0 && map[i] != i && map[i] != best && !done[i]) {
        group(i);
      }
    }
    s << tok(Ve) << ia(quint8(best));
    if (w > 0 && best != own) A[size_t(w)] = true;
  } else {
    // Direct IAs are not listed here, as the closing De covers them.
    for (int i = 1; i <= 255; ++i)
      if (map[i] != 0 && map[i] != i && !done[i]) group(i);
    s << tok(De);
  }
  // Direct entries that name a relay go.
  for (int p = 0; p + 1 < s.size(); ++p) {
    if (!(s[p] == tok(Ce) || s[p] == tok(Ve)) || s[p + 1].token) continue;
    const quint8 v = s[p + 1].value;
    for (int q = 0; q + 1 < s.size();) {
      if (s[q] == tok(Pe) && s[q + 1] == ia(v)) {
        s.remove(q, 2);
        // Removing a pair in front of p shifts the list by two, so p moves back to stay on the
        // same relay.
        if (q < p) p -= 2;
      } else {
        ++q;
      }
    }
  }
  bool isolated = true;
  for (int t = 1; t <= N && isolated; ++t)
    if (t != k && twoWay(k, t)) isolated = false;
  if (isolated) s = {tok(Re), ia(own), tok(De)};
  // Direct entries merged after the own address.
  QList<quint8> direct;
  for (int p = 2; p + 1 < s.size(); ++p)
    if (s[p] == tok(Pe) && !s[p + 1].token) direct << s[p + 1].value;
  // Pe 5 Pe 9 becomes Pe 5 9, placed ahead of the relay groups.
  if (direct.size() >= 2) {
    for (int p = 2; p + 1 < s.size();) {
      if (s[p] == tok(Pe) && !s[p + 1].token)
        s.remove(p, 2);
      else
        ++p;
    }
    QList<Item> merged{tok(Pe)};
    for (quint8 v : std::as_const(direct)) merged << ia(v);
    s = s.mid(0, 2) + merged + s.mid(2);
  }
  // These tables name each reachable IA instead of closing with Ve or De: Re,1,Pe,5,Ve,7 from the
  // example above becomes Re,1,Pe,5,Ce,7,12,13.
  if (kind2) {
    auto present = [&](int x, int end) {
      for (int p = 2; p < end; ++p)
        if (!s[p].token && s[p].value == x) return true;
      return false;
    };
    const int n = int(s.size());
    // The search for IAs already named stops before the relay at the end, which is written again
    // after Ce or Pe.
    if (n >= 4 && s[n - 2] == tok(Ve) && !s[n - 1].token) {
      const quint8 v = s[n - 1].value;
      QList<quint8> list;
      for (int x = 1; x <= 255; ++x)
        if (map[x] != 0 && x != v && !present(x, n - 1)) list << quint8(x);
      s.remove(n - 2, 2);
      if (!list.isEmpty()) {
        s << tok(Ce) << ia(v);
        for (quint8 x : std::as_const(list)) s << ia(x);
      } else {
        s << tok(Pe) << ia(v);
      }
    } else if (n >= 1 && s[n - 1] == tok(De)) {
      QList<quint8> list;
      for (int x = 1; x <= 255; ++x)
        if (map[x] != 0 && !present(x, n)) list << quint8(x);
      s.removeLast();
      if (!list.isEmpty()) {
        s << tok(Pe);
        for (quint8 x : std::as_const(list)) s << ia(x);
      }
    }
  }
  text = QStringLiteral("Re");
  bytes.clear();
  for (int p = 1; p < s.size(); ++p) {
    const Item &it = s[p];
    if (it.token) {
      // Re and the own address appear in the text only. FF marks a code, so Re,1,Pe,5,Ve,7 gives
      // FF 83 05 FF 84 07 FF 80.
      if (p > 1) bytes.append(char(0xFF)).append(char(it.value));
      if (it.value == Ce) text += QStringLiteral(",Ce");
      if (it.value == Pe) text += QStringLiteral(",Pe");
      if (it.value == Ve) text += QStringLiteral(",Ve");
      if (it.value == De) text += QStringLiteral(",De");
    } else {
      if (p > 1) bytes.append(char(it.value));
      text += u',' + QString::number(it.value);
    }
  }
  bytes.append(char(0xFF)).append(char(0x80));
}

}  // namespace routing
