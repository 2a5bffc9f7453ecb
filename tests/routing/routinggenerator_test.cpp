/*
 * Tests the composing, checking and storing of routing tables, first through free functions on
 * literal bytes, then through TRoutingGenerator over a small station database. In a table N comes
 * first, FF 91 and an IA open a group, FF 92 precedes the end of a range, FF 90 and the ID close
 * the table, and an address of 255 is written twice. The generator needs its rows first, from
 * BuildRows or filled in by hand, then Refresh for the grid, then Compose or GenerateAll. Grid row
 * 1 holds the to-all list and station rows start at 2.
 */
#include "routing/routinggenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <random>

#include "core/conversions.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/imagefromdb.h"
#include "params/samplestation_test.h"
#include "params/stationimage.h"
#include "routing/relaytables.h"
#include "support/testutil.h"

using namespace routing;
using namespace Qt::StringLiterals;

namespace {

using testsupport::hex;
QString spaced(const QByteArray &b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }

// A record of Port carrying the table bytes (ID included).
QByteArray record(int port, const QByteArray &table) {
  // The length byte counts only the table, so the whole record is three bytes longer: length, port
  // and check byte surround it. The check byte is computed over everything before it and must be
  // appended last.
  QByteArray r;
  r.append(char(table.size()));
  r.append(char(port));
  r.append(table);
  r.append(char(CheckByte(r)));
  return r;
}

// Port 2 is used both in CP and inside the record, so the two agree. An empty table gives an empty
// ST, not a record of length 0.
TRoutingRow row(int ia, int id, const QByteArray &table, int station = 1) {
  TRoutingRow r;
  r.Sit = 0x1234;
  r.Log = quint16(ia);
  r.CP = 2;
  r.ID = quint8(id);
  r.ST = table.isEmpty() ? QByteArray() : record(2, table);
  r.Veta = station;
  return r;
}

}  // namespace

TEST(RoutingComposition, StationGroupsAndToAllMergedIntoTheCurrentStation) {
  const QList<TComposeRow> rows = {{u"5"_s, u"4"_s, u"17 30-33"_s},
                                   {u"9"_s, u"4"_s, u"2"_s},
                                   {u"12"_s, u"4"_s, QString()},
                                   {u"7"_s, u"3"_s, u"99"_s}};
  // Only rows of ID 4 take part, so the 99 of the ID 3 row is missing. The to-all address 40
  // (0x28) joins the group of IA 9, the current station, and IA 12 gets no group because its list
  // is empty.
  const QByteArray current9 = ComposeTableData(4, 4, u"40"_s, rows, 9);
  EXPECT_EQ(spaced(current9), u"04 FF 91 05 11 1E FF 92 21 FF 91 09 02 28 FF 90");
  EXPECT_EQ(spaced(BuildGeneratorRecord(2, 4, current9)).left(5), u"11 02");
  // The composed bytes end at FF 90 without the ID; the record builder adds it. 16 composed bytes
  // and the ID make 17 (0x11), and with length, port and check byte the record has 20.
  const QByteArray rec = BuildGeneratorRecord(2, 4, current9);
  EXPECT_EQ(rec.size(), 20);
  EXPECT_EQ(quint8(rec[18]), 4);
  EXPECT_EQ(CheckByte(rec.left(19)), quint8(rec[19]));

  // IA 12 has no addresses of its own, yet as the current station it gets a group to hold the
  // to-all address.
  EXPECT_EQ(spaced(ComposeTableData(4, 4, u"40"_s, rows, 12)),
            u"04 FF 91 05 11 1E FF 92 21 FF 91 09 02 FF 91 0C 28 FF 90");
  // A to-all range goes to the end of the group, past a range of the group.
  EXPECT_EQ(spaced(ComposeTableData(4, 4, u"40-42"_s, rows, 5)),
            u"04 FF 91 05 11 1E FF 92 21 28 FF 92 2A FF 91 09 02 FF 90");
  // 255 then 145 and 9 in the group of IA 5 only look like the header of IA 9:
  // the to-all address still goes to IA 9.
  const QList<TComposeRow> escaped = {{u"5"_s, u"4"_s, u"255 145 9"_s}, {u"9"_s, u"4"_s, u"2"_s}};
  EXPECT_EQ(spaced(ComposeTableData(4, 4, u"40"_s, escaped, 9)),
            u"04 FF 91 05 FF FF 91 09 FF 91 09 02 28 FF 90");
  // No current station row: N and the groups only.
  EXPECT_EQ(spaced(ComposeTableData(4, 4, u"40"_s, rows, -1)), u"04 FF 91 05 11 1E FF 92 21 FF 91 09 02");
}

