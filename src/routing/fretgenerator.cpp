#include "routing/fretgenerator.h"

#include <QSet>
#include <vector>

#include "core/networkview.h"
#include "network/linkmatrix.h"

namespace routing {

namespace {

constexpr int MaxPaths = 255;

struct Search {
  const network::TLinkMatrix &m;
  int n;
  int target;
  std::vector<std::vector<int>> neighbours;  // two-way links, ascending
  std::vector<bool> onPath;
  QList<QPair<int, int>> found;  // first hop, intermediates
  bool cut = false;

  void walk(int at, int firstHop, int depth) {
    for (int next : neighbours[size_t(at)]) {
      if (cut) return;
      if (onPath[size_t(next)]) continue;
      if (next == target) {
        found.append({firstHop == 0 ? next : firstHop, depth});
        if (found.size() >= MaxPaths) cut = true;
        continue;
      }
      onPath[size_t(next)] = true;
      walk(next, firstHop == 0 ? next : firstHop, depth + 1);
      onPath[size_t(next)] = false;
    }
  }
};

bool linked(const network::TLinkMatrix &m, int a, int b) { return m(a, b) != 0 && m(b, a) != 0; }

// Sequences x1..xL of stations, each consecutive pair of k, x1..xL, j
// linked both ways, in counting order.
void bounded(const network::TLinkMatrix &m, int n, int k, int j, int len, QList<int> &firsts) {
  std::vector<int> x(size_t(len) + 1, 0);
  std::function<void(int, int)> step = [&](int level, int prev) {
    for (int s = 1; s <= n; ++s) {
      if (!linked(m, prev, s)) continue;
      x[size_t(level)] = s;
      if (level == len) {
        if (linked(m, s, j)) firsts.append(x[1]);
      } else {
        step(level + 1, s);
      }
    }
  };
  step(1, k);
}

}  // namespace

bool SearchFirstHops(int from, int to, const network::TLinkMatrix &m, int n, TFirstHops &out) {
  out = {};
  n = qBound(0, n, MaxFretStations);
  if (from < 1 || from > n || to < 1 || to > n || from == to) return false;
  if (linked(m, from, to)) {
    out.Candidates = {to};
    out.Count = 1;
    return true;
  }
  Search s{m, n, to, {}, {}, {}, false};
  s.neighbours.resize(size_t(n) + 1);
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b)
      if (a != b && linked(m, a, b)) s.neighbours[size_t(a)].push_back(b);
  // Unreachable targets fail at once instead of walking every path.
  std::vector<bool> seen(size_t(n) + 1, false);
  std::vector<int> queue{from};
  seen[size_t(from)] = true;
  for (size_t i = 0; i < queue.size(); ++i)
    for (int b : s.neighbours[size_t(queue[i])])
      if (!seen[size_t(b)]) seen[size_t(b)] = true, queue.push_back(b);
  if (!seen[size_t(to)]) return false;

  s.onPath.assign(size_t(n) + 1, false);
  s.onPath[size_t(from)] = true;
  s.walk(from, 0, 0);
  if (!s.cut) {
    if (s.found.isEmpty()) return false;
    int minimal = s.found[0].second;
    for (const auto &p : s.found) minimal = qMin(minimal, p.second);
    for (const auto &p : s.found)
      if (p.second == minimal) out.Candidates.append(p.first);
    out.Minimal = minimal;
    out.Count = int(out.Candidates.size());
    for (int i = 1; i < out.Candidates.size(); ++i)
      if (out.Candidates[i] == out.Candidates[i - 1]) {
        out.Count = 1;
        break;
      }
  } else {
    bool any = false;
    for (int len = 2; len <= 4 && !any; ++len) {
      QList<int> firsts;
      bounded(m, n, from, to, len, firsts);
      if (!firsts.isEmpty()) {
        out.Candidates = firsts;
        out.Count = int(firsts.size());
        out.Minimal = len;
        any = true;
      }
    }
    if (!any) return false;
  }
  if (out.Count > 1) {
    bool same = true;
    for (int c : std::as_const(out.Candidates)) same = same && c == out.Candidates[0];
    if (same) out.Count = 1;
  }
  return true;
}

bool FindRoutePath(int from, int to, const network::TLinkMatrix &m, TFirstHops &out) {
  return SearchFirstHops(from, to, m, core::CurrentNetworkView().DbStationCount(), out);
}

void TFretGenerator::RetrGenInit(int n) {
  N = qBound(0, n, MaxFretStations);
  M.Clear();
  A.fill(true);
  Count.fill(0);
}

void TFretGenerator::RetrGenAddLink(int a, int b, quint8 value) {
  if (a >= 1 && a <= MaxFretStations && b >= 1 && b <= MaxFretStations) M(a, b) = value;
}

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
  Flat.clear();
  First.fill(0);
  for (int s = 1; s <= N; ++s)
    for (int k = 1; k <= Count[size_t(s)] && Flat.size() < 3000; ++k) {
      Flat.append(Ia[size_t(s)][size_t(k)]);
      if (k == 1) First[size_t(s)] = int(Flat.size());
    }
}

int TFretGenerator::RetrGenRoute(int k, const Callback &callback, QString &text, QByteArray &bytes) {
  text.clear();
  bytes.clear();
  int w = 0;
  for (int j = 1; j <= N; ++j) {
    if (j == k || Count[size_t(j)] == 0) continue;
    if (callback) callback(1, j);
    TFirstHops hops;
    if (!SearchFirstHops(k, j, M, N, hops)) {
      hops.Count = 0;
      if (callback) callback(2, j);
    }
    if (hops.Count > 1) return j;
    const int p = hops.Count > 0 ? hops.Candidates[0] : 0;
    if (p == 0 || p > N) hops.Count = 0;
    if (hops.Count > 0) {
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
  if (w > 0 && !text.contains(QStringLiteral("Ve"))) A[size_t(w)] = true;
  return 0;
}

std::array<quint8, 256> TFretGenerator::BuildRelayIaMap(int k) const {
  std::array<quint8, 256> map{};
  for (int i = 1; i <= N; ++i) {
    const int via = Via[size_t(i)];
    if (i == k || via == 0) continue;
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
  std::array<int, 256> load{}, refs{};
  for (int y = 1; y <= 255; ++y) {
    if (map[y] == 0) continue;
    ++refs[map[y]];
    if (map[y] != y) ++load[map[y]];
  }
  int leaves = 0;
  for (int x = 1; x <= 255; ++x)
    if (map[x] == x && refs[x] == 1) ++leaves;
  int best = 0, maxLoad = 0;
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
  if (kind2) {
    auto present = [&](int x, int end) {
      for (int p = 2; p < end; ++p)
        if (!s[p].token && s[p].value == x) return true;
      return false;
    };
    const int n = int(s.size());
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
