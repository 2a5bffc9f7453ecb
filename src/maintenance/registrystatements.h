#pragma once
// The statements on the central registry tables (parametry, stanice,
// synchro_log) and the rules that map a station record onto its rows.
// Values are quoted by the connection they are sent over.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <utility>

namespace maintenance {

class TMyDB;

// The ZM fields compared one by one, and the first eight of them: the
// projection (planning) data of a site.
inline const QList<QByteArray> ZmFieldNames = {"NAZEV",      "ZKRATKA",    "POLOHA_VD",  "POLOHA_SS",
                                               "NADM_VYSKA", "TYP_ANTENY", "VYS_ANTENY", "SMER_ANTEN",
                                               "DATUM",      "POSUN",      "POZNAMKA"};
inline constexpr int ProjectionFieldCount = 8;
// Module codes whose projection data belong to the central database.
bool IsProjectionModule(int moduleCode);
// True for a projection field of such a module; a full row name must begin
// with "ZM.".
bool IsProjectionField(const QByteArray &field, int moduleCode);
bool IsProjectionRow(const QByteArray &rowName, int moduleCode);

// Splits a row name at its first "." (no "." gives an empty section).
std::pair<QByteArray, QByteArray> SplitRowName(const QByteArray &rowName);

// 0: central newer, 1: local newer, 2: equal.
int CompareTimestamps(const QString &local, const QString &central);

// "1A2B" for 0x1A2B.
QByteArray Na4(quint16 na);

// The statements, named as the synchronisation uses them.
QByteArray SqlCharacterSet();                           // S1
QByteArray SqlServerTime();                             // S2
QByteArray SqlNewStationId();                           // S3
QByteArray SqlLockTables();                             // S4
QByteArray SqlUnlockTables();                           // S5
QByteArray SqlStationRows(int id);                      // S6
QByteArray SqlRowsOfStations(const QList<int> &ids);    // S7; empty without an ID above 0
QByteArray SqlNetworkStationIds(quint16 na);            // S8
QByteArray SqlBulkDelete(int id, bool keepProjection);  // S9

// A station's rows in record order: section, field, value (8-bit).
struct TRegistryField {
  QByteArray Section, Field, Value;
};
// S10: TIMESTAMP, then ZM, VF, EX, P1..P15, RT, ST. Empty when the record
// has no field in these sections.
QByteArray SqlBulkInsert(TMyDB &db, int id, const QByteArray &timestamp, const QList<TRegistryField> &fields,
                         bool keepProjection, int centralModule);
QByteArray SqlCentralTimestamp(int id);  // S11
QByteArray SqlTouchTimestamp(int id);    // S12
// S13: terms such as "nazev='ZM.NAZEV'", built by the three helpers.
QByteArray DeleteTermRow(TMyDB &db, const QByteArray &rowName);
QByteArray DeleteTermSection(TMyDB &db, const QByteArray &section);
QByteArray DeleteTermAllPorts();
QByteArray SqlDetailDelete(int id, const QList<QByteArray> &terms);
// S14: (name, value) pairs.
QByteArray SqlDetailInsert(TMyDB &db, int id, const QList<std::pair<QByteArray, QByteArray>> &rows);
QByteArray SqlPortSection(int id, int port);  // S15, one port
QByteArray SqlModuleSections(int id);         // S15, the module sections
QByteArray SqlCentralName(int id);            // S16
// How many rows station `id` has.
QByteArray SqlStationRowCount(int id);
// S17 is WriteSynchroLog and S18 NetworkListQuery (centralnetworks.h).

// S3 with its report lines: the new ID, 0 on failure (the server's text
// reported).
quint32 GenerateStationId(TMyDB &db, const std::function<void(const QString &)> &status);

}  // namespace maintenance
