/*
 * Keeps the stations heard on the network in arrival order until Sort is called. Each report goes
 * through UpdateMonitoredStation, which finds or adds the row, stores the level and starts the
 * row's lamp; repeated calls of BlinkStep then carry that lamp through its blinking. ReadDefLines
 * fills a separate list of names, which NetText looks up only when a row is turned into text.
 */
#include "diag/monitorstations.h"

#include <algorithm>

namespace diag {

using namespace Qt::StringLiterals;

const QStringList MonitoredStationHeaders = {u"NA"_s, u"IA"_s, u"State"_s, u"Uok[dBm]"_s, u"Uopt[dBm]"_s};

void TMonitoredStations::Clear() {
  Rows.clear();
  DefSoubor.clear();
}

namespace {
// A lamp already blinking is left to finish, so a station heard again and again still blinks
// instead of being held lit at step 0.
void StartLamp(TPopisSite &r) {
  if (r.Blika) return;
  r.Blika = true;
  r.Sviti = true;
  r.Krok = 0;
}
}  // namespace

int TMonitoredStations::UpdateMonitoredStation(quint16 net, quint16 ia, quint8 level) {
  // A station has one row: it is added only when no row matches.
  int row = -1;
  for (int i = 0; i < Rows.size() && row < 0; ++i)
    if (Rows[i].Sit == net && Rows[i].Ia == ia) row = i;
  if (row < 0) {
    if (Rows.size() >= MaxRows) return -1;
    Rows.append(TPopisSite{net, ia});
    row = int(Rows.size()) - 1;
  }
  TPopisSite &r = Rows[row];
  StartLamp(r);
  if (level < r.NejUroven) r.NejUroven = level;
  r.Ia = ia;
  r.Uroven = level;
  return row;
}

bool TMonitoredStations::BlinkStep() {
  bool changed = false;
  for (TPopisSite &r : Rows) {
    if (!r.Blika) continue;
    ++r.Krok;
    // From lit at step 0 the lamp goes dark at 2, lit at 3, dark at 6, lit at 7 and dark at 10,
    // where the blinking ends.
    if (r.Krok == 2 || r.Krok == 6 || r.Krok == 10) {
      changed = changed || r.Sviti;
      r.Sviti = false;
      if (r.Krok == 10) r.Blika = false;
    } else if (r.Krok == 3 || r.Krok == 7) {
      changed = changed || !r.Sviti;
      r.Sviti = true;
    }
  }
  return changed;
}

bool TMonitoredStations::Sort() {
  auto before = [](const TPopisSite &a, const TPopisSite &b) {
    return a.Sit != b.Sit ? a.Sit < b.Sit : a.Ia < b.Ia;
  };
  // Sorting moves rows, so an index returned earlier by UpdateMonitoredStation may afterwards name
  // another station.
  if (std::is_sorted(Rows.begin(), Rows.end(), before)) return false;
  std::stable_sort(Rows.begin(), Rows.end(), before);
  return true;
}

void TMonitoredStations::ReadDefLines(const QStringList &lines) {
  DefSoubor.clear();
  auto hex = [](QChar c) {
    const int v = QStringView(QString(c)).toInt(nullptr, 16);
    return c.isLetterOrNumber() ? v : 0;
  };
  for (const QString &raw : lines) {
    if (DefSoubor.size() >= MaxRows) break;
    const QString line = raw.trimmed();
    const int blank = int(line.indexOf(u' '));
    if (blank < 0) continue;
    // Short numbers are filled with zeros on the left: "2A Name" gives "002A", so net 0x002A. Of a
    // longer number only the first four digits count.
    const QString number = line.left(blank).rightJustified(4, u'0');
    const quint16 net =
        quint16(((hex(number[0]) * 16 + hex(number[1])) << 8) | (hex(number[2]) * 16 + hex(number[3])));
    DefSoubor.append({net, line.mid(blank + 1).trimmed()});
  }
}

QString TMonitoredStations::NetText(int row) const {
  const quint16 net = Rows[row].Sit;
  // The first entry for the network wins; a network without one is shown in hex, 0x2A as "002A".
  for (const TDefEntry &d : DefSoubor)
    if (d.SitW == net) return d.Jmeno;
  return u"%1"_s.arg(net, 4, 16, QChar(u'0')).toUpper();
}

QString TMonitoredStations::LevelText(quint8 level) {
  return level == 0 ? u" 0"_s : u"-"_s + QString::number(level);
}

QStringList TMonitoredStations::RdmLines() const {
  QStringList out;
  out << MonitoredStationHeaders[0].leftJustified(4) + u"  "_s +
             MonitoredStationHeaders[1].leftJustified(12) + u"  "_s +
             MonitoredStationHeaders[3].leftJustified(10) + u"  "_s +
             MonitoredStationHeaders[4].leftJustified(11);
  for (int i = 0; i < Rows.size(); ++i)
    out << NetText(i).rightJustified(4) + u"  "_s + QString::number(Rows[i].Ia).rightJustified(10) + u"  "_s +
               LevelText(Rows[i].Uroven).rightJustified(8) + u"  "_s +
               LevelText(Rows[i].NejUroven).rightJustified(9);
  return out;
}

}  // namespace diag
