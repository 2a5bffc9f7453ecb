/*
 * Turns the lines of an ARET text file into map lines with their hints. PlanAretTrace takes the
 * first line off and either follows the station blocks, drawing legs into a TTracePlan, or answers
 * WholeNetwork, and AretViewLines then takes the lines from the link matrix and the hints from
 * TAretHints. The file names stations by IA while plans and hints use positions, with 0 for an IA
 * without a station. The trace modes refill the shared CableLinks, and unconfirmed links are
 * passed over, so confirming must come before drawing.
 */
#include "routing/arettrace.h"

#include <QSet>
#include <algorithm>
#include <optional>

#include "core/conversions.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "network/networkmodel.h"
#include "routing/aretfile.h"

namespace routing {

namespace {

// One dest:via:state:level item, so 12:7:2:65 is destination 12 over via 7 with state 2 and level
// 65. A level of 10 marks a cable leg.
struct TTraceEntry {
  int Dest = 0, Via = 0, Stat = 0, Level = 0;
};

std::vector<TTraceEntry> Entries(const QString &line) {
  std::vector<TTraceEntry> out;
  for (const QString &item : line.split(u',', Qt::SkipEmptyParts)) {
    const QStringList f = item.split(u':');
    if (f.size() < 4) continue;
    out.push_back({core::TextToInt(f[0].trimmed()), core::TextToInt(f[1].trimmed()),
                   core::TextToInt(f[2].trimmed()), core::TextToInt(f[3].trimmed())});
  }
  return out;
}

bool EndsBlock(const QString &line) { return line.startsWith(u"LOG") || line.startsWith(u"CAB"); }
int TraceBlockNumber(const QString &line) {
  return core::TextToInt(line.mid(4).section(u',', 0, 0).trimmed());
}
// The range is checked before the cast, as 65537 would otherwise wrap to IA 1.
int TracePosition(int ia) { return ia >= 1 && ia <= 0xFFFF ? core::FindStationByIa(quint16(ia)) : 0; }

// The state of the block's first entry for x; 255 when it has none.
int FindEntryInBlock(const QStringList &lines, int x, int first) {
  for (int i = first; i < lines.size() && !EndsBlock(lines[i]); ++i)
    for (const TTraceEntry &e : Entries(lines[i]))
      if (e.Dest == x) return e.Stat;
  return 255;
}

QString LegHint(int position, int stat, int lev) {
  const QString head = core::GetStationShortcut(position).trimmed() + u':';
  if (stat == 255) return head + QStringLiteral(" -------------");
  return head + QStringLiteral(" Stat=") + QString::number(stat) +
         core::TranslateText(QStringLiteral(" Lev=")) + u'-' + QString::number(lev) + QStringLiteral("dBm");
}

// Each leg's state and level sit with the station where it ends, so the line from path[i] reads
// path[i + 1], and a path of one station draws nothing.
void DrawTracedPath(const std::vector<TPathLeg> &path, TTracePlan &plan) {
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const TPathLeg &leg = path[i + 1];
    const bool cable = leg.Lev == 10;
    const bool grey = cable ? CableLegGrey(leg.Stat) : RadioLegGrey(leg.Stat);
    const int thick = cable ? 2 : 1;
    // Two IAs can belong to one station, and a leg between them has no line.
    if (path[i].Position != leg.Position)
      plan.DrawRouteLink(path[i].Position, leg.Position, grey, LegHint(path[i].Position, leg.Stat, leg.Lev),
                         true, false, thick, thick, grey);
  }
}

void DrawCableLinks(TTracePlan &plan) {
  for (const TCableLink &c : CableLinks) {
    if (!c.Confirmed) continue;
    const int from = TracePosition(c.Station), to = TracePosition(c.Dest);
    if (!from || !to) continue;
    const QString hint = core::TranslateText(QStringLiteral("Cable:")) + core::GetStationShortcut(from) +
                         QStringLiteral(": Stat=") + QString::number(c.Stat);
    plan.DrawRouteLink(from, to, CableLegGrey(c.Stat), hint, true, false, 2, 2, false);
  }
}

// The tables of the two ends need not mirror each other, so both directions are walked. IAs
// outside 1 to 255 draw nothing.
void BothWays(const QStringList &lines, int a, int b, TTracePlan &plan) {
  if (a < 1 || a > 255 || b < 1 || b > 255) return;
  DrawTracedPath(WalkRoute(lines, a, b), plan);
  DrawTracedPath(WalkRoute(lines, b, a), plan);
}

}  // namespace

