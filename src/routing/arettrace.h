#pragma once
// The route trace of the ARET text file: its trace line says what was
// downloaded (one station's neighbours, the route between two stations,
// the routes from one to all, or the whole network) and so which lines
// the map draws, each with its hint.

#include <QString>
#include <QStringList>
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
// currentStation is the main window's current station position.
TTraceMode PlanAretTrace(QStringList lines, int currentStation, TTracePlan &plan);

}  // namespace routing
