#pragma once
// The fixed relay table (FRET) generator: from the network's link matrix
// and the stations' address entries it decides, for one source station at
// a time, through which neighbour every other station is first reached,
// and composes the source's relay table as comma text ("Re,1,Pe,5,Ve,7")
// and relay bytes (ending FF 80).
//
// Stations are 1..N in network database order. A matrix element [a][b]
// nonzero is a link from a to b; with its two low bits 2 it is a port link
// through a's port (upper four bits). Only links present in both
// directions are used.

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "network/linkmatrix.h"

namespace routing {

constexpr int MaxFretStations = 255;
constexpr int MaxStationEntries = 15;

// What a first-hop search found: the candidates' first hops (station
// numbers), the fewest intermediate stations, and how many candidates
// count (1 when they agree).
struct TFirstHops {
  QList<int> Candidates;
  int Minimal = 0;
  int Count = 0;
};

// The first-hop search over the two-way links of the matrix's first N
// stations. The neighbour lists are built once; for each target the
// breadth-first distances and the number of shortest paths from every
// station are computed on first use and kept, so a whole build costs one
// search per target.
//
// The candidates are the neighbours of From that lie on a shortest path,
// ascending, each repeated once per shortest path through it (the order in
// which a depth-first walk of every simple path meets them); the list is
// kept to 255 entries, every such neighbour at least once. Two equal
// neighbours in a row make the count 1, the first candidate standing.
class TFirstHopSearch {
 public:
  TFirstHopSearch(const network::TLinkMatrix &m, int n);
  bool Search(int from, int to, TFirstHops &out);
  int Stations() const { return n_; }

 private:
  struct Target {
    std::vector<quint16> Dist;   // Unreached for none
    std::vector<quint32> Paths;  // saturating
  };
  const Target &target(int to);

  int n_;
  std::vector<std::vector<int>> neighbours_;  // two-way links, ascending
  std::vector<std::unique_ptr<Target>> targets_;
};

// The first-hop search from From to To over the matrix's first N stations
// (one pair; callers with many pairs keep a TFirstHopSearch).
bool SearchFirstHops(int from, int to, const network::TLinkMatrix &m, int n, TFirstHops &out);
// The same with N the network's station count.
bool FindRoutePath(int from, int to, const network::TLinkMatrix &m, TFirstHops &out);

class TFretGenerator {
 public:
  // kind 1 before target j is searched (progress), kind 2 when no path to j exists.
  using Callback = std::function<void(int kind, int j)>;

  void RetrGenInit(int n);
  void RetrGenAddLink(int a, int b, quint8 value);
  void RetrGenAddStation(int s, const QList<quint8> &ias, const QList<quint8> &ports, int kind);
  void RetrGenPrepare();
  // 0 with k's table in Text and Bytes; else the first target whose first
  // hop is ambiguous (k gets no table). -1, without a table, when Stop
  // says so before a target is searched.
  int RetrGenRoute(int k, const Callback &callback, QString &text, QByteArray &bytes,
                   const std::function<bool()> &stop = {});
  // The first hops from one station to another over the model, from the
  // searches the routes already made.
  bool FirstHops(int from, int to, TFirstHops &out);

  // The address relay map of k: map[x] = x direct, another IA the relay, 0 none.
  std::array<quint8, 256> BuildRelayIaMap(int k) const;
  void ComposeRelayTable(int k, const std::array<quint8, 256> &map, bool kind2, int w, QString &text,
                         QByteArray &bytes);

  // State open to the tests.
  int N = 0;
  network::TLinkMatrix M;
  std::array<int, MaxFretStations + 1> Count{};
  std::array<std::array<quint8, MaxStationEntries + 1>, MaxFretStations + 1> Ia{}, Port{};
  std::array<int, MaxFretStations + 1> Kind{};
  std::array<bool, MaxFretStations + 1> A{};
  std::array<int, MaxFretStations + 1> Via{}, PortVia{};
  QList<quint8> Flat;
  std::array<int, MaxFretStations + 1> First{};

 private:
  bool twoWay(int a, int b) const { return M(a, b) != 0 && M(b, a) != 0; }
  // Built from M at the first route after the links changed.
  std::unique_ptr<TFirstHopSearch> search_;
};

}  // namespace routing
