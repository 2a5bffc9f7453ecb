#pragma once
// The route trace of the ARET text file: its trace line says what was
// downloaded (one station's neighbours, the route between two stations,
// the routes from one to all, or the whole network) and so which lines
// the map draws, each with its hint.

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

namespace routing {

enum class TTraceMode { WholeNetwork, Neighbours, BetweenTwo, OneToAll };
struct TTraceHead {
  TTraceMode Mode = TTraceMode::WholeNetwork;
  int Source = 0, Target = 0;  // 0..255
};
// Reads and removes the first line of `lines`.
TTraceHead TakeTraceLine(QStringList &lines);

// Index of the block header of station ia (its own number, or its own
// entry in the block), -1 when none.
int FindStationBlock(const QStringList &lines, int ia);

struct TPathLeg {
  int Position = 0;         // station position
  int Stat = 255, Lev = 0;  // of the leg ending here (not for the first)
};
// The route from a to b along the vias toward b; the path so far when the
// walk fails or loops.
std::vector<TPathLeg> WalkRoute(const QStringList &lines, int a, int b);

// One map line; a line drawn again in the other direction is merged into
// it.
struct TTraceLine {
  int From = 0, To = 0;
  bool GreySrc = false, GreyDest = false;
  bool ArrowSrc = false, ArrowDest = true;
  int ThickSrc = 1, ThickDest = 1;
  QString Hint;
  bool Hidden = false;
  bool Merged = false;
};
class TTracePlan {
 public:
  void DrawRouteLink(int from, int to, bool greySrc, const QString &hint, bool arrowDest, bool arrowSrc,
                     int thickDest, int thickSrc, bool greyDest);
  std::vector<TTraceLine> Visible() const;
  const std::vector<TTraceLine> &All() const { return lines_; }

 private:
  std::vector<TTraceLine> lines_;
};

// Red or grey by the state, for radio and cable legs.
bool RadioLegGrey(int stat);
bool CableLegGrey(int stat);

// The lines of the trace in the text file's lines; WholeNetwork for a
// file that asks for every link (the link matrix draws those).
TTraceMode PlanAretTrace(QStringList lines, TTracePlan &plan);

}  // namespace routing

namespace routing {

// True when ia is one of the IAs of the station at database position
// `position` in the active network.
bool StationHasIa(int position, int ia);

// The hints of the whole-network view, from the ARET text file's lines
// (read once; a station's blocks are those whose header names one of its
// IAs).
class TAretHints {
 public:
  explicit TAretHints(const QStringList &lines);
  ~TAretHints();
  // The first direct entry (destination equal to its via) of a's blocks for
  // one of b's IAs: its state and level; False when none.
  bool FindDirectEntry(int a, int b, int &stat, int &lev) const;
  // The first entry of the blocks of a's first IA whose via is b's first
  // IA: its level; False when none.
  bool FindViaEntry(int a, int b, int &lev) const;
  // "A1: Stat=3 Lev=-70dBm" over "B2: -------------": what each side
  // reports of the other.
  QString PairHint(int a, int b) const;
  // The hint of each drawn line (From, To) of the whole-network view: the
  // pair hints, and the confirmed cable links of CableLinks.
  QHash<QPair<int, int>, QString> LineHints(const std::vector<QPair<int, int>> &drawn, int dbCount) const;

 private:
  struct Block;
  struct Station;
  Station &station(int position) const;

  std::vector<Block> blocks_;
  std::unordered_map<int, std::vector<int>> blocksOf_;  // header number: its blocks in file order
  mutable std::unordered_map<int, std::unique_ptr<Station>> stations_;
  mutable std::unordered_map<int, QHash<int, int>> viaLevels_;  // header number: via -> first level
  mutable QString lev_;
};

// One line of the map's ARET view with its hint.
struct TAretViewLine {
  int From = 0, To = 0;
  bool GreySrc = false, GreyDest = false, ArrowSrc = false, ArrowDest = false;
  int ThickSrc = 1, ThickDest = 1;
  QString Hint;
};
// What the map's ARET mode draws for the ARET text file's lines, after
// LoadAretLinks of the same file: the trace the file asks for, or every
// link with the whole-network hints. Those hints are kept for the text and
// network they were built from, so redrawing the same file builds none.
std::vector<TAretViewLine> AretViewLines(const QStringList &lines);

}  // namespace routing
