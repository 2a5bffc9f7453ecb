#pragma once
// The station image rebuilt from the station's record in the network
// database, or from the defaults of the descriptions: value texts back
// into parameter bytes, the address, relay and routing tables, and the
// database's addresses and frequency written into the basic block.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "params/editpar.h"

namespace core {
struct ParReadPosition;
}

namespace network {
class TDBXML;
}

namespace params {

// Records as texts of byte characters, as the database sections hold them.
extern QList<QByteArray> RelayTableList;
extern QList<QByteArray> RoutingTableList;

void SetParamFromText(const TEditPar &par, int fileIndex, const QString &text);
void SetParamNumber(const TEditPar &par, double value);
QString PadWithF(const QString &text, const TEditPar &par);
bool FindParamByNameUpper(int fileIndex, const QString &name, int &index, TEditPar &par);

// False when the description's reading stopped at a syntax error: the
// error is told, once per action, and nothing is to be read by the file.
bool ParFileWhole(int fileIndex);
// "Syntactic error in file <path> at line <n>." of where a reading stopped.
QString ParSyntaxErrorText(const core::ParReadPosition &at);

// The defaults of every description of the block (bufModem, bufCom, bufE)
// in the module file; the last position used. False when the module file
// cannot be had.
bool FillBlockDefaults(TOdkudBuf block, int &lastPos, bool defaultRelayTable);
void SetDefaultRelayTable();
// The description's initial value into its block; False when the value
// could not be stored.
bool StoreParamDefault(const TEditPar &par);

void DecodeAddrTable();
// The record's unique address ("ADRUNI") and address entries into the
// basic block, in the module's address format. A write to the station
// needs the unique address: a description without it refuses with its
// message. Elsewhere (ForWrite false) the entries are taken alone, quietly.
bool WriteAddrTableFromDb(network::TDBXML &db, bool forWrite);
// False (nothing written) for a frequency outside the six BCD digits.
bool WriteFrequencyFromDb(network::TDBXML &db);

bool RelayRecordValid(const QByteArray &record);
void ValidateRelayRecords();
bool FindRelayRecord(quint16 na, int &index);
void LoadRelayTableToImage(quint16 activeNa);
void ValidateRoutingRecords();
void LoadRoutingTablesToImage();

// The addresses of the current record on the database address page (grid
// "GridAdrDbf" of Pages), copied into the image's address table.
class TParamPages;
void FillDbAddressPage(TParamPages &pages, network::TDBXML &db);

// Moves the imported values of the rows marked for import into the image:
// an enumeration by its item text (0 when no item has it), anything else
// as its text. The number of values moved.
class TParamGrid;
int MoveImportedValues(TParamGrid &grid);

// The current record into both blocks and the ports; each description
// without a field in the record gets its default and is listed in Missing
// ("VF:NAME", "P2:NAME").
bool LoadImageFromDb(network::TDBXML &db, bool allPorts, QStringList *missing);
// Such entries as the editor lists them, by the descriptions of the image's
// module and port protocols: "(D) " + description for the basic and
// extended blocks, "(D) Port" + port + ":" + description for a port.
void MissingParamLines(const QStringList &missing, QStringList &basic, QStringList &ports);
// The largest end position (Pozice + Delka - 1) of the file's parameters
// in the block; 0 when it has none.
int GetBlockLength(int fileIndex, TOdkudBuf block);
// The record's own NA: "ADR1" of "VF", as up to four hex digits ("1234H").
quint16 RecordNa(network::TDBXML &db);
// The record's relay ("RT") and routing ("ST") records into RelayTableList
// and RoutingTableList, as stored.
void LoadRecordTables(network::TDBXML &db);

}  // namespace params