// Fixes how odd input is read. A number is reduced to a byte, so 300 gives 44 (0x2C); digits past
// the third are dropped, so 1234 gives 123 (0x7B); a letter between digits is skipped, so 5a6
// gives 56 (0x38). 255 is doubled even as the end of a range, and an empty list adds no group
// header at all.
TEST(RoutingComposition, AddressListSyntax) {
  const struct {
    const char16_t *list;
    const char *bytes;
  } cases[] = {
      {u"5 7", "ff910105 07"},
      {u"5,7", "ff910105 07"},
      {u"5  7", "ff910105 07"},
      {u"300", "ff91012c"},
      {u"1234", "ff91017b"},
      {u"255", "ff9101ffff"},
      {u"250-255", "ff9101fa ff92ffff"},
      {u"5a6", "ff910138"},
      {u"", ""},
  };
  for (const auto &c : cases) {
    QByteArray data;
    ParseAddressList(data, 1, QString::fromUtf16(c.list), false);
    EXPECT_EQ(data.toHex(), QByteArray(c.bytes).replace(' ', "")) << QString::fromUtf16(c.list).toStdString();
  }
}

TEST(RoutingComposition, OverlapErrors) {
  // The parser appends to what is already there, so the groups of IA 5 and IA 9 follow the N byte.
  // Address 17 lies within 15-20 and is the one both groups share.
  QByteArray data(1, char(4));
  ParseAddressList(data, 5, u"17"_s, false);
  ParseAddressList(data, 9, u"15-20"_s, false);
  data.append("\xFF\x90", 2);
  EXPECT_EQ(CheckIntervalOverlap(data, 3), QStringList{u"Interval overlap on IA5 - 9 Station : 17 (ID=3)"_s});
  // The groups hold 17 (0x11) and 18 (0x12): neighbouring addresses are no overlap.
  EXPECT_TRUE(CheckIntervalOverlap(hex("04ff910511ff910912ff90"), 3).isEmpty());
}

TEST(RoutingComposition, RangeLabelsAndRecordGroups) {
  // With N addresses per port, number k covers (k - 1) * N + 1 to k * N: 3 and 4 give 9..12.
  EXPECT_EQ(RangeLabel(3, 4), u"   9.. 12 "_s);
  // The bounds wrap at 256: 397..400 is shown as 141..144.
  EXPECT_EQ(RangeLabel(100, 4), u" 141..144 "_s);
  EXPECT_EQ(RangeLabel(7, 1), u"   7      "_s);
  const auto groups = RecordGroups(record(2, hex("04ff910511 1eff9221 ff9109ffff ff9003")));
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0], std::make_pair(5, u"17 30-33"_s));
  EXPECT_EQ(groups[1], std::make_pair(9, u"255"_s));
  // Merging compares whole words, so the repeated 30-33 is kept once, but an address inside a
  // range would not be noticed by its text alone.
  EXPECT_EQ(MergeWords(u" 17 30-33 "_s, u"30-33 40"_s), u"17 30-33 40"_s);
}

TEST(RoutingComposition, CommonAddressesMoveToTheToAllRow) {
  QString toAll;
  // The flags choose the lists that take part. 40 is in the first three and moves out of them; the
  // fourth, which lacks it, is not selected and so neither blocks the move nor changes.
  QStringList lists = {u"40 17"_s, u"2 40"_s, u"40"_s, u"99"_s};
  PromoteCommonAddresses(toAll, lists, {true, true, true, false});
  EXPECT_EQ(toAll, u"40"_s);
  EXPECT_EQ(lists, (QStringList{u"17"_s, u"2"_s, QString(), u"99"_s}));
}

