#pragma once
// Storing the station being edited into its record of the network
// database: sections "VF" and "EX", the ports' "P<n>" sections (keeping
// their external configuration), and the block configurations.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <functional>

namespace network {
class TDBXML;
}

namespace params {

struct TDbStoreState {
  quint16 MatchedDbStation = 0;  // record of the station read last; 0 none
  bool DifferencesFound = false;
  bool RoutingDifferencesFound = false;
  // The image was loaded from a database record (not read from a station):
  // storing it back rewrites only what was changed since.
  bool ImageFromRecord = false;
};
TDbStoreState &DbStoreState();

// A value the description cannot give as text (an enumeration value no item
// has) would be stored as "?", which reads back as another value: the
// record keeps what it held for it instead. While stores run inside one of
// these, the parameters kept so are told once, when the outermost ends:
// shown and logged, or (for a run nobody watches) only logged.
class TKeptValuesReport {
 public:
  explicit TKeptValuesReport(bool show = true);
  ~TKeptValuesReport();
  TKeptValuesReport(const TKeptValuesReport &) = delete;
  TKeptValuesReport &operator=(const TKeptValuesReport &) = delete;
};

// Rewrites "VF" and "EX" of the current record: "DELKA" and one field per
// parameter of the module's file. False (nothing stored) when the file is
// missing or broken.
bool SaveVfExToDb(network::TDBXML &db, quint16 lenVf, quint16 lenEx, QString *error, bool vf = true,
                  bool ex = true);
// Rewrites "P<port>" from the port's block by its protocol's file.
bool SavePortParamsToDb(network::TDBXML &db, int port, quint16 len, QString *error);
// The whole image into the current record; ExtConf keeps the ports'
// "EXTCONF" across the rewrite. Saves the file when PostIt. Every failure,
// a failed save too, is left to the caller to show with Error.
bool SaveImageToDb(bool postIt, network::TDBXML &target, network::TDBXML *extConf, QString *error);
// The relay table of the image into section "RT" and its routing tables
// into "ST" of the current record (installed by the routing tables).
struct TTableStores {
  std::function<void(network::TDBXML &)> SaveRelayTable;
  std::function<void(network::TDBXML &)> SaveRoutingTables;
};
void SetTableStores(TTableStores stores);
const TTableStores &CurrentTableStores();

// "VF" and "EX" into the record MatchedDbStation, saved; the caller shows
// why it failed.
bool SaveVfExToMatchedRecord(QString *error);

// Fills the parameters the current record lacks with their defaults and
// stores its basic, extended and serial-port sections; Changed when
// anything was missing.
bool CompleteDbRecordDefaults(network::TDBXML &db, bool &changed, QString *error);
// The same for every record with a module; each completed record is saved.
// The number of records completed, -1 when saving failed.
int CheckConfigurationDatabase(network::TDBXML &db, QString *error);

// --- station record fields of the "&Database" page
// A position shown as "50°02'05N''" is stored as "50.02.05N".
QString CoordStoreText(const QString &shown);
// A date is stored only when it holds a "." after its first character and
// its year is not "0000".
bool DateStoreAllowed(const QString &text);
// One data row of the database address grid: its NA, IA and port cells and
// the record's address entry it was filled from (0 for none).
struct TDbAddressRow {
  QString Na, Ia, Port;
  int Entry = 0;
  friend bool operator==(const TDbAddressRow &, const TDbAddressRow &) = default;
};
// The rows of the database address grid into the address entries ("ADR<n>",
// "LADR<n>", "ROUTTAB<n>" of "VF") of the current record. Rows equal to
// Shown (the grid as filled) write nothing. A changed row rewrites its
// changed cells into the entry it was filled from, a new row goes into the
// lowest entry that holds no address, and a row whose NA is none (empty, 0,
// 8200 or FFFF) removes its entry. The entries the grid did not show are
// kept, but for one whose NA is none, which a new row may take. A new row
// gets the entry it went into. False, with the record
// untouched and the reason in Error, when a row is not an address (NA not up
// to four hex digits, IA not a 16-bit number, port not 1..15) or no entry is
// left for a new one.
bool SaveDbAddressRows(network::TDBXML &db, QList<TDbAddressRow> &rows, const QList<TDbAddressRow> &shown,
                       QString *error);
// Why cell Col (0 NA, 1 IA, 2 port) of Row cannot be stored as it stands;
// empty when it can. An IA or port that is no number is refused in any row,
// an empty one only beside an NA that is an address.
QString DbAddressCellRefusal(const TDbAddressRow &row, int col);

// --- firmware hints from the firmware history (core FirmwareHistory)
// The flag of the first item with this id (0xFFFF for the basic
// parameters) in record Record of entry Entry; 0 when none.
quint8 FwHintFlag(int entry, int record, quint16 id);
// The LISTCOM.PAR name of a protocol without its first "*", trimmed.
QString ProtocolNameById(quint16 id);
void BuildFwUpdateHints(quint8 moduleKind, const QString &version, const QList<quint16> &ids,
                        QStringList &hints);
// For the station just read: the hints in a message box, when any.
void ShowFwUpdateHints();

}  // namespace params