// States 0 to 2 are drawn red, in the old format only 0 and 1; the 255 of a missing entry is grey
// in both.
bool RadioLegGrey(int stat) { return !(OldAretFormat ? stat < 2 : stat < 3); }
bool CableLegGrey(int stat) { return !(OldAretFormat ? stat == 0 : stat < 2); }

// The first line is removed even when it asks for no trace; without TRACE or a following AR= the
// mode stays WholeNetwork.
TTraceHead TakeTraceLine(QStringList &lines) {
  TTraceHead head;
  if (lines.isEmpty()) return head;
  const QString first = lines.takeFirst();
  const qsizetype t = first.indexOf(u"TRACE");
  if (t < 0) return head;
  // Skips the word and the character after it: "TRACE AR=5 AR=9" leaves "AR=5 AR=9", which ends as
  // Source 5 and Target 9.
  QString rest = first.mid(t + 6);
  const qsizetype ar = rest.indexOf(u"AR=");
  if (ar < 0) return head;
  rest = rest.mid(ar + 3);
  // Station numbers of the trace line are taken modulo 256, as the files
  // of earlier versions have them.
  auto number = [](const QString &text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // The remainder of a negative number is negative, hence the second step: -1 gives 255 and 300
    // gives 44. Text that is no number gives 0, which TracePosition takes as no station.
    return ok ? ((v % 256) + 256) % 256 : 0;
  };
  if (const qsizetype all = rest.indexOf(u"ALL"); all >= 0) {
    head.Mode = TTraceMode::OneToAll;
    head.Source = number(rest.left(all));
  } else if (const qsizetype second = rest.indexOf(u"AR="); second >= 0) {
    head.Mode = TTraceMode::BetweenTwo;
    head.Source = number(rest.left(second));
    head.Target = number(rest.mid(second + 3));
  } else {
    head.Mode = TTraceMode::Neighbours;
    head.Source = number(rest);
  }
  return head;
}

// The station's entry for itself has state and level 0: under "LOG 5," the entry 8:8:0:0 makes the
// block answer for IA 8 too. The first match in file order wins, whichever kind it is.
int FindStationBlock(const QStringList &lines, int ia) {
  int header = -1;
  for (int i = 0; i < lines.size(); ++i) {
    const QString &line = lines[i];
    if (line.contains(u"LOG")) {
      header = i;
      if (TraceBlockNumber(line) == ia) return i;
      continue;
    }
    if (line.startsWith(u"CAB")) {
      // Lines under a cable header must not be credited to the station block above it.
      header = -1;
      continue;
    }
    if (header < 0) continue;
    for (const TTraceEntry &e : Entries(line))
      if (e.Dest == ia && e.Stat == 0 && e.Level == 0) return header;
  }
  return -1;
}