TEST(RoutingInputChecks, IdenticalAndCommonTargetTables) {
  // The first table sends address 17 to IA 5, the second address 18 to IA 9, so they differ and
  // share no address.
  const QByteArray a = hex("04ff910511ff9002"), b = hex("04ff910912ff9002");
  // Identical tables: nothing; different tables sharing nothing: one error.
  EXPECT_TRUE(CheckInputTables({row(5, 2, a), row(6, 2, a)}).isEmpty());
  EXPECT_EQ(
      CheckInputTables({row(5, 2, a), row(6, 2, b)}),
      QStringList{u"For ID = 2 there aren't identical tables and there isn't common destination address"_s});
  // Address 40 behind each station's own IA, or sent to IA 5 by both: fine.
  EXPECT_TRUE(
      CheckInputTables({row(5, 3, hex("04ff910528ff9003")), row(6, 3, hex("04ff910628ff9003"))}).isEmpty());
  EXPECT_TRUE(
      CheckInputTables({row(5, 3, hex("04ff910528ff9003")), row(6, 3, hex("04ff91052811ff9003"))}).isEmpty());
  // Crossed: both reported.
  EXPECT_EQ(CheckInputTables({row(5, 3, hex("04ff910628ff9003")), row(6, 3, hex("04ff910528ff9003"))}),
            (QStringList{u"Address of common target 40 There isn't behind own address 5 (ID=3)"_s,
                         u"Address of common target 40 There isn't behind own address 6 (ID=3)"_s}));
  // IDs above 15 are not checked.
  EXPECT_TRUE(CheckInputTables({row(5, 16, a), row(6, 16, b)}).isEmpty());
}

namespace {

// The input checks as the rules state them, over the full destination sets.
QStringList oracleInputChecks(const std::vector<TRoutingRow> &rows) {
  // The messages are collected in two passes over the IDs, in the order CheckInputTables must
  // report them, since the test compares the complete lists.
  QStringList errors;
  struct Walk {
    std::vector<int> taken;
    std::vector<TRoutingSets> sets;
    std::bitset<256> common;
    bool identical = true;
  };
  // Takes the rows of one ID in order and stops after the row that settles the question. The row
  // that ends the walk is still counted in taken and sets, which callers rely on when they ask for
  // at least two rows.
  auto walk = [&](int id, bool untilUnrelated) {
    Walk w;
    QByteArray reference;
    for (int k = 0; k < int(rows.size()); ++k) {
      if (rows[size_t(k)].ID != id) continue;
      const QByteArray data = ExtractTableData(rows[size_t(k)].ST);
      w.sets.push_back(DecodeRoutingSets(data));
      std::bitset<256> u;
      // Union of the addresses of destinations 1 to 255; index 0 is left out.
      for (int d = 1; d <= 255; ++d) u |= w.sets.back()[size_t(d)];
      w.taken.push_back(k);
      // The first row seeds the common set and the reference table. Starting the intersection from
      // the empty set would leave it empty for good.
      if (w.taken.size() == 1) {
        w.common = u;
        reference = data;
        continue;
      }
      w.common &= u;
      if (data != reference) w.identical = false;
      // The first pass can stop once nothing is common. The second must go on while the tables are
      // still identical: two equal tables without addresses share nothing, but only a third,
      // different one makes that an error.
      if (untilUnrelated ? !w.identical && w.common.none() : w.common.none()) break;
    }
    return w;
  };
  for (int id = 1; id <= 15; ++id) {
    const Walk w = walk(id, false);
    // Identical tables, a single row or no common address leave nothing to compare in this pass.
    if (w.common.none() || w.identical || w.taken.size() < 2) continue;
    for (int x = 0; x < 256; ++x) {
      if (!w.common.test(size_t(x))) continue;
      std::vector<int> d;
      for (const TRoutingSets &s : w.sets) d.push_back(FindDestinationOfAddress(s, x));
      // When all rows send the address to the same IA it is accepted, even if that IA belongs to
      // only one of them. For destinations 6 and 5 at stations 5 and 6, both rows are reported.
      if (std::count(d.begin(), d.end(), d.front()) == int(d.size())) continue;
      for (size_t e = 0; e < d.size(); ++e)
        if (d[e] != rows[size_t(w.taken[e])].Log)
          errors << u"Address of common target %1 There isn't behind own address %2 (ID=%3)"_s.arg(x)
                        .arg(rows[size_t(w.taken[e])].Log)
                        .arg(id);
    }
  }
  // A separate loop, so that these messages for all IDs come after the common-target messages,
  // even those of a higher ID.
  for (int id = 1; id <= 15; ++id) {
    const Walk w = walk(id, true);
    if (w.taken.size() >= 2 && !w.identical && w.common.none())
      errors << u"For ID = %1 there aren't identical tables and there isn't common destination address"_s.arg(
          id);
  }
  return errors;
}

// Every pair of destinations 1..255 sharing addresses, in scan order.
QStringList oracleOverlap(const QByteArray &data, int id) {
  const TRoutingSets sets = DecodeRoutingSets(data);
  QStringList errors;
  // Visits each pair once with the lower IA first, which gives the order and the wording of the
  // messages.
  for (int c = 1; c <= 254; ++c)
    for (int d = c + 1; d <= 255; ++d) {
      const std::bitset<256> shared = sets[size_t(c)] & sets[size_t(d)];
      if (sets[size_t(d)].none() || shared.none()) continue;
      QStringList items;
      for (int a = 0; a < 256; ++a)
        if (shared.test(size_t(a))) items << QString::number(a);
      errors << u"Interval overlap on IA%1 - %2 Station : %3 (ID=%4)"_s.arg(c)
                    .arg(d)
                    .arg(items.join(u' '))
                    .arg(id);
    }
  return errors;
}

}  // namespace

