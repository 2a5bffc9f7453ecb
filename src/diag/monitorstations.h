#pragma once
// The table of stations heard while traffic is monitored: one row per
// network and IA with the last and the best level heard and a lamp that
// blinks when the station is heard again; network names from a ".def"
// file, sorting and the saved ".RDM" text.

#include <QList>
#include <QString>
#include <QStringList>

namespace diag {

struct TPopisSite {
  quint16 Sit = 0;
  quint16 Ia = 0;
  quint8 Uroven = 0;
  quint8 NejUroven = 255;  // the smallest level heard, 255 when none
  bool Sviti = false;      // lamp lit
  bool Blika = false;      // lamp blinking
  quint8 Krok = 0;         // blink step
};

struct TDefEntry {
  quint16 SitW = 0;
  QString Jmeno;
};

class TMonitoredStations {
 public:
  static constexpr int MaxRows = 2000;

  QList<TPopisSite> Rows;  // PocPrvku = Rows.size()
  QList<TDefEntry> DefSoubor;

  void Clear();
  // Enters a heard station; the row index, -1 when the table is full.
  int UpdateMonitoredStation(quint16 net, quint16 ia, quint8 level);
  // One 200 ms blink step; True when any lamp changed.
  bool BlinkStep();
  // Rows by network, then IA; True when anything moved.
  bool Sort();
  // Replaces the names by the entries of a ".def" file's lines.
  void ReadDefLines(const QStringList &lines);

  // Texts of the grid's columns 0, 1, 3 and 4 of a row.
  QString NetText(int row) const;
  static QString LevelText(quint8 level);
  // The ".RDM" lines: header, then one line per row.
  QStringList RdmLines() const;
};

extern const QStringList MonitoredStationHeaders;  // "NA", "IA", "State", ...

}  // namespace diag
