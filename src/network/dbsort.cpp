/*
 * Orders the stations of a database by a text key and searches them by several criteria.
 * SortDatabase gets the order from SortedPositions, copies the records one by one into an emptied
 * second database and saves that one. Keys and search values are read through the core station
 * functions, while the records themselves come from the database passed in. Positions count from 1
 * throughout.
 */
#include "network/dbsort.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/conversions.h"
#include "core/converterror.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "network/tdbxml.h"

namespace network {

QString NormalizeIaList(const QString &list) {
  QStringList parts = list.split(u',');
  for (QString &p : parts) {
    bool ok = false;
    const qlonglong v = p.toLongLong(&ok);
    // The sign test is needed beside v < 0, because "+5" and "-0" convert to numbers that are not
    // negative.
    if (!ok || v < 0 || p.startsWith(u'+') || p.startsWith(u'-')) return list;
    p = p.rightJustified(5, u'0');
  }
  // Text order equals number order up to five digits. Sorting makes "40,5" and "5,40" give the
  // same key.
  parts.sort();
  return parts.join(u',');
}

QString SortKey(int kind, int p) {
  QString key;
  if (kind == 1)
    key = core::GetStationName(p).trimmed();
  else if (kind == 2)
    key = core::GetStationShortcut(p).trimmed();
  else
    key = NormalizeIaList(core::GetStationIaText(p).trimmed());
  return key + u'\t' + QString::number(p);
}

QList<int> SortedPositions(int kind, int count) {
  QStringList keys;
  for (int p = 1; p <= count; ++p) keys << SortKey(kind, p);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  QList<int> out;
  // The position is read after the last tab, so a tab inside a name does no harm.
  for (const QString &k : keys) out << k.mid(k.lastIndexOf(u'\t') + 1).toInt();
  return out;
}

bool SortDatabase(TDBXML &db, int kind, const std::function<void(int)> &progress,
                  const std::function<bool()> &stop, QString *error) {
  const int count = db.Count();
  // Keys exist only for stations the network view knows, so the smaller of the two counts is
  // sorted.
  const QList<int> order =
      SortedPositions(kind, std::min<int>(count, core::CurrentNetworkView().DbStationCount()));
  // The rest of the database (network-wide fields) comes with a fresh copy.
  TDBXML sorted;
  sorted.ZipFileEn(db.CreateZip());
  sorted.SetTableName(db.TableName());
  sorted.SetActive(true);
  if (!sorted.Active()) {
    if (error) *error = sorted.LastError();
    return false;
  }
  sorted.First();
  while (!sorted.Eof()) sorted.Delete();
  QList<int> all = order;
  for (int p = order.size() + 1; p <= count; ++p) all << p;  // records beyond the list keep their place
  int done = 0;
  for (int p : std::as_const(all)) {
    // A stop leaves error unset, unlike a failed open or save. Nothing has been saved yet at this
    // point.
    if (stop && stop()) return false;
    db.First();
    db.MoveBy(p - 1);
    db.CopyZaznam(sorted);
    ++done;
    if (progress) progress(int(std::lround(done * 100.0 / std::max(1, count))));
  }
  if (stop && stop()) return false;
  sorted.Edit();
  if (!sorted.Save()) {
    if (error) *error = sorted.LastError();
    return false;
  }
  return true;
}

int FindStation(const TSearchCriteria &c, int current) {
  if (c.Empty()) return 0;
  const core::NetworkView &v = core::CurrentNetworkView();
  const int count = v.DbStationCount();
  if (count == 0) return 0;
  int n = 1;
  // With 10 stations, current 7 starts at 8, while 10 or a negative number starts at 1. The
  // current station is then visited last.
  if (c.FromNext) n = current >= count || current < 0 ? 1 : current + 1;
  const Qt::CaseSensitivity cs = c.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // Left empty when not asked for, so that a search for 0 differs from no search by number.
  std::optional<qint32> ia, sn;
  try {
    if (!c.Ia.isEmpty()) ia = core::TextToInt(c.Ia);
    if (!c.Serial.isEmpty()) sn = core::TextToInt(c.Serial);
  } catch (const core::ConvertError &) {
    return 0;  // a number that cannot be read matches no station
  }
  // A number given must match, a negative one too: no station holds it.
  if ((ia && *ia < 0) || (sn && *sn < 0)) return 0;
  for (int visited = 0; visited < count; ++visited, n = n >= count ? 1 : n + 1) {
    if (!c.Name.isEmpty() && !core::GetStationName(n).contains(c.Name, cs)) continue;
    if (!c.Shortcut.isEmpty() && !core::GetStationShortcut(n).contains(c.Shortcut, cs)) continue;
    if (ia) {
      bool found = false;
      // One equal address in the station's list is enough.
      for (const QString &part : core::GetStationIaText(n).split(u',', Qt::SkipEmptyParts))
        if (part.trimmed().toInt() == *ia) found = true;
      if (!found) continue;
    }
    if (sn && v.StationSerial(n) != *sn) continue;
    return n;
  }
  return 0;
}

}  // namespace network