// Random small tables of a few IDs: the checks agree with a full scan, and
// the tables stored for an ID are the ones composed for each of its rows.
TEST(RoutingInputChecks, RandomTablesMatchAFullScan) {
  // The fixed seed repeats the same tables on each run with the same standard library, so a
  // failing round can be run again.
  std::mt19937 rng(28);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // About one address in ten is 255, to reach the doubled form; the others stay within 1 to 30, so
  // that groups and stations often share some.
  auto address = [&] { return pick(0, 9) == 0 ? 255 : pick(1, 30); };
  int overlaps = 0, inputErrors = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<TRoutingRow> rows;
    const int count = pick(2, 8);
    for (int i = 0; i < count; ++i) {
      const int ia = pick(1, 12), id = pick(1, 3);
      QByteArray table(1, char(pick(1, 4)));
      QString list;
      for (int g = pick(0, 3); g > 0; --g) {
        table += QByteArray("\xFF\x91", 2) + char(pick(1, 12));
        for (int a = pick(1, 4); a > 0; --a) {
          const int v = address();
          table += v == 255 ? QByteArray("\xFF\xFF", 2) : QByteArray(1, char(v));
          // A range ends at most at 35, so its end byte never needs doubling, and an address of
          // 255 never starts one.
          if (v < 250 && pick(0, 3) == 0) table += QByteArray("\xFF\x92", 2) + char(v + pick(1, 5));
        }
      }
      // The ID in the table has to match the row's ID, because the checks select rows by the
      // latter.
      table += QByteArray("\xFF\x90", 2) + char(id);
      rows.push_back(row(ia, id, table, i + 1));
    }
    const QStringList expected = oracleInputChecks(rows);
    inputErrors += int(expected.size());
    ASSERT_EQ(CheckInputTables(rows), expected) << round;
    for (const TRoutingRow &r : rows) {
      const QByteArray data = ExtractTableData(r.ST);
      const QStringList overlap = oracleOverlap(data, r.ID);
      overlaps += int(overlap.size());
      ASSERT_EQ(CheckIntervalOverlap(data, r.ID), overlap) << round;
    }

    // The same rows in the generator's grid, with lists and a "To all" list.
    TRoutingGenerator g;
    // These fields are set by hand in place of BuildRows. The selected ID comes from an existing
    // row, so at least one grid row passes the filter below.
    g.Radek = rows;
    g.MainInterval = 4;
    g.SelectedId = g.StareId = quint8(rows.front().ID);
    g.Refresh();
    ASSERT_GE(g.Grid.size(), 3);
    for (int r = 2; r < g.Grid.size(); ++r)
      if (pick(0, 1)) g.Grid[r].Cells[4] = u"%1 %2-%3"_s.arg(pick(1, 30)).arg(pick(31, 40)).arg(pick(41, 60));
    g.Grid[1].Cells[4] = pick(0, 1) ? u"%1 255"_s.arg(pick(1, 30)) : QString();
    std::vector<QByteArray> composed(g.Radek.size());
    for (int r = 2; r < g.Grid.size(); ++r) {
      // Only rows of the selected ID are composed. The others keep an empty entry in composed and
      // are not compared later.
      if (g.Grid[r].Cells[3] != QString::number(g.StareId)) continue;
      g.CurrentRow = r;
      g.Compose(true);
      // A grid row names its row in Radek through Element; results are filed under that index and
      // not under the grid position.
      const TRoutingRow &e = g.Radek[size_t(g.Grid[r].Element)];
      composed[size_t(g.Grid[r].Element)] = BuildGeneratorRecord(e.CP, e.ID, g.DataST);
    }
    // Compose leaves its findings here. The list is kept as it stands after the last composed row,
    // because storing must end with the same one.
    const QStringList lastErrors = g.SeznamChyb;
    // Storing has to visit every row of the ID by itself. Starting from the to-all row shows that
    // it does not depend on the current row and puts it back afterwards.
    g.CurrentRow = 1;
    g.StoreTablesOfId();
    for (size_t k = 0; k < g.Radek.size(); ++k) {
      if (!composed[k].isEmpty()) {
        EXPECT_EQ(g.Radek[k].ST, composed[k]) << round << " row " << k;
      }
    }
    EXPECT_EQ(g.SeznamChyb, lastErrors) << round;
    EXPECT_EQ(g.CurrentRow, 1);
  }
  // The rounds exercise both kinds of findings.
  EXPECT_GT(overlaps, 50);
  EXPECT_GT(inputErrors, 50);
}

