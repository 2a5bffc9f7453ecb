/*
 * Turns the text of an ARET file into links between stations and then into the lines a map draws.
 * SplitAretText cuts the bytes into text lines, and LoadAretLinks parses their entries, gathers
 * cable links, confirms them against the cable blocks and sets bits in AretMatrix. PlanAretLines
 * then reads that matrix alone and yields one line per linked pair. The matrix, the cable links
 * and the format switch are globals shared by these steps, so the switch must be set before a
 * load, and a load must come before planning.
 */
#include "routing/aretfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <algorithm>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/obecunit.h"
#include "network/networkmodel.h"

namespace routing {

// Lowers both weak-link thresholds by one. They are applied while the matrix is filled, so a
// change takes effect at the next load.
bool OldAretFormat = false;
// Indexed by map position from 1, not by IA. (a, b) and (b, a) are separate cells, one for each
// direction.
network::TLinkMatrix AretMatrix;
std::vector<TCableLink> CableLinks;

// Only the last suffix is replaced: "net.v2.dbf" gives "net.v2.COP".
QString GetCopFileName() {
  const QString folder = core::NormalizeDir(core::Settings.Adresare.ARET);
  const QString db = core::Settings.AktuDbf.trimmed();
  if (db.isEmpty()) return folder + QStringLiteral("NENI.COP");
  return folder + QFileInfo(db).completeBaseName() + QStringLiteral(".COP");
}

namespace {

struct TEntry {
  int Dest = 0, Via = 0, Stat = 0, Level = 0;
};

// "dest:via:state:level" entries separated by ","; blanks do not matter.
// Walks the line without keeping a string per field.
std::vector<TEntry> ParseEntries(QStringView line) {
  // An item with fewer than four fields is dropped and fields past the fourth are ignored:
  // "7:7:3:1:9" gives 7, 7, 3, 1, while "7:7" gives nothing.
  std::vector<TEntry> entries;
  for (const QStringView item : line.tokenize(u',', Qt::SkipEmptyParts)) {
    int f[4] = {};
    int n = 0;
    for (const QStringView field : item.tokenize(u':')) {
      if (n < 4) f[n] = core::TextToInt(field.trimmed().toString());
      ++n;
    }
    if (n >= 4) entries.push_back({f[0], f[1], f[2], f[3]});
  }
  return entries;
}

// The number after the first four characters, up to the first ",".
int BlockNumber(const QString &line) { return core::TextToInt(line.mid(4).section(u',', 0, 0).trimmed()); }

// A Stat above the threshold marks the link weak: Stat 2 is weak in the old format only, Stat 3 in
// both.
int RadioThreshold() { return OldAretFormat ? 1 : 2; }
int CableThreshold() { return OldAretFormat ? 0 : 1; }

// The range is checked before narrowing, otherwise 65537 would be looked up as station 1. Callers
// treat 0 as no station.
int Position(int ia) { return ia >= 1 && ia <= 0xFFFF ? core::FindStationByIa(quint16(ia)) : 0; }

bool InMatrix(int p) { return p >= 1 && p <= network::MaxLinkStations; }

}  // namespace

namespace {

// Each line's entries, parsed once for every pass over the file.
using TParsedLines = std::vector<std::vector<TEntry>>;

// Keeps an empty element for a line without entries, because callers use the same index for both
// lists.
TParsedLines ParseAllEntries(const QStringList &lines) {
  TParsedLines parsed;
  parsed.reserve(size_t(lines.size()));
  for (const QString &line : lines) parsed.push_back(ParseEntries(line));
  return parsed;
}

// Takes the level 10 entries of LOG blocks; a CAB line closes the block, so cable data is not read
// as entries.
void CollectCableLinks(const QStringList &lines, const TParsedLines &parsed) {
  CableLinks.clear();
  int station = -1;  // none: outside a station block
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString &line = lines[i];
    if (line.startsWith(u"LOG")) {
      station = BlockNumber(line);
      continue;
    }
    if (line.startsWith(u"CAB")) {
      station = -1;
      continue;
    }
    if (station < 0) continue;
    for (const TEntry &e : parsed[size_t(i)])
      if (e.Level == 10) AddCableLink(station, e.Via, e.Dest, e.Stat);
  }
}

}  // namespace

void CollectCableLinks(const QStringList &lines) { CollectCableLinks(lines, ParseAllEntries(lines)); }

void AddCableLink(int station, int via, int dest, int stat) {
  using core::FitsIn;
  // Links beyond the limit are dropped silently.
  if (int(CableLinks.size()) >= MaxCableLinks) return;
  if (!FitsIn<quint16>(station) || !FitsIn<quint16>(via) || !FitsIn<quint16>(dest) || !FitsIn<quint8>(stat))
    return;
  CableLinks.push_back({quint16(station), quint16(via), quint16(dest), quint8(stat), false});
}