// Each round takes the first usable entry for b in the current station's block and moves on to its
// via. With 9:7:1:60 in block 5 and 9:9:1:70 in block 7, the walk from 5 to 9 goes 5, 7, 9. cur, a
// and b are IAs, while the path holds positions.
std::vector<TPathLeg> WalkRoute(const QStringList &lines, int a, int b) {
  std::vector<TPathLeg> path;
  const int r = TracePosition(a);
  if (r == 0) return path;
  path.push_back({r, 255, 0});
  int cur = a;
  for (int round = 0; round < 5000 && path.size() < 255; ++round) {
    const int header = FindStationBlock(lines, cur);
    if (header < 0) break;
    const TTraceEntry *found = nullptr;
    // found points into entries, which therefore outlives the line loop; the loop must stop on a
    // find before the next line replaces the list.
    std::vector<TTraceEntry> entries;
    int v = 0;
    for (int i = header + 1; i < lines.size() && !EndsBlock(lines[i]) && !found; ++i) {
      entries = Entries(lines[i]);
      for (const TTraceEntry &e : entries)
        if (e.Dest == b && (v = TracePosition(e.Via)) != 0) {
          found = &e;
          break;
        }
    }
    if (!found) break;
    TPathLeg leg;
    int via = found->Via;
    // On a radio leg the level is that of the entry for b, but the state is read from the block's
    // entry for the via itself, where this leg ends.
    if (found->Level != 10) {
      leg = {v, FindEntryInBlock(lines, via, header + 1), found->Level};
    } else {
      // On a cable leg the via is the station's own port, so the next station comes from the first
      // confirmed link on that port: via 20 with a link from 20 to 31 leads to 31. Without one the
      // walk ends.
      const TCableLink *link = nullptr;
      for (const TCableLink &c : CableLinks)
        if (c.Confirmed && c.Via == via) {
          link = &c;
          break;
        }
      const int peer = link ? TracePosition(link->Dest) : 0;
      if (peer < 1 || peer > 255) break;
      via = link->Dest;
      v = peer;
      leg = {v, FindEntryInBlock(lines, via, header + 1), 10};
    }
    path.push_back(leg);
    bool looped = false;
    // The new leg is already in the path, so it is left out of the comparison; a station met twice
    // stays as the last one, and the leg that closes the loop is drawn.
    for (size_t i = 0; i + 1 < path.size(); ++i)
      if (path[i].Position == v) looped = true;
    if (looped || via == b) break;
    cur = via;
  }
  return path;
}

// Lines are kept by direction, and drawing a direction again overwrites its line. When the
// opposite direction is there, the new line takes over its arrow and hint, and the older one is
// hidden on the first merge.
void TTracePlan::DrawRouteLink(int from, int to, bool greySrc, const QString &hint, bool arrowDest,
                               bool arrowSrc, int thickDest, int thickSrc, bool greyDest) {
  if (from == to) return;
  auto find = [this](int f, int t) -> TTraceLine * {
    for (TTraceLine &l : lines_)
      if (l.From == f && l.To == t) return &l;
    return nullptr;
  };
  TTraceLine *line = find(from, to);
  if (!line) {
    lines_.push_back({});
    line = &lines_.back();
    line->From = from;
    line->To = to;
  }
  // Looked up only after push_back, which can move the lines and leave an earlier pointer
  // dangling.
  TTraceLine *reverse = find(to, from);
  line->GreySrc = greySrc;
  line->GreyDest = greyDest;
  line->ArrowDest = arrowDest;
  line->ArrowSrc = arrowSrc;
  line->ThickDest = thickDest;
  line->ThickSrc = thickSrc;
  line->Hidden = false;
  if (reverse) {
    // What the other direction reported at its source is this line's far end: if 5 to 7 was red
    // and 7 to 5 is now grey, the line from 7 gets a grey source and a red destination.
    if (reverse->GreySrc && !greySrc) line->GreyDest = true;
    if (!reverse->GreySrc && greySrc) line->GreyDest = false;
    line->ArrowSrc = reverse->ArrowDest;
    if (!reverse->Hint.isEmpty() && !reverse->Hint.contains(u'\n'))
      line->Hint = reverse->Hint + u'\n' + hint;
    else if (reverse->Hint.isEmpty())
      line->Hint = hint;
    if (!reverse->Merged) {
      reverse->Hidden = true;
      reverse->Merged = true;
    }
    line->Merged = true;
  } else {
    line->Hint = hint;
    line->Merged = false;
  }
}

std::vector<TTraceLine> TTracePlan::Visible() const {
  std::vector<TTraceLine> out;
  for (const TTraceLine &l : lines_)
    if (!l.Hidden) out.push_back(l);
  return out;
}