// The generator over a network database: three QX-200E stations with IA
// 5, 6 and 7 on port 2.
class RoutingGeneratorDb : public paramstest::SampleModules {
 protected:
  void SetUp() override {
    SampleModules::SetUp();
    paramstest::SampleQx200E();
    network::ClearNetwork();
    db.SetActive(true);
    // Station s gets IA 4 + s. ROUTTAB1 counts ports from 0, so its 1 is the same port as the 2 in
    // AddressEntryPort. The four address lists run in parallel and must grow together, one element
    // each per entry.
    for (int s = 1; s <= 3; ++s) {
      db.Append();
      db.SetPol("VF", "MODUL", QStringLiteral("6"));
      db.SetPol("VF", "ADR1", "1234");
      db.SetPol("VF", "LADR1", QString::number(4 + s));
      db.SetPol("VF", "ROUTTAB1", "1");
      auto &n = network::Net();
      n.AddressEntryIa << quint16(4 + s);
      n.AddressEntryNa << 0x1234;
      n.AddressEntryStation << quint16(s);
      n.AddressEntryPort << 2;
    }
  }
  void TearDown() override {
    network::ClearNetwork();
    params::RoutingTableList.clear();
    SampleModules::TearDown();
  }
  void store(int station, const QByteArray &table) {
    // MoveBy is relative, so the walk starts from the first record. The database stays on the
    // chosen station, and callers may read its fields right after.
    db.First();
    db.MoveBy(station - 1);
    db.SetPol("ST", "ST1", core::BytesToHexText(record(2, table)));
  }
  network::TDBXML db;
};

