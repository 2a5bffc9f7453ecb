#pragma once
// Sorting the network database by interface address, name or shortcut,
// and the station search of the main window.

#include <QString>
#include <QStringList>
#include <functional>

namespace network {

class TDBXML;

// The sort key of database station P (combo row P): the IA list with each
// address padded to five digits (kind 0 and any other kind), the name (1)
// or the shortcut (2), then a tab and P.
QString SortKey(int kind, int p);
// "5,40" -> "00005,00040"; a list with a part that is no non-negative
// integer stays as it was.
QString NormalizeIaList(const QString &list);
// The database positions 1..Count in sorted order.
QList<int> SortedPositions(int kind, int count);

// Rewrites Db in the sorted order: a copy of the database (its network-wide
// fields too) with the records in that order is saved under the same name;
// the save replaces the file through a temporary one, so the old file
// stays until the new one is complete. Progress gets 0..100; Stop is polled
// per record and leaves the file untouched. False when stopped or when the
// save failed.
bool SortDatabase(TDBXML &db, int kind, const std::function<void(int)> &progress,
                  const std::function<bool()> &stop, QString *error = nullptr);

// The search of "Serching of station": the first station that matches
// every non-empty criterion, visiting at most DbStationCount stations from
// station 1 or from the one after Current, wrapping; 0 when none.
struct TSearchCriteria {
  QString Name{}, Shortcut{}, Ia{}, Serial{};
  bool FromNext = false;
  bool CaseSensitive = false;
  bool Empty() const { return Name.isEmpty() && Shortcut.isEmpty() && Ia.isEmpty() && Serial.isEmpty(); }
};
int FindStation(const TSearchCriteria &c, int current);

}  // namespace network