// With activeNa 0x1A, "001A/5:77,001A/9,001B/3" gives port 5 and the single neighbour 9, as 001B
// is another network. False means the line describes no port of the active network.
bool ParseCableLine(const QString &line, quint16 activeNa, quint16 &port, std::vector<quint16> &neighbours) {
  neighbours.clear();
  const QString na = QStringLiteral("%1").arg(activeNa, 4, 16, QLatin1Char('0')).toUpper();
  const qsizetype slash = line.indexOf(u'/');
  if (slash < 0 || line.left(slash) != na) return false;
  const qsizetype colon = line.indexOf(u':', slash);
  const qint32 portValue = core::TextToInt(line.mid(slash + 1, colon < 0 ? -1 : colon - slash - 1).trimmed());
  if (portValue < 0 || portValue > 0xFFFF) return false;  // no port, not its low bits
  port = quint16(portValue);
  const qsizetype comma = line.indexOf(u',', colon < 0 ? slash : colon);
  // A port without neighbours is still a valid line, so the caller must test the list as well as
  // the result.
  if (comma < 0) return true;
  for (const QString &item : line.mid(comma + 1).split(u',')) {
    const qsizetype s = item.indexOf(u'/');
    // An item without a slash ends the list, whereas one of another network is merely skipped.
    if (s < 0) break;
    if (item.left(s).trimmed() != na) continue;
    const qint32 iaValue = core::TextToInt(item.mid(s + 1).trimmed());
    if (iaValue < 0 || iaValue > 0xFFFF) continue;  // no IA, not its low bits
    const quint16 ia = quint16(iaValue);
    if (neighbours.size() < 9)
      neighbours.push_back(ia);
    else
      neighbours[8] = ia;
  }
  return true;
}

// A link is confirmed when a CAB block of the same station has a line whose port equals the link's
// Via and whose neighbours include its Dest. CableLinks must already be filled.
void ConfirmCableLinks(const QStringList &lines) {
  const quint16 activeNa = network::Net().ActiveNa;
  // The links of each (station, port) pair, so a cable line looks at its own only.
  QHash<QPair<int, int>, std::vector<size_t>> byPort;
  // Indices are stored so that the flag is set in CableLinks itself, not in a copy.
  for (size_t k = 0; k < CableLinks.size(); ++k)
    byPort[{CableLinks[k].Station, CableLinks[k].Via}].push_back(k);
  int station = -1;
  for (const QString &line : lines) {
    if (line.startsWith(u"CAB")) {
      station = BlockNumber(line);
      continue;
    }
    if (line.startsWith(u"LOG")) {
      station = -1;
      continue;
    }
    if (station < 0) continue;
    quint16 port = 0;
    std::vector<quint16> neighbours;
    if (!ParseCableLine(line, activeNa, port, neighbours) || neighbours.empty()) continue;
    const auto links = byPort.constFind({station, port});
    if (links == byPort.constEnd()) continue;
    for (const size_t k : *links) {
      TCableLink &c = CableLinks[k];
      if (std::find(neighbours.begin(), neighbours.end(), c.Dest) != neighbours.end()) c.Confirmed = true;
    }
  }
}

bool LoadAretLinks(const QStringList &lines) {
  // Tested before anything is cleared, so a refused load leaves the previous matrix and links
  // intact.
  if (network::Net().MapStationCount >= 256) return false;
  AretMatrix.Clear();
  const TParsedLines parsed = ParseAllEntries(lines);
  CollectCableLinks(lines, parsed);
  ConfirmCableLinks(lines);

  // A station is looked up by IA once per load, not once per entry.
  QHash<int, int> positions;
  auto position = [&positions](int ia) {
    auto it = positions.find(ia);
    if (it == positions.end()) it = positions.insert(ia, Position(ia));
    return *it;
  };
  // Seek lasts until the first LOG line, and Cable skips everything up to the next one.
  enum { Seek, Entries, After, Cable } state = Seek;
  int s = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString &line = lines[i];
    if (i == 0 && line.contains(u"TRACE")) continue;
    // Tested ahead of the switch, so a new block can start from any state.
    if (line.contains(u"LOG")) {
      // A block header: "LOG " + IA + "," + the header text.
      s = BlockNumber(line);
      state = Entries;
      continue;
    }
    switch (state) {
      case Seek:
        continue;
      case Cable:
        continue;
      case After:
        if (line.contains(u"CAB")) {
          state = Cable;
          continue;
        }
        [[fallthrough]];
      case Entries: {
        const int r = position(s);
        for (const TEntry &e : parsed[size_t(i)]) {
          // Destination equal to via means a direct neighbour; a relayed entry is no link of its
          // own.
          if (e.Dest != e.Via) continue;
          const int c = position(e.Dest);
          if (!r || !c || !InMatrix(r) || !InMatrix(c)) continue;
          AretMatrix(r, c) |= aretRadio;
          if (e.Stat > RadioThreshold()) AretMatrix(r, c) |= aretWeak;
        }
        state = After;
        break;
      }
    }
  }
  // The row is the port's station (Via), not the station whose table named the link. The weak bit
  // is shared with radio, so either kind can set it.
  for (const TCableLink &c : CableLinks) {
    if (!c.Confirmed) continue;
    const int r = position(c.Via), col = position(c.Dest);
    if (!r || !col || !InMatrix(r) || !InMatrix(col)) continue;
    AretMatrix(r, col) |= aretCable;
    if (c.Stat > CableThreshold()) AretMatrix(r, col) |= aretWeak;
  }
  return true;
}

