#include "network/stationinfo.h"

#include "core/conversions.h"
#include "core/textformats.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"

namespace network {

TStationInfo ReadStationInfo(TDBXML &dbf, quint16 activeNa) {
  TStationInfo info;
  info.UniAdr = dbf.GetPol("VF", "ADRUNI");
  info.Nazev = GetStationField(dbf, "NAZEV");
  info.Zkratka = GetStationField(dbf, "ZKRATKA");
  // Every entry is read: a missing one (a row left unused) is no end. The
  // IAs are those the map knows the station by.
  for (int i = 1; i <= 20; ++i) {
    quint16 na = 0, ia = 0;
    quint8 route = 0;
    if (!ReadOpenedAddrEntry(dbf, i, na, ia, route) || na != activeNa) continue;
    if (!info.Adresy.isEmpty()) info.Adresy += u',';
    info.Adresy += QString::number(ia);
  }
  info.Adresy = info.Adresy.left(40);
  info.Kmitocet = dbf.GetPol("VF", "KMITOCET");
  info.PolohaVd = GetStationField(dbf, "POLOHA_VD");
  info.PolohaSs = GetStationField(dbf, "POLOHA_SS");
  info.NadmVyska = GetStationField(dbf, "NADM_VYSKA");
  info.TypAnteny = GetStationField(dbf, "TYP_ANTENY");
  info.VysAnteny = GetStationField(dbf, "VYS_ANTENY");
  info.SmerAnten = GetStationField(dbf, "SMER_ANTEN");
  qint32 x = 0, y = 0;
  core::SplitSlashPair(GetStationField(dbf, "POSUN").left(9), x, y);
  info.Posun = QStringLiteral("X=%1 Y=%2").arg(x).arg(y);
  return info;
}

}  // namespace network