TEST_F(RoutingGeneratorDb, RowsCommonAddressesAndGeneration) {
  store(1, hex("04ff91052811ff9002"));
  store(2, hex("04ff910628ff9002"));
  store(3, hex("04ff910728ff9002"));
  params::TDataST1 edited;
  edited.Delka = 9;
  const QByteArray own = hex("04ff91052811ff9002");
  // Table bytes start at Data[1], hence the shift by one; Delka is the 9 bytes including the ID.
  for (int i = 0; i < own.size(); ++i) edited.Data[size_t(i + 1)] = quint8(own[i]);
  TRoutingGenerator g;
  QStringList messages;
  g.BuildRows(db, 2, edited, [&](const QString &m) { messages << m; });
  ASSERT_EQ(g.Radek.size(), 3u);
  EXPECT_EQ(g.Radek[0].ID, 2);
  EXPECT_EQ(g.SelectedId, 2);
  EXPECT_EQ(g.MainInterval, 4);  // N of the current record's port 2
  EXPECT_TRUE(messages.isEmpty());
  g.Refresh();
  ASSERT_EQ(g.Grid.size(), 5);
  EXPECT_EQ(g.Grid[1].Cells[4], u"40"_s);  // 40 routed to itself everywhere
  EXPECT_EQ(g.Grid[2].Cells[4], u"17"_s);
  EXPECT_EQ(g.Grid[3].Cells[4], QString());

  // For the second station the to-all address 40 belongs behind its own IA 6, while 17 stays
  // behind IA 5. That makes 12 table bytes, the ID 2 being the last, and the image entry of port 2
  // must hold the same table.
  params::TSmerTab image{};
  g.GenerateAll(db, 2, &image, {});
  db.First();
  db.MoveBy(1);
  EXPECT_EQ(db.GetPol("ST", "ST1"), core::BytesToHexText(record(2, hex("04ff910511ff910628ff9002"))));
  EXPECT_EQ(db.GetPol("ST", "ST2"), core::BytesToHexText(EmptyPortRecord(1)));
  EXPECT_EQ(image[2].Delka, 12);
  EXPECT_EQ(image[2].Data[12], 2);
  EXPECT_TRUE(g.TablesChanged());
}

// A stored N of 0 is shown and written back as 0 for every ID until the user
// changes it; a port without a table of its own starts with N 1.
TEST_F(RoutingGeneratorDb, StoredNumberOfPortAddresses0IsKept) {
  store(1, hex("00ff91052811ff9002"));
  store(2, hex("00ff9003"));
  store(3, hex("00ff910728ff9002"));
  // N is the third byte of a record, after length and port; -1 means that no usable record is
  // stored.
  auto storedN = [&](int station) {
    db.First();
    db.MoveBy(station - 1);
    const QByteArray r = QByteArray::fromHex(db.GetPol("ST", "ST1").toLatin1());
    return r.size() > 2 ? int(quint8(r[2])) : -1;
  };
  params::TDataST1 edited;
  const QByteArray own = hex("00ff91052811ff9002");
  edited.Delka = quint8(own.size());
  for (int i = 0; i < own.size(); ++i) edited.Data[size_t(i + 1)] = quint8(own[i]);
  // The unchanged round has to run first: it writes the 0 back, and the second round then starts
  // from it and sets 3.
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    TRoutingGenerator g;
    g.BuildRows(db, 2, edited, {});
    g.Refresh();
    EXPECT_EQ(g.Interval(), 0);
    EXPECT_TRUE(g.DataST.startsWith('\0'));
    if (changed) g.SetInterval(3);
    params::TSmerTab image{};
    ASSERT_TRUE(g.GenerateAll(db, 1, &image, {}));
    EXPECT_EQ(storedN(1), changed ? 3 : 0);
    EXPECT_EQ(storedN(3), changed ? 3 : 0);
    EXPECT_EQ(storedN(2), 0);  // ID 3, not changed
    EXPECT_EQ(image[2].Data[1], changed ? 3 : 0);
  }

  TRoutingGenerator fresh;
  // None of the stations uses port 5 and the edited table is empty, so no stored N can be taken
  // over.
  fresh.BuildRows(db, 5, params::TDataST1{}, {});
  fresh.Refresh();
  EXPECT_EQ(fresh.Interval(), 1);
}

