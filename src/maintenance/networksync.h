#pragma once
// Bringing the open network and its copy in the central registry together:
// the bulk pass (compare, then synchronise the marked stations), the
// differences of one station and their detail synchronisation.
//
// Marks and directions are kept per station (the local record itself, or
// the ID of a central station the network lacks), never per grid position,
// so a station that appears or disappears centrally between two passes
// cannot take another's mark, nor can two records that share an ID.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <compare>
#include <functional>
#include <map>
#include <utility>

namespace network {
class TDBXML;
}

namespace maintenance {

class TMyDB;

// Flags of a station.
enum : quint8 { kSyncMarked = 1, kSyncReversed = 2, kSyncMarkable = 128 };
// Directions: central to local, local to central, equal, not compared.
enum : quint8 { kToLocal = 0, kToCentral = 1, kSyncEqual = 2, kNotCompared = 3 };

// A station of the pass: a local record (its node, with its ID), or a
// central station the network lacks (its ID, no node).
struct TSyncKey {
  int Id = 0;
  const void *Record = nullptr;
  auto operator<=>(const TSyncKey &) const = default;
};

struct TSyncState {
  quint8 Direction = kNotCompared;
  quint8 Flags = 0;
  bool Projection = false;   // the differences include projection data
  bool CentralGone = false;  // the compare found no central rows for it
  bool Marked() const { return Flags & kSyncMarked; }
};

// One grid row of the bulk page.
struct TSyncRow {
  TSyncKey Key;
  int Id = 0;
  QString LocalName, LocalIa, LocalTime, CentralTime, CentralIa, CentralName;
};

// A central station's rows: name and value as stored.
using TCentralRows = QList<std::pair<QByteArray, QByteArray>>;

// One parameter whose values differ.
struct TDifference {
  QByteArray Name;  // "<section>.<field>"
  QString Display;
  QByteArray Local, Central;
  QString Unit;
  // Whether each side has the field at all: an empty value is a value.
  bool LocalHas = false, CentralHas = false;
};

// A row of the detail page.
struct TShownDifference {
  QString Display;
  QByteArray Local, Central;
  QString Unit;
  quint8 Direction = kToCentral;
};

// The IA values a station has in the active network, joined by ",".
QString LocalIaList(network::TDBXML &db, quint16 na);
QString CentralIaList(const TCentralRows &rows, quint16 na);

// What the pass asks of the window that runs it.
struct TSyncCallbacks {
  std::function<void(const QString &)> Status;
  std::function<bool(const QString &)> AskYesNo;
  // Question, check-box caption, for-all state in and out; True = save.
  std::function<bool(const QString &, const QString &, bool &)> AskSaveForAll;
  std::function<void(const QString &)> Warning;
  std::function<void(const QString &)> Error;
  // The local network changed in a synchronise pass: save and reload it.
  std::function<void()> SaveAndReload;
};

class TNetworkSync {
 public:
  TNetworkSync(TMyDB &db, network::TDBXML &local, TSyncCallbacks hooks);

  // The log's author and network name, and the active network address.
  QString Author, NetworkName;
  quint16 ActiveNa = 0;

  // One pass. Compare mode lists the differing stations in Rows and resets
  // their states; synchronise mode copies the marked ones in their
  // directions. False when the pass could not run or met an error.
  bool CompareOrSynchronize(bool synchronise);
  // The local record of that station takes the ID (tying it to an existing
  // central station); the caller saves.
  bool ChangeLocalId(const TSyncKey &key, int newId);

  QList<TSyncRow> Rows;
  std::map<TSyncKey, TSyncState> States;
  TSyncState &State(const TSyncKey &key) { return States[key]; }
  // Direction cell click: swaps 0 and 1 of a marked row with both names.
  bool ReverseDirection(int row);
  void ToggleMark(int row);
  void MarkAll();

  // The differences of the station of the current local record against its
  // central rows; yields the IA list and the module codes.
  QList<TDifference> SynchroDetailDB(const TCentralRows &central, QString *centralIa = nullptr,
                                     int *centralModule = nullptr, int *localModule = nullptr);

  // --- the detail page ---
  int DetailID = 0;
  QList<TShownDifference> Shown;
  // Fills Shown for the station; False when it cannot be opened (no local
  // record or no central time stamp) or shows no difference.
  bool OpenDetails(int id);
  // The detail "Synchronize"; True when every difference is resolved.
  bool DetailSynchronize();
  // Reads the station again and refreshes Shown; True when differences
  // remain.
  bool RebuildDifferenceView();
  bool LocalChanged = false;  // a detail run changed the local network

  // Whole tables: S4 with a transaction around the writes, and S5.
  bool LockCentralTables();
  void UnlockCentralTables();

 private:
  void status(const QString &s) const {
    if (callbacks_.Status) callbacks_.Status(s);
  }
  bool readRows(const QByteArray &query, TCentralRows &rows);
  bool exec(const QByteArray &q);
  bool commit();
  void rollback();
  int stationDirection(int id);
  bool writeStationLog(int id);
  // With the tables locked: each record that holds the ID of a registration
  // whose outcome was unknown takes it when its rows are stored, or drops
  // it. False when the registry could not be asked.
  bool resolvePendingRegistrations(bool &changed);
  // The current record keeps the ID it is being registered under, saved to
  // its network file; False when the file could not be saved.
  bool keepPending(int id);
  void compareSection(const QByteArray &section, int port, int fileIndex, QList<TDifference> &out,
                      const QMap<QByteArray, QByteArray> &central, QList<QByteArray> &pending);

  TMyDB &db_;
  network::TDBXML &local_;
  TSyncCallbacks callbacks_;
  QSet<int> localIds_;                // the local IDs met by the compare pass
  QMap<int, TCentralRows> bulkRows_;  // the rows the last pass read at once
  bool projectionForAll_ = false, projectionForAllAnswer_ = false;
};

}  // namespace maintenance