// lines is a copy, as the trace line is taken off it while the caller still needs the full text.
// WholeNetwork leaves plan and CableLinks as they were.
TTraceMode PlanAretTrace(QStringList lines, TTracePlan &plan) {
  const TTraceHead head = TakeTraceLine(lines);
  switch (head.Mode) {
    case TTraceMode::WholeNetwork:
      break;
    case TTraceMode::Neighbours: {
      CableLinks.clear();
      const int source = TracePosition(head.Source);
      const int header = source ? FindStationBlock(lines, head.Source) : -1;
      if (header < 0) break;
      for (int i = header + 1; i < lines.size() && !EndsBlock(lines[i]); ++i)
        for (const TTraceEntry &e : Entries(lines[i])) {
          // Via equal to destination means a direct neighbour; relayed destinations get no line,
          // nor does the source's entry for itself.
          const int p = e.Via == e.Dest ? TracePosition(e.Dest) : 0;
          if (p && p != source) {
            const bool grey = RadioLegGrey(e.Stat);
            plan.DrawRouteLink(source, p, grey, LegHint(source, e.Stat, e.Level), true, false, 1, 1, grey);
          }
          // With level 10 the via is the source's own port, so the link is only noted here and
          // drawn once ConfirmCableLinks has confirmed it.
          if (e.Level == 10) AddCableLink(head.Source, e.Via, e.Dest, e.Stat);
        }
      ConfirmCableLinks(lines);
      DrawCableLinks(plan);
      break;
    }
    case TTraceMode::BetweenTwo:
      CollectCableLinks(lines);
      ConfirmCableLinks(lines);
      BothWays(lines, head.Source, head.Target, plan);
      break;
    case TTraceMode::OneToAll: {
      CollectCableLinks(lines);
      ConfirmCableLinks(lines);
      // The routes of the run's source: the station chosen on the map
      // since then changes nothing; the source itself has no route.
      const int source = TracePosition(head.Source);
      const int db = core::CurrentNetworkView().DbStationCount();
      for (int j = 1; j <= db; ++j)
        if (j != source) BothWays(lines, head.Source, core::GetStationIa(j), plan);
      break;
    }
  }
  return head.Mode;
}

}  // namespace routing