TEST_F(RoutingGeneratorDb, PortsDuplicatesHighIasAndEmptyRecords) {
  auto &n = network::Net();
  n.AddressEntryIa << 300 << 8;
  n.AddressEntryNa << 0x1234 << 0x1234;
  n.AddressEntryStation << 3 << 3;
  n.AddressEntryPort << 2 << 2;
  db.First();
  db.MoveBy(2);
  db.SetPol("VF", "ADR2", "1234");
  db.SetPol("VF", "LADR2", "300");
  db.SetPol("VF", "ROUTTAB2", "0");  // port 1
  db.SetPol("VF", "ADR3", "1234");
  db.SetPol("VF", "LADR3", "8");
  db.SetPol("VF", "ROUTTAB3", "1");  // port 2 again
  // Without a module the station is passed over as a whole, so its IA of 300 causes no message
  // either.
  db.SetPol("VF", "MODUL", "0");
  db.First();
  TRoutingGenerator g;
  QStringList messages;
  g.BuildRows(db, 2, params::TDataST1{}, [&](const QString &m) { messages << m; });
  EXPECT_EQ(g.Radek.size(), 2u);  // station 3 has no module
  EXPECT_TRUE(messages.isEmpty());

  db.First();
  db.MoveBy(2);
  db.SetPol("VF", "MODUL", QStringLiteral("6"));
  // Building again on the same generator replaces the rows: three are expected, not the two
  // earlier ones plus three.
  g.BuildRows(db, 2, params::TDataST1{}, [&](const QString &m) { messages << m; });
  // IA 7 on port 2; IA 300 refused; IA 8 again on port 2 of the same station.
  ASSERT_EQ(g.Radek.size(), 3u);
  EXPECT_EQ(messages, QStringList{u"The station has got the interface address (300) greater than 254"_s});
  EXPECT_EQ(g.Radek[2].Log, 7);

  g.Refresh();
  params::TSmerTab image{};
  g.GenerateAll(db, 0, &image, {});
  db.First();
  // Station 1 has no stored table, so its row has ID 0 and port 2 receives the empty record.
  EXPECT_EQ(db.GetPol("ST", "ST1"), core::BytesToHexText(EmptyPortRecord(2)));
  EXPECT_TRUE(g.TablesChanged());  // the selected ID 0 is composed again
}

TEST_F(RoutingGeneratorDb, ASharedTableTooLongForAPortIsRefusedAndNothingIsWritten) {
  // 76 stations of ID 2, each with an exception range of its own: the
  // shared table needs N, 76 groups "FF 91 ia a FF 92 b" and FF 90, then
  // the ID: 536 bytes.
  auto &n = network::Net();
  // The fixture already holds stations 1 to 3, so 73 more make 76, with IAs up to 80.
  for (int s = 4; s <= 76; ++s) {
    db.Append();
    db.SetPol("VF", "MODUL", QStringLiteral("6"));
    db.SetPol("VF", "ADR1", "1234");
    db.SetPol("VF", "LADR1", QString::number(4 + s));
    db.SetPol("VF", "ROUTTAB1", "1");
    n.AddressEntryIa << quint16(4 + s);
    n.AddressEntryNa << 0x1234;
    n.AddressEntryStation << quint16(s);
    n.AddressEntryPort << 2;
  }
  QStringList stored;
  // Station s routes the range 2s to 2s + 1. The ranges do not touch each other, so there is no
  // common address to move to the to-all row, and the highest, 153, needs no doubling.
  for (int s = 1; s <= 76; ++s) {
    QByteArray table = hex("04ff91");
    table.append(char(4 + s)).append(char(2 * s)).append("\xff\x92", 2).append(char(2 * s + 1));
    table.append(hex("ff9002"));
    store(s, table);
    stored << db.GetPol("ST", "ST1");
  }
  // The edited table is the shortest one with ID 2: N 4, FF 90 and the ID, without any group.
  params::TDataST1 edited;
  edited.Delka = 4;
  edited.Data[1] = 4, edited.Data[2] = 0xFF, edited.Data[3] = 0x90, edited.Data[4] = 2;
  TRoutingGenerator g;
  g.BuildRows(db, 2, edited, {});
  ASSERT_EQ(g.Radek.size(), 76u);
  g.Refresh();
  g.CurrentRow = 2;
  g.Compose(false);
  // The composed table is shown whole and flagged.
  EXPECT_EQ(g.DataST.size(), 1 + 76 * 7 + 2);
  EXPECT_TRUE(g.SeznamChyb.contains(TooLongText(2, 536)));

  params::TSmerTab image{};
  params::TSmerTab before = image;
  QString error;
  // The length has to be checked for all tables before the first write, or some stations would
  // hold the new table and others the old one.
  EXPECT_FALSE(g.GenerateAll(db, 1, &image, {}, &error));
  EXPECT_EQ(error, u"Routing table too long (ID=2): 536 bytes, at most 255\nNothing was written."_s);
  for (int s = 1; s <= 76; ++s) {
    db.First();
    db.MoveBy(s - 1);
    EXPECT_EQ(db.GetPol("ST", "ST1"), stored[s - 1]) << s;
  }
  EXPECT_EQ(image[2].Delka, before[2].Delka);
  EXPECT_FALSE(g.TablesChanged());  // the window keeps what it showed

  // Split into IDs 2, 3 and 4 of 35, 35 and 6 stations, every table fits.
  for (int r = 2; r < g.Grid.size(); ++r)
    if (g.Grid[r].Element >= 35) g.SetRowId(r, g.Grid[r].Element >= 70 ? 4 : 3);
  // Thirty-five groups need 1 + 35 * 7 + 2 + 1 = 249 bytes. One more would make 256, past the
  // limit of 255.
  EXPECT_TRUE(g.GenerateAll(db, 1, &image, {}, &error)) << error.toStdString();
  db.First();
  const QByteArray first = core::HexToBinary(db.GetPol("ST", "ST1").toLatin1());
  EXPECT_EQ(quint8(first[0]), 1 + 35 * 7 + 2 + 1);
  EXPECT_EQ(first.size(), quint8(first[0]) + 3);
}

