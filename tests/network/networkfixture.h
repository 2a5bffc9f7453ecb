#pragma once
// Small networks written through the database's own API, for the network
// model, map and main window tests and the shipped sample network.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"

namespace testnet {

struct Addr {
  quint16 na, ia;
  quint8 route;
};

// Every member has its initializer, so a table row may leave off the ones
// at its end.
struct Station {
  QString shortcut{}, name{};
  qint32 sn = 0;
  QList<Addr> addrs{};
  QString lon{}, lat{};  // "DD.MM.SS"
  QString posun{};       // "x/y"
  int module = 0;
  QByteArray relay{};  // relay bytes of the record of relayNa; empty: none
  quint16 relayNa = 0;
};

// The relay table tokens as bytes.
inline QByteArray Tok(quint8 t) { return QByteArray("\xFF", 1) + char(t); }
inline QByteArray Ias(std::initializer_list<int> ias) {
  QByteArray b;
  for (int i : ias) b.append(char(i));
  return b;
}

inline void AddStation(network::TDBXML &db, const Station &s) {
  db.Append();
  db.SetPol("ZM", "ZKRATKA", s.shortcut);
  db.SetPol("ZM", "NAZEV", s.name);
  if (!s.lon.isEmpty()) db.SetPol("ZM", "POLOHA_VD", s.lon);
  if (!s.lat.isEmpty()) db.SetPol("ZM", "POLOHA_SS", s.lat);
  if (!s.posun.isEmpty()) db.SetPol("ZM", "POSUN", s.posun);
  db.SetPol("VF", "ADRUNI", QString::number(s.sn));
  db.SetPol("VF", "MODUL", QString::number(s.module));
  for (int e = 0; e < s.addrs.size(); ++e)
    db.SetSevatAddr(e + 1, s.addrs[e].na, s.addrs[e].ia, s.addrs[e].route);
  if (!s.relay.isEmpty()) {
    QByteArray rec;
    rec.append(char(s.relay.size() + 2));  // the relay bytes and the closing FF 80
    rec.append(char(0));
    rec.append(char(s.relayNa >> 8));
    rec.append(char(s.relayNa & 0xFF));
    rec += s.relay;
    rec += Tok(0x80);
    quint8 sum = 0;
    for (char c : rec) sum = quint8(sum + quint8(c));
    rec.append(char(quint8(-sum)));  // all bytes add up to 0
    db.SetPol("RT", "RT1", QString::fromLatin1(rec.toHex().toUpper()));
  }
}

// Writes the stations as a zipped network file.
inline bool WriteNetwork(const QString &file, const QList<Station> &stations) {
  QFile::remove(file);  // a new network, not records added to an old one
  network::TDBXML db;
  db.SetTableName(file);
  db.SetActive(true);
  for (const Station &s : stations) AddStation(db, s);
  return db.Save();
}

// The network side as the program starts: no network file named, no
// records, the file written zipped, no stations and no station chosen.
// A test that opened a network in its own folder leaves no path behind
// that outlives the folder.
inline void FreshNetworkState() {
  network::Dbf1.SetActive(false);
  network::Dbf1.Clear();
  network::Dbf1.SetTableName(QString());
  network::Dbf1.ZipFileEn(true);
  network::ClearNetwork();
  network::StationTables.Clear();
}

}  // namespace testnet
