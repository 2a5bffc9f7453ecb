/*
 * Carries port routing tables between section "ST" of a database record, the shared
 * params::RoutingTableList and the station image, and reads answers out of the table bytes. The
 * list is the meeting point: loading from either side replaces its content, and the savers write
 * it out again as numbered hex fields. The lookups that load the list from the database therefore
 * change it for everybody, except the search by table ID, which puts the list and the database
 * position back. The decoder works on plain table data and touches none of this state.
 */
#include "routing/routingtables.h"

#include <QStringList>

#include "core/conversions.h"
#include "core/obecunit.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/imagefromdb.h"
#include "params/portprotocol.h"
#include "params/stationimage.h"
#include "routing/relaytables.h"

namespace routing {

namespace {

QByteArray stName(int i) { return "ST" + QByteArray::number(i); }
QByteArray hexText(const QByteArray &bytes) { return core::BytesToHexText(bytes).toLatin1(); }

}  // namespace

void LoadRoutingTablesFromDb(network::TDBXML &db) {
  params::RoutingTableList.clear();
  QStringList names, values;
  db.VyberSeznam("ST", names, values);
  for (const QString &v : std::as_const(values))
    params::RoutingTableList.append(core::HexToBinary(v.toLatin1()));
}

void LoadRoutingTablesFromDb() { LoadRoutingTablesFromDb(network::Dbf1); }

// Data is counted from 1, so Data[Delka] is the table ID. The empty table 01 FF 90 00 on port 2
// becomes 04 02 01 FF 90 00 and the check byte 6A. Port is used as an index unchecked, so it must
// be one of the image's table slots.
QByteArray BuildRoutingRecord(int port) {
  const params::TDataST1 &t = params::StationImage.RouteTables[size_t(port)];
  QByteArray r;
  r.append(char(t.Delka));
  r.append(char(port));
  // Every table byte: a table of 254 or 255 bytes makes a record of up to
  // 258 bytes, which reads back whole; a cut one would lose its ID.
  for (int i = 1; i <= t.Delka; ++i) r.append(char(t.Data[size_t(i)]));
  r.append(char(CheckByte(r)));
  return r;
}

// Item i of the list is port i + 1 here, because a port without groups gets its record too. Saving
// this list therefore puts port p into field STp.
void LoadRoutingTablesFromImage() {
  params::RoutingTableList.clear();
  int com = 0, eth = 0;
  params::EditedModulePorts(com, eth);
  for (int p = 1; p <= qMin(com + eth, params::PortConfigBlockCount); ++p)
    params::RoutingTableList.append(BuildRoutingRecord(p));
}

void WriteRoutingListToDb(network::TDBXML &db, const QByteArray &stampText) {
  // One time stamp for the whole section: reading the clock for every
  // field costs more than writing it.
  const bool stamp = network::DbStampOnChange;
  network::DbStampOnChange = false;
  // Tables taken away are a change as well, even when none is left.
  QStringList names, values;
  db.VyberSeznam("ST", names, values);
  const bool removed = names.size() > params::RoutingTableList.size();
  // The whole section goes, since fields numbered past the new list would otherwise stay behind.
  db.DelSekce("ST");
  for (int i = 0; i < params::RoutingTableList.size(); ++i)
    db.SetPol("ST", stName(i + 1), hexText(params::RoutingTableList[i]));
  network::DbStampOnChange = stamp;
  // The stamp is set by hand because field stamping was off during the loop. An empty list with
  // nothing removed leaves the old stamp in place.
  if (stamp && (!params::RoutingTableList.isEmpty() || removed))
    db.SetTimeStamp(stampText.isEmpty() ? network::NowTimeStamp() : stampText);
}

void SaveRoutingTablesToDb(network::TDBXML &db) {
  LoadRoutingTablesFromImage();
  const QList<QByteArray> &list = params::RoutingTableList;
  network::DbStampOnChange = false;
  for (int k = 0; k < list.size(); ++k) {
    // The comparison has to come before DelSekce, which drops the stored texts. One differing
    // field is enough to turn stamping on for the rewrite below.
    if (db.GetPolBytes("ST", stName(k + 1)) != hexText(list[k])) {
      network::DbStampOnChange = true;
      break;
    }
  }
  // A table taken away (the module lost a port) is a change as well: the
  // time stamp tells the central synchronisation which copy is newer.
  QStringList names, values;
  db.VyberSeznam("ST", names, values);
  const bool removed = names.size() > list.size();
  db.DelSekce("ST");
  if (removed) db.SetTimeStamp(network::NowTimeStamp());
  for (int k = 0; k < list.size(); ++k) {
    const QByteArray text = hexText(list[k]);
    if (db.GetPolBytes("ST", stName(k + 1)) != text) db.SetPol("ST", stName(k + 1), text);
  }
  network::DbStampOnChange = true;
}

void SaveRoutingTablesToDb() { SaveRoutingTablesToDb(network::Dbf1); }

// An ID of 33 or more does not end the search, as a later record of the port may still qualify. A
// record with ID 0 also returns 0, so only an empty Record tells that nothing was found.
// RoutingTableList is left holding the tables of the current record.
quint8 FindPortRoutingRecord(network::TDBXML &db, int port, QByteArray &record) {
  LoadRoutingTablesFromDb(db);
  params::ValidateRoutingRecords();
  for (const QByteArray &r : std::as_const(params::RoutingTableList)) {
    if (r.size() < 3 || quint8(r[1]) != port) continue;
    const quint8 id = quint8(r[r.size() - 2]);
    if (id < 33) {
      record = r;
      return id;
    }
  }
  record.clear();
  return 0;
}

int FindRoutingRecordIndex(int port) {
  for (int i = 0; i < params::RoutingTableList.size(); ++i) {
    const QByteArray &r = params::RoutingTableList[i];
    if (r.size() >= 2 && quint8(r[1]) == port) return i;
  }
  return -1;
}

// A state machine over the bytes: 0 N, 1 the first FF, 2 the code after it, 3 the IA, 4 the first
// address, 5 what follows an address, 6 the code after an item, 7 a range end, 8 what follows a
// range. For 04 FF 91 05 11 FF 92 14 FF 90 set 5 gets 17, then 18 to 20. Bytes that do not fit in
// states 1, 2 or 4 end decoding with the sets gathered so far.
TRoutingSets DecodeRoutingSets(const QByteArray &data) {
  TRoutingSets sets{};
  const int n = int(data.size());
  auto at = [&](int pos) { return quint8(data[pos - 1]); };  // pos from 1
  int state = 0, d = 0, a = 0;
  int pos = 1;
  // An escaped 255 (FF FF) at pos: True and pos moved onto its second byte.
  auto escaped = [&](int &p) {
    if (at(p) != 0xFF) return true;
    if (p + 1 > n || at(p + 1) != 0xFF) return false;
    ++p;
    return true;
  };
  while (pos <= n) {
    const quint8 x = at(pos);
    switch (state) {
      case 0:
        state = 1;
        break;
      case 1:
        if (x != 0xFF) return sets;
        state = 2;
        break;
      case 2:
        if (x == 0x91)
          state = 3;
        else if (x != 0x90)
          return sets;
        break;
      case 3:
        d = x;
        state = 4;
        break;
      case 4:
        if (!escaped(pos)) return sets;
        a = x;
        sets[size_t(d)].set(size_t(a));
        state = 5;
        break;
      case 5:
        // A single FF introduces a code, while FF FF is the address 255 and remains an item of the
        // group.
        if (x == 0xFF && (pos + 1 > n || at(pos + 1) != 0xFF)) {
          state = 6;
        } else {
          escaped(pos);
          a = x;
          sets[size_t(d)].set(size_t(a));
        }
        break;
      case 6:
        // A closing 90 leads to state 3 like a new group does. With the ID left out of the data
        // nothing follows it, so no IA is read from it.
        state = x == 0x92 ? 7 : 3;
        break;
      case 7: {
        escaped(pos);
        const int b = x;
        // The start is already in the set, so an end that is not above it adds nothing.
        if (a != 255 && b > a)
          for (int v = a + 1; v <= b; ++v) sets[size_t(d)].set(size_t(v));
        state = 8;
        break;
      }
      case 8:
        if (x == 0xFF && (pos + 1 > n || at(pos + 1) != 0xFF)) {
          state = 2;
        } else {
          escaped(pos);
          a = x;
          sets[size_t(d)].set(size_t(a));
          state = 5;
        }
        break;
    }
    ++pos;
  }
  return sets;
}

// When several destinations hold the address, the lowest IA wins.
int FindDestinationOfAddress(const TRoutingSets &sets, int address) {
  if (address < 0 || address > 255) return 0;
  for (int d = 1; d <= 255; ++d)
    if (sets[size_t(d)].test(size_t(address))) return d;
  return 0;
}

bool IsNetworkProtocol(quint16 protocolId) {
  for (int i = 0; i < core::ProtocolAddrRuleCount; ++i)
    if (core::ProtocolAddrRules[size_t(i)].Id == protocolId)
      return core::ProtocolAddrRules[size_t(i)].VyzadujeSmertab;
  return false;
}

bool FindRoutingTableById(network::TDBXML &db, quint8 id, QByteArray &table) {
  table.clear();
  const network::TZalozkaXML mark = db.GetBookmark();
  if (!db.Active()) db.SetActive(true);
  const int selected = network::StationTables.ModifikovanyObjekt.value_or(0);
  const QList<QByteArray> saved = params::RoutingTableList;
  bool found = false;
  int position = 0;
  for (db.First(); !db.Eof() && !found; db.Next()) {
    // The position is counted from 1 like the selected station, so 0 for no selection skips no
    // record.
    if (++position == selected) continue;
    LoadRoutingTablesFromDb(db);
    params::ValidateRoutingRecords();
    for (const QByteArray &r : std::as_const(params::RoutingTableList)) {
      if (r.size() >= 3 && quint8(r[r.size() - 2]) == id) {
        // The count byte includes the ID, so 04 02 01 FF 90 03 and its check byte yield 01 FF 90
        // 03.
        table = r.mid(2, quint8(r[0]));
        found = true;
        break;
      }
    }
  }
  params::RoutingTableList = saved;
  db.GotoBookmark(mark);
  return found;
}

void RefreshRecordChecksum(QByteArray &record) {
  if (record.isEmpty()) return;
  // The old check byte must go first, or it would be counted into the new sum.
  record.chop(1);
  record.append(char(CheckByte(record)));
}

}  // namespace routing
