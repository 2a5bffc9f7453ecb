#pragma once
// Comparing the station being edited with its record in the network
// database, parameter by parameter, and the report "Rozdily.txt" with one
// line per difference (what, station value, database value, tab-separated).

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "params/editpar.h"
#include "params/stationimage.h"

namespace network {
class TDBXML;
}

namespace params {

// Station and database sides of one section: names, values and, for block
// configuration pairs only, the parameter's description.
struct TCompareList {
  QStringList Names, Values, Descs;
  int Find(const QString &name) const { return Names.indexOf(name); }
  void Add(const QString &name, const QString &value, const QString &desc = {});
  void RemoveAt(int i);
};

// "<section>.DELKA" first, then one entry per description of the block.
void ListVfParams(quint16 len, TCompareList &list);
void ListExParams(quint16 len, TCompareList &list);
void ListPortParams(int port, quint16 len, TCompareList &list);

// Where the report is written: the reports folder of the settings.
QString DifferenceFilePath();
QString YesNoText(bool value);
QByteArray GetFirmwareVersion();
void SetEthernetPortsKnown();
TTypRetrTab GetRelayTableKind(quint8 moduleId);
quint32 GetImageSerialNumber();
// The COM port a per-port parameter name stands for; 0 for none.
int ComPortOfParam(const QString &name);

// One address array side (entries 1..20).
struct TAddrSide {
  std::array<quint16, MaxAddrEntries + 1> Na{}, Ia{};
  std::array<quint8, MaxAddrEntries + 1> Port{};
  // An entry with a value its field cannot hold: left out, as no address.
  std::array<bool, MaxAddrEntries + 1> Bad{};
};
void SortAddressEntries(TAddrSide &side);
void CompareAddressEntries(const TAddrSide &station, const TAddrSide &db, QStringList &lines);

bool CompareStationWithDb(network::TDBXML &db, QStringList &lines);
void CompareRelayTables(QStringList &lines);
void CompareRoutingTables(QStringList &lines);
void CompareExtConf(network::TDBXML &db, network::TDBXML *extConf, QStringList &lines);
// Writes the report; True when anything differs.
bool CompareAndReport(network::TDBXML &db, network::TDBXML *extConf);
// Record Rec (from 1) of Db against the station image, which it leaves as
// it was; the record's data end in the database copies.
bool CompareWithDbRecord(network::TDBXML &db, int rec, network::TDBXML *extConf);

// --- matching the station read with its record
// The image's IAs whose NA is Na, in address-table order.
QList<quint16> ImageIasOfNa(quint16 na);
// Found when record Rec shares an IA (in the active NA) with the station
// image; otherwise Pos is the first record 1..DbStationCount that shares
// one (0 when none does).
void FindDbRecordByAddresses(int rec, bool &found, int &pos);
// What the serial number and the addresses say about the station's record:
// a match, no match, or one or two candidate records to ask the user about.
struct TDbMatch {
  int Matched = 0;  // the record, when no question is needed
  int Count = 0;    // candidates to offer (0: no question)
  int Rec1 = 0, Rec2 = 0;
};
// CurrentStation is the main window's current station; Uni the serial
// number path addressing. Expects a network with stations.
TDbMatch DecideDbMatch(int currentStation, bool uni);

// The database copies into the station side (the serial number, bytes
// 9-11, stays the station's); the editor then refills its pages.
void UseDbfValues();

}  // namespace params
