#pragma once
// Old networks kept as dBASE tables: the check and restructuring of the
// table, the decoding of its binary configuration fields and the conversion
// into a network database file (".DBR").

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "network/dbftable.h"
#include "network/oldparamsview.h"

namespace network {

class TDBXML;

// The 33 fields of the current table layout, in order.
QList<TDbfField> CurrentDbfLayout();
// The image of an empty table of the current layout (1090 bytes).
QByteArray EmptyCurrentDbfImage();

// Builds a table of the current layout from an older one: the first 31
// fields by position, ID cut to 8 characters, the binary fields raw by name,
// PARAM2 empty.
TDbfTable RestructureOldTable(const TDbfTable &old);

// Checks the table at path and restructures it in place when it is older
// than the current layout; the original then stays beside it as
// "<name>_OLD.DBF". False with "Invalid database format." when the table
// cannot be converted.
bool CheckOldDbfFormat(const QString &path, QString *error = nullptr);

// Copies Source over Dest through a temporary file; Dest is replaced only
// when the copy is complete.
bool CopyDbfFile(const QString &source, const QString &dest, QString *error = nullptr);

// The entry point of the network loader. A name whose extension is not
// ".DBF" (any case) is left alone: true, dbrPath = dbfPath. Otherwise the
// table is checked, converted and written to the same name with ".DBR";
// dbrPath then names that file, which the caller makes the network file
// (`Settings.AktuDbf`). An existing ".DBR" is replaced only by a complete
// new file. A failure is shown here ("Invalid database format." for a
// table that cannot be converted) and logged; error keeps the reason for
// the caller. The wait window shows "Converting XML database.." and the
// count of converted records on a second line.
// DbStampOnChange is cleared while it runs and set again at the end.
bool ConvertDbfNetwork(const QString &dbfPath, QString *dbrPath, QString *error = nullptr);

// --- decoding of the binary fields, offered for tests and imports ---

// A block frame: 0xAA, n, n data bytes, check byte (sum of all 0). A frame
// longer than its field is invalid.
bool CheckOldBlock(const QByteArray &field, QByteArray *data = nullptr);
// The frame of the first n bytes of block (n below 252).
QByteArray OldBlockFrame(const quint8 *block, int n);

struct TOldAddrText {
  bool HasDash = false;
  quint16 Na = 0x8200;
  quint16 Ia = 0;
  quint8 Route = 0;           // the route digit minus 1
  bool IaOutOfRange = false;  // an IA past 16 bits: the entry is left out
  bool Unreadable = false;    // an IA, route digit or NA that is no number: left out too
};
TOldAddrText ParseOldAddrText(const QByteArray &text);
QByteArray FormatOldAddrText(const TOldAddr &addr);
// KMITOCET as three BCD bytes; false when the text is no number.
bool OldFrequencyBytes(const QByteArray &text, quint8 out[3]);

// Relay and routing records of RETRTAB and SMERTAB: the valid records
// before the first damaged one, each from L to its check byte.
QList<QByteArray> ParseOldRelayRecords(const QByteArray &field);
QList<QByteArray> ParseOldRoutingRecords(const QByteArray &field);
void ListOldRelayTables(const QByteArray &data, QStringList &names, QStringList &values);
void ListOldRoutingTables(const QByteArray &data, QStringList &names, QStringList &values);

// Decodes record `record` of the table into blocks (and repairs the record
// in the table when its frames were damaged; *repaired tells). False when
// the defaults for a damaged field could not be read.
bool DecodeOldStationBlocks(TDbfTable &table, int record, TOldBlocks &blocks, quint16 activeNa,
                            bool *repaired = nullptr);

}  // namespace network