TEST_F(RoutingGeneratorDb, StationsWithoutRowsKeepTheirTables) {
  store(1, hex("04ff910528ff9002"));
  store(3, hex("04ff910711ff9002"));
  db.First();
  db.MoveBy(2);
  db.SetPol("VF", "MODUL", "0");  // no module: no row
  // Read while the database is on station 3, to compare after generation. Its table must survive
  // although GenerateAll rewrites the stations that do have rows.
  const QString kept = db.GetPol("ST", "ST1");
  TRoutingGenerator g;
  g.BuildRows(db, 2, params::TDataST1{}, {});
  ASSERT_EQ(g.Radek.size(), 2u);
  g.Refresh();
  params::TSmerTab image{};
  ASSERT_TRUE(g.GenerateAll(db, 0, &image, {}));
  db.First();
  db.MoveBy(2);
  EXPECT_EQ(db.GetPol("ST", "ST1"), kept);
  db.First();
  EXPECT_NE(db.GetPol("ST", "ST1"), QString());
}

TEST_F(RoutingGeneratorDb, APortWithoutARowKeepsItsStoredTable) {
  // Station 1 also carries IA 300 on port 1: no row can be made for it, so
  // the table stored for port 1 (ID 3) must survive "&Ok".
  auto &n = network::Net();
  // Inserted at index 1, the new entry follows the first one of station 1, so the entries stay
  // grouped by station. The same index is needed in all four lists.
  n.AddressEntryIa.insert(1, 300);
  n.AddressEntryNa.insert(1, 0x1234);
  n.AddressEntryStation.insert(1, 1);
  n.AddressEntryPort.insert(1, 1);
  db.First();
  db.SetPol("VF", "ADR2", "1234");
  db.SetPol("VF", "LADR2", "300");
  db.SetPol("VF", "ROUTTAB2", "0");  // port 1
  store(1, hex("04ff910528ff9002"));
  // A complete record for port 1: 8 table bytes that send address 40 to IA 12 under ID 3. The
  // check byte 9D brings the sum 0x363 to 0x400.
  const QByteArray port1 = hex("080104ff910c28ff90039d");
  db.SetPol("ST", "ST2", core::BytesToHexText(port1));

  TRoutingGenerator g;
  QStringList messages;
  g.BuildRows(db, 2, params::TDataST1{}, [&](const QString &m) { messages << m; });
  ASSERT_EQ(g.Radek.size(), 3u);
  EXPECT_EQ(messages, QStringList{u"The station has got the interface address (300) greater than 254"_s});
  g.Refresh();
  params::TSmerTab image{};
  ASSERT_TRUE(g.GenerateAll(db, 0, &image, {}));

  db.First();
  QStringList names, values;
  // The whole ST section is read because the kept record may move to another field: the ports with
  // rows are written first, so it cannot be looked up by its old name.
  db.VyberSeznam("ST", names, values);
  QList<QByteArray> records;
  for (const QString &v : std::as_const(values)) records << core::HexToBinary(v.toLatin1());
  ASSERT_EQ(records.size(), 15);
  EXPECT_EQ(quint8(records[0][1]), 2);  // the row's port first
  EXPECT_TRUE(records.contains(port1)) << values.join(u' ').toStdString();
  EXPECT_FALSE(records.contains(EmptyPortRecord(1)));
  EXPECT_TRUE(records.contains(EmptyPortRecord(3)));  // nothing stored there: empty as before
}
