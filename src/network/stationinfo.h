#pragma once
// What the station popup's "Info" shows of one database record.

#include <QString>

namespace network {

class TDBXML;

struct TStationInfo {
  QString UniAdr, Nazev, Zkratka;
  QString Adresy;  // IAs in the active network address, "1,5,9"
  QString Kmitocet, PolohaVd, PolohaSs, NadmVyska, TypAnteny, VysAnteny, SmerAnten;
  QString Posun;  // "X=250 Y=-10"
};

// The current record of the database, its IAs taken from the address
// entries whose network address is `activeNa` (at most 40 characters).
TStationInfo ReadStationInfo(TDBXML &dbf, quint16 activeNa);

}  // namespace network
