#pragma once
// Relay tables in their three forms: the byte form stations keep (0xFF
// introduces a token), the editor text ("Pe 11 13 Ce 31 40 Se") and the
// relay-table record kept per network address in section "RT" of a
// station's database record and, while a function works on it, in
// params::RelayTableList.
//
// Record: count n, flags (bit 4 automatic), NA big-endian, n relay bytes,
// check byte making the byte sum 0 modulo 256.

#include <QByteArray>
#include <QString>
#include <optional>

namespace network {
class TDBXML;
}

namespace routing {

constexpr quint8 RelayAutoFlag = 0x10;
// Relay bytes a record can hold: its length byte counts at most 255.
constexpr int MaxRelayBytes = 250;

// Ok (when given) is False when a number of the text is no IA byte (0..254;
// 255 starts a token); such a number is left out, never taken as its low bits.
// A word that is neither a token nor a number gives the value of its leading
// digits, clears Ok too, and the first such is put into NotNumber.
QByteArray RelayTextToBytes(const QString &text, bool *ok = nullptr,
                            std::optional<QString> *notNumber = nullptr);
QString RelayBytesToText(const QByteArray &bytes);

// The check byte that makes the byte sum of Bytes plus it 0 modulo 256.
quint8 CheckByte(const QByteArray &bytes);
// A record of NA, the relay bytes and flags. Relay bytes go in while the
// record is shorter than 254 bytes; reaching that shows "Relay table too
// long." (the record is then cut and fails validation).
QByteArray BuildRelayRecord(quint16 na, const QByteArray &relayBytes, quint8 flags);

// Section "RT" of the current record of Db into RelayTableList, in field
// order, hex text to bytes (records are validated by whoever uses them).
void LoadRelayTablesFromDb(network::TDBXML &db);
void LoadRelayTablesFromDb();  // the open network
// The record of the station image's relay table for ActiveNa replaces the
// list's record of that NA or is appended; nothing without an active NA or
// with an empty image table.
void PutRelayTableToList();
// Rewrites section "RT" of the current record from RelayTableList; the
// record's stamp is renewed only when a record differs from the field at
// its position.
void SaveRelayTablesToDb(bool putFirst, network::TDBXML &db);
void SaveRelayTablesToDb(bool putFirst);

// Station n's relay table of the active network, preceded by a line feed;
// empty for n outside 1..DbStationCount. The station being edited keeps
// its image and the database its position.
QString GetStationRelayTableText(int n);

}  // namespace routing
