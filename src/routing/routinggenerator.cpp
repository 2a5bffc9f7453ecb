/*
 * Turns the routing tables stored for a network's stations into an editable grid, and the edited
 * grid back into checked records in the database. BuildRows reads one record per station port into
 * Radek; Refresh spreads the records of the selected ID over the grid cells, and StoreTablesOfId
 * composes the cells into records again. Since Refresh rebuilds the cells from Radek, an edit
 * survives it only when it was stored before. GenerateAll does the storing for each ID on a copy,
 * and touches the database only after the sizes of the results were checked.
 */
#include "routing/routinggenerator.h"

#include <QSet>
#include <algorithm>

#include "core/textformats.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "routing/relaytables.h"

namespace routing {

namespace {

// Composition keeps every byte; a table that ends up too long for a port
// is refused before anything is written, never cut.
void put(QByteArray &data, int v) { data.append(char(v)); }
// A byte 0xFF starts a token, so the address 255 is written twice; whoever reads the data has to
// take FF FF as one address.
void putAddress(QByteArray &data, int v) {
  put(data, v);
  if (v == 255) put(data, 0xFF);
}
void insertAt(QByteArray &data, int index, const QByteArray &bytes) { data.insert(index, bytes); }
QByteArray addressBytes(int v) { return v == 255 ? QByteArray("\xFF\xFF", 2) : QByteArray(1, char(v)); }

// Text that is no number gives 0, which as an ID or IA is then used like a typed 0.
int textToInt(const QString &text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : 0;
}

// Destination 0 is left out, so addresses held only by set 0 do not count as common to two tables.
std::bitset<256> unionOf(const TRoutingSets &sets) {
  std::bitset<256> u;
  for (int d = 1; d <= 255; ++d) u |= sets[size_t(d)];
  return u;
}

QString numbers(const std::bitset<256> &set) {
  QStringList out;
  for (int a = 0; a < 256; ++a)
    if (set.test(size_t(a))) out << QString::number(a);
  return out.join(u' ');
}

// The walk of the elements of one ID shared by both input checks. Only the
// table data of each element is kept; its destination sets are decoded
// again when an address check needs them.
struct TIdWalk {
  // Indexes into the rows passed to walkId; Data runs parallel to it, so Data[e] belongs to the
  // row Taken[e].
  std::vector<int> Taken;
  std::vector<QByteArray> Data;
  // The addresses that every table walked so far holds behind some destination; it can only shrink
  // during the walk.
  std::bitset<256> Common;
  bool Identical = true;
};

}  // namespace

// Gives N and the groups with their end token, without port, ID and check byte. The count byte
// includes the ID, hence the minus one: in 04 03 01 FF 90 00 69 the count 4 yields the three bytes
// 01 FF 90. A record under three bytes, or a count of 0, yields no data.
QByteArray ExtractTableData(const QByteArray &record) {
  if (record.size() < 3) return {};
  // A composed table too long for its count byte lives only in memory
  // until it is shortened; its data run up to the ID.
  if (record.size() > MaxRoutingTable + 3) return record.mid(2, record.size() - 4);
  const int count = quint8(record[0]);
  return record.mid(2, qMax(0, count - 1));
}

// Without merge the addresses form a new group at the end of the data: "5-9,20" for IA 3 appends
// FF 91 03 05 FF 92 09 14. The header is written with the first address, so a text without numbers
// adds nothing. With merge each address goes to the end of the group this IA already has, and a
// new group is made only if there is none.
void ParseAddressList(QByteArray &data, int ia, const QString &text, bool merge) {
  bool first = true;
  int insertPoint = -1;  // 0-based index just past the address inserted last
  auto addAddress = [&](int a) {
    if (!merge) {
      if (first) {
        put(data, 0xFF);
        put(data, 0x91);
        put(data, ia);
        first = false;
      }
      putAddress(data, a);
      return;
    }
    if (data.size() < 2) {
      put(data, 0xFF);
      put(data, 0x91);
      put(data, ia);
      putAddress(data, a);
      insertPoint = -1;
      return;
    }
    // Tokens only: an address 255 (FF FF) followed by 145 and this IA is
    // no header. The first byte is N, never part of a token.
    int header = -1;
    for (int p = 1; p + 2 < data.size();) {
      if (quint8(data[p]) != 0xFF) {
        ++p;
      } else if (quint8(data[p + 1]) == 0xFF) {
        p += 2;
      } else if (quint8(data[p + 1]) == 0x91 && quint8(data[p + 2]) == quint8(ia)) {
        header = p;
        break;
      } else {
        p += 2;
      }
    }
    // The new group goes to the very end, so the end token FF 90 must not be in the data yet;
    // FinishTableData adds it after the merge for this reason.
    if (header < 0) {
      put(data, 0xFF);
      put(data, 0x91);
      put(data, ia);
      putAddress(data, a);
      insertPoint = -1;
      return;
    }
    // Stays at the end of the data when no other token follows, that is when the group is the last
    // one.
    int q = int(data.size());
    // The end of the group: a range token belongs to it and is stepped
    // over with its end byte, so that the range stays whole.
    for (int i = header + 3; i < data.size(); ++i) {
      if (quint8(data[i]) != 0xFF) continue;
      if (i + 1 < data.size() && quint8(data[i + 1]) == 0xFF) {
        ++i;
        continue;
      }
      if (i + 2 < data.size() && quint8(data[i + 1]) == 0x92) {
        // The loop itself adds one more, so i is left on the last byte of the token: two further
        // for FF 92 09, three for FF 92 FF FF.
        i += quint8(data[i + 2]) == 0xFF ? 3 : 2;
        continue;
      }
      q = i;
      break;
    }
    const QByteArray bytes = addressBytes(a);
    insertAt(data, q, bytes);
    insertPoint = q + int(bytes.size());
  };
  // The range end must stand directly behind its start address. After an insertion that place is
  // insertPoint, in the middle of the data; -1 means the start was appended, so the end is
  // appended too. Merging "7-9" into 08 FF 91 03 05 FF 91 04 28 for IA 3 gives 08 FF 91 03 05 07
  // FF 92 09 FF 91 04 28.
  auto addRangeEnd = [&](int b) {
    QByteArray bytes("\xFF\x92", 2);
    bytes += addressBytes(b);
    if (insertPoint < 0) {
      for (char c : bytes) put(data, quint8(c));
    } else {
      insertAt(data, insertPoint, bytes);
      insertPoint += int(bytes.size());
    }
  };

  QString digits;
  bool any = false;
  bool previousDash = false;
  auto endNumber = [&](QChar sep) {
    const bool dash = sep == u'-';
    if (any) {
      // Just the first three digits count and the value is taken modulo 256, so that it fits a
      // byte: "300" gives 44 and "1234" gives 123.
      const int v = digits.left(3).toInt() % 256;
      if (previousDash)
        addRangeEnd(v);
      else
        addAddress(v);
    }
    // A dash makes a range only when it touches both numbers. In "5- 9" the blank ends an empty
    // number and clears the flag, so 5 and 9 become two single addresses.
    previousDash = any && dash;
    digits.clear();
    any = false;
  };
  for (QChar c : text) {
    if (c == u' ' || c == u',' || c == u'-')
      endNumber(c);
    else if (c.isDigit()) {
      digits += c;
      any = true;
    }
  }
  // The last number has no separator behind it and would be lost without this call.
  endNumber(QChar());
}

// Builds N and one group for each row of this ID that has a list, in row order. With a negative
// currentIa the result stops there, without the "To all" addresses and the end token;
// StoreTablesOfId uses this to compose the shared part once and finish it for each row.
QByteArray ComposeTableData(int n, int id, const QString &toAll, const QList<TComposeRow> &rows,
                            int currentIa) {
  QByteArray data(1, char(n));
  for (const TComposeRow &r : rows) {
    if (textToInt(r.Id) != id) continue;
    const QString list = r.List.trimmed();
    if (!list.isEmpty()) ParseAddressList(data, textToInt(r.Ia), list, false);
  }
  if (currentIa < 0) return data;
  return FinishTableData(data, toAll, currentIa);
}

// The "To all" addresses go behind the station's own IA, so tables of one ID differ just in the
// group that holds them. Groups is taken by value, which leaves the caller's copy ready for the
// next station.
QByteArray FinishTableData(QByteArray groups, const QString &toAll, int currentIa) {
  ParseAddressList(groups, currentIa, toAll.trimmed(), true);
  put(groups, 0xFF);
  put(groups, 0x90);
  return groups;
}

// Reports each pair of destinations that share addresses, the lower one first. Sets 3 and 5 both
// holding 10 and 11 under ID 2 give "Interval overlap on IA3 - 5 Station : 10 11 (ID=2)".
QStringList CheckIntervalOverlap(const QByteArray &data, int id) {
  QStringList errors;
  const TRoutingSets sets = DecodeRoutingSets(data);
  // Only destinations with addresses can share one; pairs stay in the
  // order of the full scan.
  std::vector<int> used;
  for (int d = 1; d <= 255; ++d)
    if (sets[size_t(d)].any()) used.push_back(d);
  for (size_t i = 0; i < used.size(); ++i)
    for (size_t j = i + 1; j < used.size(); ++j) {
      const int c = used[i], d = used[j];
      const std::bitset<256> shared = sets[size_t(c)] & sets[size_t(d)];
      if (shared.none()) continue;
      errors << QStringLiteral("Interval overlap on IA") + QString::number(c) + QStringLiteral(" - ") +
                    QString::number(d) + u' ' + QStringLiteral("Station") + QStringLiteral(" : ") +
                    numbers(shared) + QStringLiteral(" (ID=") + QString::number(id) + u')';
    }
  return errors;
}

QByteArray BuildGeneratorRecord(int port, int id, const QByteArray &data) {
  QByteArray r;
  // Counts the data and the ID, but neither port nor check byte. For a table too long the value
  // wraps in the byte; ExtractTableData then goes by the record's size instead.
  r.append(char(quint8(data.size() + 1)));
  r.append(char(port));
  r.append(data);
  r.append(char(id));
  r.append(char(CheckByte(r)));
  return r;
}

// A table with N = 1, no groups and ID 0. Port 3 gives 04 03 01 FF 90 00 69, where the last byte
// brings the sum to 0x200, which is 0 modulo 256.
QByteArray EmptyPortRecord(int port) {
  QByteArray r;
  r.append(char(4));
  r.append(char(port));
  // The length is given because the last byte is 0 and would otherwise end the string early.
  r.append("\x01\xFF\x90\x00", 4);
  r.append(char(CheckByte(r)));
  return r;
}

// Station ia owns the n addresses that end at ia * n: IA 3 with N 8 gives 17..24. Both ends wrap
// at 256, so IA 32 with N 8 gives 249..0. With N 1 both ends are equal and a single number is
// shown.
QString RangeLabel(int ia, int n) {
  const int e = (ia * n) % 256;
  const int b = ((e - n + 1) % 256 + 256) % 256;
  QString label = QString::number(b).rightJustified(4, u' ');
  if (b != e) label += QStringLiteral("..") + QString::number(e).rightJustified(3, u' ');
  return label.leftJustified(10, u' ');
}

// The reverse of ParseAddressList on a whole record: FF 91 05 0A FF 92 0F 14 becomes destination 5
// with the text "10-15 20". A destination named by two headers gives two entries, which MergeWords
// joins in the grid.
QList<std::pair<int, QString>> RecordGroups(const QByteArray &record) {
  QList<std::pair<int, QString>> groups;
  const int n = int(record.size());
  auto at = [&](int i) { return quint8(record[i]); };
  // FF FF is an address and an FF in the last byte starts nothing, so neither counts as a token.
  auto token = [&](int i) { return at(i) == 0xFF && i + 1 < n && at(i + 1) != 0xFF; };
  int i = 2;
  while (i < n) {
    if (!(token(i) && at(i + 1) == 0x91) || i + 2 >= n) {
      ++i;
      continue;
    }
    const int d = at(i + 2);
    QStringList items;
    i += 3;
    while (i < n && !token(i)) {
      int a = at(i);
      i += a == 0xFF ? 2 : 1;
      QString item = QString::number(a);
      if (i < n && token(i) && at(i + 1) == 0x92 && i + 2 < n) {
        const int b = at(i + 2);
        // The end byte 255 is doubled like any address, which makes the range token four bytes
        // long instead of three.
        i += b == 0xFF ? 4 : 3;
        item += u'-' + QString::number(b);
      }
      items << item;
    }
    groups.append({d, items.join(u' ')});
  }
  return groups;
}

// Whole words are compared, so "10-15" and "10" are different items and both stay. The order of
// the cell is kept and new words follow it; the final trim removes the blank that an empty cell
// leaves in front.
QString MergeWords(const QString &cell, const QString &text) {
  QString out = cell.trimmed();
  QStringList words = out.split(u' ', Qt::SkipEmptyParts);
  for (const QString &item : text.split(u' ', Qt::SkipEmptyParts)) {
    if (words.contains(item)) continue;
    words << item;
    out += u' ' + item;
  }
  return out.trimmed();
}

// Moves the items that all counted lists hold into toAll. With an empty toAll, "5 7 9" and "7 9"
// become toAll "7 9" and the lists "5" and "". An item in every counted list is also in the
// longest of them, so trying the items of one list is enough.
void PromoteCommonAddresses(QString &toAll, QStringList &lists, const QList<bool> &counted) {
  if (lists.isEmpty()) return;
  int best = 0, bestBlanks = -1;
  for (int i = 0; i < lists.size(); ++i) {
    const int blanks = int(lists[i].trimmed().count(u' '));
    if (blanks > bestBlanks) {
      best = i;
      bestBlanks = blanks;
    }
  }
  // The items are a copy, because the loop below removes words from the very list they come from.
  const QStringList items = lists[best].trimmed().split(u' ', Qt::SkipEmptyParts);
  for (QString item : items) {
    item = item.left(10);
    bool everywhere = true;
    for (int i = 0; i < lists.size() && everywhere; ++i)
      if (counted.value(i) && !lists[i].split(u' ', Qt::SkipEmptyParts).contains(item)) everywhere = false;
    if (!everywhere) continue;
    toAll = toAll.isEmpty() ? item : toAll + u' ' + item;
    for (QString &l : lists) {
      QStringList words = l.split(u' ', Qt::SkipEmptyParts);
      words.removeAll(item);
      l = words.join(u' ');
    }
  }
}

namespace {

// Collects the tables of one ID and stops as soon as the caller's answer is settled.
// CheckIdenticalTables passes true and needs both results, so the walk ends when the tables differ
// and share nothing; further rows can change neither. CheckTargetAddresses passes false and has
// nothing to report once no address is common.
TIdWalk walkId(const std::vector<TRoutingRow> &rows, int id, bool stopWhenUnrelated) {
  TIdWalk w;
  for (int k = 0; k < int(rows.size()); ++k) {
    if (rows[size_t(k)].ID != id) continue;
    QByteArray data = ExtractTableData(rows[size_t(k)].ST);
    const std::bitset<256> u = unionOf(DecodeRoutingSets(data));
    w.Taken.push_back(k);
    if (w.Taken.size() == 1) {
      w.Common = u;
      w.Data.push_back(std::move(data));
      continue;
    }
    w.Common &= u;
    if (data != w.Data.front()) w.Identical = false;
    w.Data.push_back(std::move(data));
    if (stopWhenUnrelated) {
      if (!w.Identical && w.Common.none()) break;
    } else if (w.Common.none()) {
      break;
    }
  }
  return w;
}

// For every address, the lowest destination whose set holds it (0: none),
// as FindDestinationOfAddress gives it.
std::array<quint8, 256> destinationsOf(const QByteArray &data) {
  const TRoutingSets sets = DecodeRoutingSets(data);
  std::array<quint8, 256> dest{};
  // Counting down lets the lowest destination write last and so win; 0 remains for an address that
  // no set holds.
  for (int d = 255; d >= 1; --d) {
    const std::bitset<256> &s = sets[size_t(d)];
    if (s.none()) continue;
    for (int a = 0; a < 256; ++a)
      if (s.test(size_t(a))) dest[size_t(a)] = quint8(d);
  }
  return dest;
}

}  // namespace

// Stations sharing an ID may send a common address to the same destination; otherwise each must
// have it behind its own IA, as the "To all" list produces it. If the tables of IA 3 and IA 5 hold
// address 40 behind 3 and behind 7, the error names IA 5 only.
void CheckTargetAddresses(const std::vector<TRoutingRow> &rows, int id, QStringList &errors) {
  const TIdWalk w = walkId(rows, id, false);
  if (w.Common.none() || w.Identical || w.Taken.size() < 2) return;
  std::vector<std::array<quint8, 256>> dests;
  dests.reserve(w.Data.size());
  for (const QByteArray &data : w.Data) dests.push_back(destinationsOf(data));
  for (int x = 0; x < 256; ++x) {
    if (!w.Common.test(size_t(x))) continue;
    const quint8 first = dests.front()[size_t(x)];
    if (std::all_of(dests.begin(), dests.end(), [&](const auto &d) { return d[size_t(x)] == first; }))
      continue;
    for (size_t e = 0; e < w.Taken.size(); ++e) {
      const int ia = rows[size_t(w.Taken[e])].Log;
      if (dests[e][size_t(x)] != ia)
        errors << QStringLiteral("Address of common target") + u' ' + QString::number(x) + u' ' +
                      QStringLiteral("There isn't behind own address") + u' ' + QString::number(ia) + u' ' +
                      QStringLiteral("(ID=") + QString::number(id) + u')';
    }
  }
}

// Tables of one ID have to be equal or share at least one address; a single table has nothing to
// be compared with.
void CheckIdenticalTables(const std::vector<TRoutingRow> &rows, int id, QStringList &errors) {
  const TIdWalk w = walkId(rows, id, true);
  if (w.Taken.size() >= 2 && !w.Identical && w.Common.none())
    errors << QStringLiteral("For") + QStringLiteral(" ID = ") + QString::number(id) + u' ' +
                  QStringLiteral("there aren't identical tables and there isn't common destination address");
}

QStringList CheckInputTables(const std::vector<TRoutingRow> &rows) {
  QStringList errors;
  for (int id = 1; id <= 15; ++id) CheckTargetAddresses(rows, id, errors);
  for (int id = 1; id <= 15; ++id) CheckIdenticalTables(rows, id, errors);
  return errors;
}

// --- the generator

void TRoutingGenerator::BuildRows(network::TDBXML &db, int editPort, const params::TDataST1 &edited,
                                  const std::function<void(const QString &)> &message) {
  EditPort = editPort;
  Radek.clear();
  PoleIntervalu.fill(1);
  QByteArray own;
  // Reads the edited port's record before the walk below moves the database to other stations.
  const quint8 ownId = FindPortRoutingRecord(db, editPort, own);
  // Without a table of its own the port starts with one address; a stored
  // N (0 included) is kept until the user changes it.
  MainInterval = own.size() >= 3 ? quint8(own[2]) : 1;
  if (!own.isEmpty() && ownId <= MaxRoutingId) PoleIntervalu[ownId] = MainInterval;
  // The last data byte of a table is its ID. An empty table, or an ID outside 1..MaxRoutingId,
  // selects ID 0.
  const int last = edited.Delka > 0 ? edited.Data[edited.Delka] : 0;
  SelectedId = last >= 1 && last <= MaxRoutingId ? last : 0;
  StareId = quint8(SelectedId);
  FilterSelected = false;

  const network::TZalozkaXML mark = db.GetBookmark();
  if (!db.Active()) db.SetActive(true);
  const auto &net = network::Net();
  QSet<int> usedPorts;
  int previousStation = -1;
  int port = 1;
  for (int k = 0; k < net.AddressEntryCount() && int(Radek.size()) < MaxRoutingRows; ++k) {
    const int ia = net.AddressEntryIa[k], na = net.AddressEntryNa[k], s = net.AddressEntryStation[k];
    // Ports are unique per station only. This relies on the address entries of one station
    // following each other; the first entry of a port makes the row and later ones are skipped.
    if (s != previousStation) usedPorts.clear();
    previousStation = s;
    if (s == 0) continue;
    db.First();
    db.MoveBy(s - 1);
    if (db.Eof()) continue;
    const int module = db.GetByte("VF", "MODUL");
    if (module == 0) continue;
    params::TAddrFormat format;
    if (params::GetAddrFormat(quint32(module), format)) {
      port = 1;
      for (int n = 1; n <= 20; ++n) {
        const QByteArray num = QByteArray::number(n);
        if (!db.PolExist("VF", "LADR" + num) || !db.PolExist("VF", "ROUTTAB" + num)) continue;
        // Both the IA and the network address must match, since a station can have several
        // addresses. The masked field counts ports from 0, so 2 means port 3.
        if (core::HexSuffixToInt(db.GetPol("VF", "LADR" + num)) != ia) continue;
        quint16 entryNa = 0;
        if (!network::ReadOpenedNa(db.GetPol("VF", "ADR" + num), entryNa) || entryNa != na) continue;
        port = (core::HexSuffixToInt(db.GetPol("VF", "ROUTTAB" + num)) & format.RouteMask) + 1;
        break;
      }
    }
    QByteArray record;
    quint8 id = FindPortRoutingRecord(db, port, record);
    // A table stored with an ID past the generator's (the station editor
    // keeps one) is the port's all the same: its row keeps it, and Ok
    // writes it back as it was read instead of an empty table.
    if (record.isEmpty())
      if (const int k = FindRoutingRecordIndex(port); k >= 0 && params::RoutingTableList[k].size() >= 4) {
        record = params::RoutingTableList[k];
        id = quint8(record[record.size() - 2]);
      }
    if (usedPorts.contains(port)) continue;
    if (ia > 254) {
      if (message)
        message(QStringLiteral("The station has got the interface address") + QStringLiteral(" (") +
                QString::number(ia) + QStringLiteral(") ") + QStringLiteral("greater than 254"));
      continue;
    }
    int com = 0;
    const int entry = params::FindModuleEntry(quint32(module));
    if (entry > 0) com = params::ModuleTable[size_t(entry - 1)].com;
    // Serial ports come first in the numbering: with com = 2, port 2 reads SOFTFUNKCECOM2 and port
    // 3 reads SOFTFUNKCEEVP1.
    const QByteArray field = port <= com ? "SOFTFUNKCECOM" + QByteArray::number(port)
                                         : "SOFTFUNKCEEVP" + QByteArray::number(port - com);
    // A protocol id beyond 16 bits names no protocol, not its low bits.
    bool protoOk = false;
    const uint protoValue = db.GetPol("VF", field).trimmed().toUInt(&protoOk);
    const quint16 proto = protoOk && protoValue <= 0xFFFF ? quint16(protoValue) : 0;
    Radek.push_back({quint16(na), quint16(ia), quint8(port), id, record, s, proto});
    usedPorts.insert(port);
    // When rows of one ID carry different N, the row read last decides the value kept for the ID.
    if (id <= MaxRoutingId) PoleIntervalu[id] = record.size() >= 3 ? quint8(record[2]) : 1;
  }
  db.GotoBookmark(mark);
  // The state as read, against which TablesChanged compares.
  RadekPuv = Radek;
  ChybyVstupni = CheckInputTables(Radek);
}

// Row 0 is the header, row 1 the "To all" list, and station rows start at 2; the other methods
// rely on these positions. Element leads from a grid row to its Radek entry, because with the
// filter on the two are not numbered alike.
void TRoutingGenerator::FillGrid() {
  Grid.clear();
  TGeneratorGridRow header;
  header.Cells[0] = QStringLiteral("IA");
  header.Cells[1] = QStringLiteral("Addr. range");
  header.Cells[2] = QStringLiteral("NA");
  header.Cells[3] = QStringLiteral("ID");
  header.Cells[4] = QStringLiteral("Exception of address range definition");
  Grid << header;
  TGeneratorGridRow toAll;
  toAll.Cells[0] = QStringLiteral("To all");
  toAll.Cells[3] = QStringLiteral("---");
  toAll.Editable = true;
  Grid << toAll;
  for (int j = 0; j < int(Radek.size()); ++j) {
    const TRoutingRow &e = Radek[size_t(j)];
    if (FilterSelected && e.ID != SelectedId) continue;
    TGeneratorGridRow r;
    r.Element = j;
    r.Cells[0] = QString::number(e.Log);
    r.Cells[2] = QStringLiteral("%1").arg(e.Sit, 4, 16, QLatin1Char('0')).toUpper();
    r.Cells[3] = QString::number(e.ID);
    r.Editable = e.ID == SelectedId;
    Grid << r;
  }
  // Refilling may leave fewer rows than before; the selection then goes to the first station row,
  // or to "To all" if there is none.
  if (CurrentRow >= Grid.size()) CurrentRow = Grid.size() > 2 ? 2 : 1;
}

// Each table of the ID lists groups for many destinations, so the text goes to the row of the
// destination and not to the row whose record is read. Groups repeated in several tables are
// merged word by word.
void TRoutingGenerator::ShowTableExceptions() {
  const QString sel = QString::number(SelectedId);
  // The first grid row of the selected ID for each IA a group may name.
  std::array<int, 256> rowOfIa{};
  // Going upwards lets the first row of an IA write last. Row 0 is the header, so 0 can mean that
  // the IA has no row.
  for (int r = Grid.size() - 1; r >= 2; --r) {
    if (Grid[r].Cells[3] != sel) continue;
    bool ok = false;
    const int ia = Grid[r].Cells[0].toInt(&ok);
    if (ok && ia >= 0 && ia <= 255 && Grid[r].Cells[0] == QString::number(ia)) rowOfIa[size_t(ia)] = r;
  }
  for (int g = 2; g < Grid.size(); ++g) {
    const TRoutingRow &e = Radek[size_t(Grid[g].Element)];
    if (e.ID != SelectedId) continue;
    for (const auto &[d, text] : RecordGroups(e.ST)) {
      const int r = rowOfIa[size_t(d)];
      if (r > 0) Grid[r].Cells[4] = MergeWords(Grid[r].Cells[4], text);
    }
  }
}

void TRoutingGenerator::PromoteCommon() {
  const QString sel = QString::number(SelectedId);
  int ofId = 0;
  for (int r = 2; r < Grid.size(); ++r)
    if (Grid[r].Cells[3] == sel) ++ofId;
  // With a single row every address would be common and the whole list would move to "To all".
  if (ofId < 2) return;
  QStringList lists;
  QList<bool> counted;
  for (int r = 2; r < Grid.size(); ++r) {
    lists << Grid[r].Cells[4];
    counted << (FilterSelected || Radek[size_t(Grid[r].Element)].ID == SelectedId);
  }
  PromoteCommonAddresses(Grid[1].Cells[4], lists, counted);
  for (int r = 2; r < Grid.size(); ++r) Grid[r].Cells[4] = lists[r - 2];
}

void TRoutingGenerator::FillRangeLabels() {
  for (int r = 2; r < Grid.size(); ++r) Grid[r].Cells[1] = RangeLabel(Grid[r].Cells[0].toInt(), Interval());
}

// The order matters: FillGrid empties the cells, the exceptions must be complete before common
// ones are moved out, and Compose reads the finished cells.
void TRoutingGenerator::Refresh() {
  FillGrid();
  ShowTableExceptions();
  PromoteCommon();
  FillRangeLabels();
  Compose(false);
}

QList<TComposeRow> TRoutingGenerator::ComposeRows() const {
  QList<TComposeRow> rows;
  for (int r = 2; r < Grid.size(); ++r) rows.append({Grid[r].Cells[0], Grid[r].Cells[3], Grid[r].Cells[4]});
  return rows;
}

void TRoutingGenerator::Compose(bool useStoredId) {
  const int id = useStoredId ? StareId : SelectedId;
  const QString toAll = Grid.size() > 1 ? Grid[1].Cells[4] : QString();
  const int current = CurrentRow >= 2 && CurrentRow < Grid.size() ? textToInt(Grid[CurrentRow].Cells[0]) : -1;
  DataST = ComposeTableData(Interval(), id, toAll, ComposeRows(), current);
  // Without a station row there is no own IA to finish the table for, so DataST holds just the
  // groups and the error list stays as it was.
  if (current < 0) return;
  SeznamChyb = CheckIntervalOverlap(DataST, id);
  // The ID counts towards the length as well, hence the plus one.
  if (DataST.size() + 1 > MaxRoutingTable) SeznamChyb << TooLongText(id, int(DataST.size()) + 1);
}

QString TooLongText(int id, int size) {
  return QStringLiteral("Routing table too long (ID=") + QString::number(id) + QStringLiteral("): ") +
         QString::number(size) + QStringLiteral(" bytes, at most ") + QString::number(MaxRoutingTable);
}

void TRoutingGenerator::StoreTablesOfId() {
  // Each row's table is the ID's station groups with the "To all" list
  // merged into the row's own group: the groups are parsed once, and only
  // the table composed last is checked, as the window shows that one.
  const QString stored = QString::number(StareId);
  const QString toAll = Grid.size() > 1 ? Grid[1].Cells[4] : QString();
  QByteArray groups;
  int last = -1;
  for (int r = 2; r < Grid.size(); ++r) {
    if (Grid[r].Cells[3] != stored) continue;
    if (last < 0) groups = ComposeTableData(Interval(), StareId, toAll, ComposeRows(), -1);
    last = r;
    DataST = FinishTableData(groups, toAll, textToInt(Grid[r].Cells[0]));
    TRoutingRow &e = Radek[size_t(Grid[r].Element)];
    e.ST = BuildGeneratorRecord(e.CP, e.ID, DataST);
  }
  if (last < 0) return;
  SeznamChyb = CheckIntervalOverlap(DataST, StareId);
  if (DataST.size() + 1 > MaxRoutingTable) SeznamChyb << TooLongText(StareId, int(DataST.size()) + 1);
}

void TRoutingGenerator::SetFilter(bool selected) {
  if (selected) StoreTablesOfId();
  FilterSelected = selected;
  Refresh();
}

// The cells still belong to the former ID, so they are stored under StareId before it changes.
// Refresh composes with the former interval, which is why labels and table are made again once
// MainInterval and CurrentRow fit the new ID.
void TRoutingGenerator::SetSelectedId(int id) {
  StoreTablesOfId();
  SelectedId = qBound(0, id, MaxRoutingId);
  StareId = quint8(SelectedId);
  Refresh();
  MainInterval = PoleIntervalu[size_t(SelectedId)];
  FillRangeLabels();
  CurrentRow = FirstRowOfSelectedId();
  Compose(false);
}

void TRoutingGenerator::SetInterval(int n) {
  // The limits keep N a byte and never 0; a stored 0 is therefore replaced only when the user sets
  // a value.
  MainInterval = quint8(qBound(1, n, 255));
  PoleIntervalu[size_t(SelectedId)] = MainInterval;
  FillRangeLabels();
  Refresh();
}

void TRoutingGenerator::SetRowId(int gridRow, int id) {
  if (gridRow < 2 || gridRow >= Grid.size()) return;
  TGeneratorGridRow &g = Grid[gridRow];
  TRoutingRow &e = Radek[size_t(g.Element)];
  g.Cells[3] = QString::number(id);
  e.ID = quint8(id);
  if (e.ST.size() > 1) {
    // The ID is the byte before the check byte, so the record's checksum has to be renewed after
    // this.
    e.ST[e.ST.size() - 2] = char(id);
    RefreshRecordChecksum(e.ST);
  }
  g.Editable = !(id != SelectedId && FilterSelected);
}

int TRoutingGenerator::FirstRowOfSelectedId() const {
  const QString sel = QString::number(SelectedId);
  for (int r = 1; r < Grid.size(); ++r)
    if (Grid[r].Cells[3] == sel) return r;
  return 1;
}

// Returns false with nothing written when a table is too long or progress asks to stop; the error
// text is empty in the second case. On success this object takes over the copy, so afterwards the
// filter is on and the last ID is selected.
bool TRoutingGenerator::GenerateAll(network::TDBXML &db, int selectedStation, params::TSmerTab *image,
                                    const std::function<bool(int)> &progress, QString *error) {
  // Every ID is composed on a copy first, so that a table too long for a
  // port leaves the window and the database as they were.
  TRoutingGenerator next = *this;
  next.SetFilter(true);
  next.StoreTablesOfId();
  // Selecting an ID loads its cells from the records, and storing composes them anew for all its
  // rows.
  for (int i = 1; i <= MaxRoutingId; ++i) {
    next.SetSelectedId(i);
    next.StoreTablesOfId();
    // Half the divisor is added to round to the nearest percent; the last ID gives exactly 100.
    if (progress && !progress((i * 100 + MaxRoutingId / 2) / MaxRoutingId)) {
      if (error) error->clear();
      return false;
    }
  }
  QStringList tooLong;
  QSet<int> reported;
  for (const TRoutingRow &e : next.Radek) {
    const int size = int(ExtractTableData(e.ST).size()) + 1;
    if (e.ST.isEmpty() || size <= MaxRoutingTable || reported.contains(e.ID)) continue;
    reported.insert(e.ID);
    tooLong << TooLongText(e.ID, size);
  }
  if (!tooLong.isEmpty()) {
    if (error) *error = tooLong.join(u'\n') + u'\n' + QStringLiteral("Nothing was written.");
    return false;
  }
  *this = std::move(next);

  const network::TZalozkaXML mark = db.GetBookmark();
  if (!db.Active()) db.SetActive(true);
  const QByteArray stamp = network::NowTimeStamp();
  // Only stations with rows get a new section "ST"; the others (no module,
  // no address of the network) keep theirs.
  size_t k = 0;
  // The inner loop takes all neighbouring rows of one station and advances k, so each station's
  // section is written in one go.
  while (k < Radek.size()) {
    const int station = Radek[k].Veta;
    db.First();
    db.MoveBy(station - 1);
    QList<QByteArray> list;
    bool used[16] = {};
    for (; k < Radek.size() && Radek[k].Veta == station; ++k) {
      const TRoutingRow &e = Radek[k];
      if (e.CP < 1 || e.CP > 15) continue;
      const QByteArray record =
          e.ST.isEmpty() ? EmptyPortRecord(e.CP) : BuildGeneratorRecord(e.CP, e.ID, ExtractTableData(e.ST));
      list << record;
      used[e.CP] = true;
      if (image && station == selectedStation) {
        params::TDataST1 &t = (*image)[e.CP];
        const int count = quint8(record[0]);
        // The image holds the data from N up to the ID, counted from 1: record byte 2 becomes
        // Data[1], and port and check byte stay out.
        t.Delka = quint8(qMin(count, int(record.size()) - 3));
        for (int i = 1; i <= t.Delka; ++i) t.Data[size_t(i)] = quint8(record[i + 1]);
      }
    }
    if (db.Eof()) continue;
    // The list is shared with the rest of the program and is overwritten twice below, by loading
    // and by the new tables, so it is put back after each station.
    const QList<QByteArray> keep = params::RoutingTableList;
    // A port without a row (an IA above 254, no address fields) keeps the
    // table stored for it; only a port with nothing stored gets the empty one.
    LoadRoutingTablesFromDb(db);
    const QList<QByteArray> stored = params::RoutingTableList;
    // Fills up the list so that each of the ports 1 to 15 has a record in the section.
    for (int p = 1; p <= 15; ++p) {
      if (used[p]) continue;
      const auto old = std::find_if(stored.begin(), stored.end(),
                                    [p](const QByteArray &r) { return r.size() >= 2 && quint8(r[1]) == p; });
      list << (old != stored.end() ? *old : EmptyPortRecord(p));
    }
    params::RoutingTableList = list;
    WriteRoutingListToDb(db, stamp);
    params::RoutingTableList = keep;
  }
  db.GotoBookmark(mark);
  return true;
}

// Compares whole records, so a changed ID or N in a stored record counts as a change too; edits
// still in the cells do not show here.
bool TRoutingGenerator::TablesChanged() const {
  for (size_t k = 0; k < Radek.size() && k < RadekPuv.size(); ++k)
    if (Radek[k].ST != RadekPuv[k].ST) return true;
  return false;
}

}  // namespace routing