namespace routing {

namespace {

QList<int> StationIas(int position) {
  QList<int> out;
  for (const QString &p : core::GetStationIaText(position).split(u',', Qt::SkipEmptyParts))
    if (!p.trimmed().isEmpty()) out << core::TextToInt(p.trimmed());
  return out;
}

}  // namespace

bool StationHasIa(int position, int ia) {
  if (position < 1 || position > 4096) return false;
  return StationIas(position).contains(ia);
}

struct TAretHints::Block {
  int Number = 0;
  std::vector<TTraceEntry> Entries;
};

// What the hints read of one station, gathered on first use.
struct TAretHints::Station {
  QList<int> Ias;
  int FirstIa = 0;
  QString Shortcut;  // trimmed
  bool DirectBuilt = false;
  // The first direct entry of the station's blocks for each destination
  // IA: its place in file order, state and level.
  struct Hit {
    int Order = 0, Stat = 0, Lev = 0;
  };
  QHash<int, Hit> Direct;
};

// blocksOf_ holds indexes and not pointers, because blocks_ still grows while it is filled. Lines
// before the first header, such as the trace line, belong to no block and are dropped.
TAretHints::TAretHints(const QStringList &lines) {
  for (const QString &line : lines) {
    if (EndsBlock(line)) {
      blocksOf_[TraceBlockNumber(line)].push_back(int(blocks_.size()));
      blocks_.push_back({TraceBlockNumber(line), {}});
      continue;
    }
    if (blocks_.empty()) continue;
    for (const TTraceEntry &e : Entries(line)) blocks_.back().Entries.push_back(e);
  }
}

// Defined here because unique_ptr can destroy a Station only where the type is complete, and the
// header just declares it.
TAretHints::~TAretHints() = default;

// Fills its cache although const. Each Station has its own allocation, so a reference stays valid
// when later calls add stations; FindDirectEntry holds the one of a while it asks for that of b.
TAretHints::Station &TAretHints::station(int position) const {
  auto it = stations_.find(position);
  if (it != stations_.end()) return *it->second;
  auto s = std::make_unique<Station>();
  s->Ias = StationIas(position);
  s->FirstIa = core::GetStationIa(position);
  s->Shortcut = core::GetStationShortcut(position).trimmed();
  return *stations_.emplace(position, std::move(s)).first->second;
}

bool TAretHints::FindDirectEntry(int a, int b, int &stat, int &lev) const {
  Station &x = station(a);
  if (!x.DirectBuilt) {
    x.DirectBuilt = true;
    // x's blocks are those under any of its IAs, taken in file order.
    std::vector<int> mine;
    for (const int ia : std::as_const(x.Ias))
      if (const auto it = blocksOf_.find(ia); it != blocksOf_.end())
        mine.insert(mine.end(), it->second.begin(), it->second.end());
    // The IAs need not come in file order and can repeat, so the blocks are sorted and doubled
    // ones dropped; otherwise the first hit would not be the first in the file.
    std::sort(mine.begin(), mine.end());
    mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
    int order = 0;
    for (const int k : mine)
      for (const TTraceEntry &e : blocks_[size_t(k)].Entries) {
        if (e.Via == e.Dest && !x.Direct.contains(e.Dest)) x.Direct.insert(e.Dest, {order, e.Stat, e.Level});
        ++order;
      }
  }
  const Station::Hit *first = nullptr;
  // b can have several IAs, and the entry that stands earliest wins: with IA 12 at place 6 and IA
  // 8 at place 3, the one for 8 is taken.
  for (const int ia : std::as_const(station(b).Ias))
    if (const auto it = x.Direct.constFind(ia);
        it != x.Direct.constEnd() && (!first || it->Order < first->Order))
      first = &*it;
  if (!first) return false;
  stat = first->Stat;
  lev = first->Lev;
  return true;
}

bool TAretHints::FindViaEntry(int a, int b, int &lev) const {
  const int own = station(a).FirstIa, via = station(b).FirstIa;
  auto levels = viaLevels_.find(own);
  if (levels == viaLevels_.end()) {
    // The first level of each via in the blocks of that IA.
    QHash<int, int> first;
    if (const auto it = blocksOf_.find(own); it != blocksOf_.end())
      for (const int k : it->second)
        for (const TTraceEntry &e : blocks_[size_t(k)].Entries)
          if (!first.contains(e.Via)) first.insert(e.Via, e.Level);
    levels = viaLevels_.emplace(own, std::move(first)).first;
  }
  const auto found = levels->second.constFind(via);
  if (found == levels->second.constEnd()) return false;
  lev = *found;
  return true;
}

// Tries the direct entry, then one that only passes over the other station, which yields a level
// but no state and so shows Stat=?, then dashes.
QString TAretHints::PairHint(int a, int b) const {
  if (lev_.isNull()) lev_ = core::TranslateText(QStringLiteral(" Lev="));
  auto text = [&](int x, int y) {
    int stat = 255, level = 0;
    if (FindDirectEntry(x, y, stat, level))
      return QStringLiteral(" Stat=") + QString::number(stat) + lev_ + u'-' + QString::number(level) +
             QStringLiteral("dBm");
    if (FindViaEntry(x, y, level))
      return QStringLiteral(" Stat=?") + lev_ + u'-' + QString::number(level) + QStringLiteral("dBm");
    return QStringLiteral(" -------------");
  };
  return station(a).Shortcut + u':' + text(a, b) + u'\n' + station(b).Shortcut + u':' + text(b, a);
}

QHash<QPair<int, int>, QString> TAretHints::LineHints(const std::vector<QPair<int, int>> &drawn,
                                                      int dbCount) const {
  QHash<QPair<int, int>, QString> hints;
  QSet<QPair<int, int>> lines(drawn.begin(), drawn.end());
  // The line of a pair is the one named in that order, else the other.
  auto lineOf = [&](int a, int b) -> std::optional<QPair<int, int>> {
    if (lines.contains({a, b})) return QPair<int, int>{a, b};
    if (lines.contains({b, a})) return QPair<int, int>{b, a};
    return std::nullopt;
  };
  const int n = qMin(dbCount, 255);
  // Both (3, 8) and (8, 3) write to the same line, so when both cells are set the later pass wins
  // and station 8 comes first in the hint.
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= n; ++k)
      if (j != k && AretMatrix(j, k) != 0)
        if (const auto line = lineOf(j, k)) hints[*line] = PairHint(j, k);
  // A confirmed cable link shows its own state instead.
  QHash<int, int> positions;
  auto position = [&positions](int ia) {
    auto it = positions.find(ia);
    if (it == positions.end()) it = positions.insert(ia, TracePosition(ia));
    return *it;
  };
  // The clearing needs its own pass: several cable links can share one line, and clearing while
  // adding would wipe the text of the link before.
  for (const TCableLink &c : CableLinks) {
    if (!c.Confirmed) continue;
    const int r = position(c.Via), d = position(c.Dest);
    if (r && d && lines.contains({r, d})) hints[{r, d}].clear();
  }
  for (const TCableLink &c : CableLinks) {
    if (!c.Confirmed) continue;
    const int r = position(c.Via), d = position(c.Dest);
    if (!r || !d) continue;
    const auto line = lineOf(r, d);
    if (!line) continue;
    const QString text = core::GetStationShortcut(r).trimmed() + QStringLiteral(": ") +
                         QStringLiteral(" Stat=") + QString::number(c.Stat);
    QString &hint = hints[*line];
    if (hint.isEmpty())
      hint = text;
    else if (!hint.contains(text))
      hint += u'\n' + text;
  }
  return hints;
}