bool LoadAretLinks(const QString &fileName, QString *error) {
  if (network::Net().MapStationCount >= 256) {
    if (error) *error = QStringLiteral("More than 255 stations on the map.");
    return false;
  }
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  // Checked before readAll, so an oversized file is not loaded into memory.
  if (f.size() > MaxAretFileSize) {
    if (error) *error = QStringLiteral("File too large.");
    return false;
  }
  QStringList lines;
  if (!SplitAretText(f.readAll(), lines, error)) return false;
  return LoadAretLinks(lines);
}

bool SplitAretText(const QByteArray &data, QStringList &lines, QString *error) {
  lines.clear();
  qsizetype start = 0;
  int number = 0;
  while (start < data.size()) {
    qsizetype end = data.indexOf('\n', start);
    if (end < 0) end = data.size();
    ++number;
    qsizetype length = end - start;
    if (length > 0 && data[end - 1] == '\r') --length;
    if (length > MaxAretLineLength) {
      lines.clear();
      if (error) *error = QStringLiteral("Line %1 is too long.").arg(number);
      return false;
    }
    if (length > 0 && lines.size() == MaxAretLines) {
      lines.clear();
      if (error)
        *error =
            QStringLiteral("More lines than an ARET text file of 255 stations holds (%1).").arg(MaxAretLines);
      return false;
    }
    if (length > 0) lines.append(core::FromCp1250(data.mid(start, length)));
    start = end + 1;
  }
  return true;
}

std::vector<TAretLine> PlanAretLines(int mapCount, int dbCount) {
  std::vector<TAretLine> out;
  if (dbCount <= 0) return out;
  const int count = std::min(mapCount, network::MaxLinkStations);
  auto isCable = [](quint8 v) { return (v & aretCable) != 0; };
  // Cable wins when both bits are set.
  auto isRadio = [](quint8 v) { return (v & aretRadio) != 0 && (v & aretCable) == 0; };
  for (int i = 1; i <= count; ++i)
    for (int j = i + 1; j <= count; ++j) {
      const quint8 m = AretMatrix(i, j), r = AretMatrix(j, i);
      const bool mGrey = m & aretWeak, rGrey = r & aretWeak;
      TAretLine l;
      l.From = i;
      l.To = j;
      if (isCable(m) || isRadio(m)) {
        // Each end takes the look of its own direction: strong cable from i to j with weak radio
        // back gives ThickSrc 2, ThickDest 1, grey at the destination only and arrows at both
        // ends.
        const int mThick = isCable(m) ? 2 : 1;
        l.GreySrc = mGrey;
        l.ArrowDest = true;
        if (isCable(r) || isRadio(r)) {
          l.GreyDest = rGrey;
          l.ArrowSrc = true;
          l.ThickSrc = mThick;
          l.ThickDest = isCable(r) ? 2 : 1;
        } else if (isCable(m)) {
          l.GreyDest = mGrey;
          l.ThickSrc = l.ThickDest = 2;
        } else {
          l.GreyDest = mGrey;
          l.ThickSrc = l.ThickDest = 1;
        }
      } else if (m == 0 && r != 0) {
        // Only the reverse direction is reported, so it sets the look of the whole line and the
        // arrow points at From.
        l.GreySrc = l.GreyDest = rGrey;
        l.ArrowSrc = true;
        l.ThickSrc = l.ThickDest = isCable(r) ? 2 : 1;
      } else {
        continue;  // nothing reported, or bits the map has no line for
      }
      out.push_back(l);
    }
  return out;
}

}  // namespace routing
