#pragma once
// A port's routing table as the station routing table editor shows it: one
// entry per destination IA with its addresses as text ("17 30-33"), the
// number of port addresses N and the table ID; and the table ID rules of
// the ID dialog.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace params {
struct TDataST1;
}

namespace routing {

struct TStationTableEntry {
  int Ia = 0;
  QString List;
  bool operator==(const TStationTableEntry &) const = default;
};

// Table bytes (ID included) into entries; N and ID are set only for a
// table of more than 3 bytes (False: nothing decoded).
bool DecodeStationTable(const QByteArray &table, int &n, int &id, QList<TStationTableEntry> &entries);

// One grid row: the IA text and the destination list text.
struct TStationTableRow {
  QString Ia;
  QString List;
};
// The first item of a typed address list (items separated by blanks or
// commas, a range as two numbers joined by "-") that is not an address
// 0..255 of at most three digits; empty when every item is one. An empty
// number is left to the list's reader.
QString BadAddressItem(const QString &list);

// A typed entry the table cannot hold: its row (from 0), the column (0 IA,
// 2 list) and the text refused.
struct TStationTableError {
  int Row = -1;
  int Column = 0;
  QString Text;
};
// N, the groups of every row with an IA above 0 and a list, FF 90, ID.
// An IA or an address that is not a number 0..255 is refused, never
// wrapped: the result is then empty and Error names it.
QByteArray EncodeStationTable(int n, const QList<TStationTableRow> &rows, int id,
                              TStationTableError *error = nullptr);

// The default address range of IA for N port addresses ("17..20", "5").
QString StationRangeText(int ia, int n);

// Hex text read pair by pair, one separator character skipped after each.
QByteArray HexPairsToBytes(const QString &text);
// Two upper-case hex digits per byte, each followed (Trailing) or
// separated by one blank.
QString BytesToSpacedHex(const QByteArray &bytes, bool trailing);

// The ID the dialog opens with: the table's last byte when it is 1..9.
int CurrentRoutingTableId(const params::TDataST1 &table);
// Ok of the ID dialog on Table with the Chosen ID (Old: the ID shown at
// opening). Outside FromStation, Find looks the ID up among the other
// stations: a found table replaces the port's, otherwise it becomes the
// empty table with that ID; Exist tells which.
using TTableByIdFinder = std::function<bool(quint8 id, QByteArray &table)>;
void ApplyRoutingTableId(params::TDataST1 &table, int chosen, int old, bool fromStation,
                         const TTableByIdFinder &find);

}  // namespace routing