namespace {

// Everything the whole-network hints read: the text, the link matrix and
// cable links loaded from it, and the stations.
struct THintSource {
  QStringList Lines;
  QByteArray Matrix;
  std::vector<TCableLink> Cables;
  QStringList Stations;
  int Db = 0, Map = 0;
  quint16 Na = 0;
  QString Lev;
  // Compares all the fields, so one added here takes part by itself. Whatever else the hints come
  // to read must be added, or the map keeps hints built from old data.
  bool operator==(const THintSource &) const = default;
};

THintSource CurrentHintSource(const QStringList &lines) {
  const core::NetworkView &view = core::CurrentNetworkView();
  THintSource s;
  s.Lines = lines;
  s.Matrix = QByteArray(reinterpret_cast<const char *>(&AretMatrix.m), sizeof AretMatrix.m);
  s.Cables = CableLinks;
  for (int i = 0; i < view.StationComboCount(); ++i) s.Stations << view.StationComboItem(i);
  s.Db = network::Net().DbStationCount;
  s.Map = view.MapStationCount();
  s.Na = network::Net().ActiveNa;
  s.Lev = core::TranslateText(QStringLiteral(" Lev="));
  return s;
}

}  // namespace

std::vector<TAretViewLine> AretViewLines(const QStringList &lines) {
  std::vector<TAretViewLine> out;
  TTracePlan plan;
  if (PlanAretTrace(lines, plan) != TTraceMode::WholeNetwork) {
    for (const TTraceLine &l : plan.Visible())
      out.push_back(
          {l.From, l.To, l.GreySrc, l.GreyDest, l.ArrowSrc, l.ArrowDest, l.ThickSrc, l.ThickDest, l.Hint});
    return out;
  }
  const network::TNetworkState &net = network::Net();
  const std::vector<TAretLine> drawn = PlanAretLines(net.MapStationCount, net.DbStationCount);
  // The hints of a whole network take a while to build; the map redraws
  // often, mostly over the same file, so they are kept for what they were
  // built from.
  static THintSource builtFrom;
  static QHash<QPair<int, int>, QString> hints;
  static bool built = false;
  THintSource now = CurrentHintSource(lines);
  if (!built || !(now == builtFrom)) {
    std::vector<QPair<int, int>> pairs;
    pairs.reserve(drawn.size());
    for (const TAretLine &l : drawn) pairs.push_back({l.From, l.To});
    hints = TAretHints(lines).LineHints(pairs, net.DbStationCount);
    builtFrom = std::move(now);
    built = true;
  }
  out.reserve(drawn.size());
  for (const TAretLine &l : drawn)
    out.push_back({l.From, l.To, l.GreySrc, l.GreyDest, l.ArrowSrc, l.ArrowDest, l.ThickSrc, l.ThickDest,
                   hints.value({l.From, l.To})});
  return out;
}

}  // namespace routing
