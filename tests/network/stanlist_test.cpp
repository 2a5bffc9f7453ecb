/*
 * Exercises station lists, NA lists and column descriptors through small in-memory databases and
 * hand-built stations. One group of tests writes records as text, loads them into a TStanList and
 * checks what became of odd fields; the others fill lists directly and check removal, sorting and
 * the active NA. State outside the lists matters: the module source, the network number question
 * and the network that ReadNetwork builds outlive a single call, so tests install or reset them
 * explicitly. ScriptedDialogs collects messages, which lets error reports be asserted by count and
 * text.
 */
#include "network/stanlist.h"

#include <gtest/gtest.h>

#include "network/moduleaddrs.h"
#include "network/networkmodel.h"
#include "network/tdbxml.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace network;

namespace {

using testsupport::S;

// Module 5 has two addresses, every other id one.
class FakeModules : public ModuleAddrSource {
 public:
  // The source is process-wide, so an instance must stay alive while stations load, and its
  // destructor has to unhook it or later tests would call a dead object.
  FakeModules() { SetModuleAddrSource(this); }
  ~FakeModules() override { SetModuleAddrSource(nullptr); }
  int ModuleAddrCount(int moduleId) const override { return moduleId == 5 ? 2 : 1; }
};

// Module and serial number are kept as text so that records can carry values that are no numbers.
struct Rec {
  const char *shortName, *name, *module, *sn;
  QList<std::array<int, 2>> addrs;  // {NA, IA}
};

// The new record stays current afterwards, and tests rely on this to overwrite single fields with
// SetPol. Address fields count from 1: the first pair lands in ADR1 and LADR1.
void AddRecord(TDBXML &db, const Rec &r) {
  db.Add();
  db.SetPol("ZM", "ZKRATKA", r.shortName);
  db.SetPol("ZM", "NAZEV", S(r.name));
  db.SetPol("VF", "MODUL", r.module);
  db.SetPol("VF", "ADRUNI", r.sn);
  for (int i = 0; i < r.addrs.size(); ++i)
    db.SetSevatAddr(i + 1, quint16(r.addrs[i][0]), quint16(r.addrs[i][1]), 0);
}

// Addresses are set by a number starting at 1, whereas GetStationAddrPtr starts at 0. The caller
// hands ownership on to AddItem.
std::unique_ptr<TStation> Station(const char *shortName, const char *name, int sn,
                                  QList<std::array<int, 2>> addrs, TStationTypeSet types = stDbf) {
  auto s = std::make_unique<TStation>();
  s->SetShortName(S(shortName));
  s->SetName(S(name));
  s->SetSN(sn);
  for (int i = 0; i < addrs.size(); ++i)
    s->SetStationAddr(i + 1, {quint16(addrs[i][0]), quint16(addrs[i][1]), 0, false});
  s->FStanType = types;
  return s;
}

// A station with an empty short name still yields a piece, so a trailing comma, as in "a,b,c,d,",
// means that the unnamed station is last.
QString Order(const TStanList &l) {
  QStringList out;
  for (int i = 0; i < l.Count(); ++i) out << l.Item(i)->ShortName();
  return out.join(u',');
}

TEST(StationList, LoadsEveryRecordOfTheDatabase) {
  FakeModules modules;
  TDBXML db;
  db.SetActive(true);  // no file: an empty network
  AddRecord(db, {"A", "Alpha", "5", "1001", {{0x100, 1}, {0x200, 7}}});
  AddRecord(db, {"B", "Beta", "junk", "x", {{0x100, 2}, {0x300, 3}}});  // one address read, no module
  AddRecord(db, {"C", "Gamma", "", "1003", {{0, 4}}});                  // NA 0x8200: not valid
  // AddRecord left C current; going back to the first record makes the next SetPol spoil the
  // second address of A instead.
  db.First();
  db.SetPol("VF", "ADR2", "zz");  // a failed read gives the empty entry

  TStanList list;
  ASSERT_TRUE(LoadStationsFromDbf(list, db, stDbf));
  EXPECT_TRUE(db.Active());
  // Loading walks the database to its end and leaves it there, still active.
  EXPECT_TRUE(db.Eof());
  ASSERT_EQ(list.Count(), 3);

  const TStation &a = *list.Item(0);
  EXPECT_EQ(a.ModuleId(), 5);
  EXPECT_EQ(a.SN(), 1001);
  EXPECT_EQ(a.Name(), S("Alpha"));
  EXPECT_EQ(a.FStanType, stDbf);
  EXPECT_EQ(a.FDbf, &db);
  EXPECT_EQ(a.FDbfPos, 0);
  ASSERT_EQ(a.StationAddrCount(), 2);
  EXPECT_TRUE(a.GetStationAddrPtr(0)->Valid);
  // The unreadable "zz" still takes up an entry, so A keeps two addresses, but that entry is not
  // valid.
  EXPECT_EQ(a.GetStationAddrPtr(1)->NA, 0x8200);
  EXPECT_FALSE(a.GetStationAddrPtr(1)->Valid);
  EXPECT_EQ(a.GetStationAddrPtr(2), nullptr);

  const TStation &b = *list.Item(1);
  EXPECT_EQ(b.ModuleId(), 0);
  EXPECT_EQ(b.SN(), 0);
  EXPECT_EQ(b.StationAddrCount(), 1);
  EXPECT_EQ(b.FDbfPos, 1);
  EXPECT_FALSE(list.Item(2)->GetStationAddrPtr(0)->Valid);

  core::TArrayOfWord nas;
  list.GetNaList(nas);
  // A and B share 0x100, which is listed once. The 0x300 of B was not read, and invalid entries
  // add nothing.
  EXPECT_EQ(nas.Count(), 1);
  EXPECT_EQ(nas[0], 0x100);
  EXPECT_EQ(list.GetNrOfNA(), 1);
  quint16 na = 0;
  EXPECT_FALSE(list.GetActiveNa(na));
  EXPECT_TRUE(list.SetActiveNa(0x100));
  // 0x300 is not in the list, so it is refused and 0x100 stays active.
  EXPECT_FALSE(list.SetActiveNa(0x300));
  EXPECT_TRUE(list.GetActiveNa(na));
  EXPECT_EQ(na, 0x100);

  core::TArrayOfWord ias;
  EXPECT_TRUE(a.GetStationIaList(&ias, 0x100));
  EXPECT_EQ(ias.Count(), 1);
  EXPECT_FALSE(a.GetStationIaList(nullptr, 0x100));

  // Loading again replaces the database stations.
  ASSERT_TRUE(LoadStationsFromDbf(list, db, stDbf | stTemp));
  EXPECT_EQ(list.Count(), 3);
}

TEST(StationList, WithoutModuleTableEveryAddressEntryIsRead) {
  TDBXML db;
  db.SetActive(true);
  AddRecord(db, {"A", "Alpha", "5", "1", {{0x100, 1}, {0x200, 7}, {0x300, 9}}});
  TStanList list;
  // No module source is installed here, so module 5 does not limit the count. The entries beyond
  // the three written ones add no NA.
  LoadStationsFromDbf(list, db, 0);
  EXPECT_EQ(list.Item(0)->StationAddrCount(), MaxStationAddrs);
  EXPECT_EQ(list.GetNrOfNA(), 3);
}

TEST(StationList, NetworkReadMakesTheStationsTheListsOwnWalkMakes) {
  // The station list's entries made during the network's read must be
  // those of a walk of its own, odd address fields included.
  // The network number is the first without asking: a window test before
  // may have left the network selection's question installed.
  SetSelectNetworkNumber({});
  FakeModules modules;
  testsupport::ScriptedDialogs dialogs;
  TDBXML db;
  db.SetActive(true);
  AddRecord(db, {"A", "Alpha", "5", "1001", {{0x100, 1}}});
  db.SetPol("VF", "ADR3", "0200H");  // no ADR2: the list still reads what its module has
  db.SetPol("VF", "LADR2", "12H");
  AddRecord(db, {"B&", "B\xc4\x9bta <x>", "junk", " 42", {{0x100, 2}}});
  db.SetPol("VF", "ADR1", "0x100");  // refused by the list, read by the network
  AddRecord(db, {"C", "Gamma", "300", "x", {{0x100, 3}}});
  db.SetPol("VF", "ROUTTAB1", "zz");
  // The serial number is one above the largest 32-bit signed integer; both ways of loading must
  // treat it alike.
  AddRecord(db, {"D", "", "5", "2147483648", {{0x100, 4}, {0x8200, 5}}});
  // Replaces the IA 5 just written; the trailing h is accepted and the list reads 7.
  db.SetPol("VF", "LADR2", "7h");
  AddRecord(db, {" E ", "Epsilon", "", "", {}});

  TStanList own;
  ASSERT_TRUE(LoadStationsFromDbf(own, db, stDbf));
  std::vector<std::unique_ptr<TStation>> made;
  ASSERT_TRUE(ReadNetwork(db, &made));
  TStanList fromRead;
  // Ownership of the stations moves into the list. No database is passed here, yet FDbf and
  // FDbfPos must match those of the direct load.
  AssignDbfStations(fromRead, std::move(made), stDbf);

  ASSERT_EQ(fromRead.Count(), own.Count());
  for (int i = 0; i < own.Count(); ++i) {
    SCOPED_TRACE(i);
    const TStation &a = *own.Item(i), &b = *fromRead.Item(i);
    EXPECT_EQ(b.ShortName(), a.ShortName());
    EXPECT_EQ(b.Name(), a.Name());
    EXPECT_EQ(b.SN(), a.SN());
    EXPECT_EQ(b.ModuleId(), a.ModuleId());
    EXPECT_EQ(b.FStanType, a.FStanType);
    EXPECT_EQ(b.FDbf, a.FDbf);
    EXPECT_EQ(b.FDbfPos, a.FDbfPos);
    ASSERT_EQ(b.StationAddrCount(), a.StationAddrCount());
    for (int k = 0; k < a.StationAddrCount(); ++k) {
      const core::TSevatAddr &x = *a.GetStationAddrPtr(k), &y = *b.GetStationAddrPtr(k);
      EXPECT_EQ(std::tuple(y.NA, y.IA, y.Route, y.Valid), std::tuple(x.NA, x.IA, x.Route, x.Valid)) << k;
    }
  }
  // What the list reads, stated: station B's "0x100" is no address, its
  // serial " 42" is 42; station C's module is 300 (the map keeps its low
  // byte) and its route no number.
  EXPECT_EQ(own.Item(1)->SN(), 42);
  EXPECT_FALSE(own.Item(1)->GetStationAddrPtr(0)->Valid);
  EXPECT_EQ(own.Item(1)->ShortName(), S("B&"));
  EXPECT_EQ(own.Item(1)->Name(), S("B\xc4\x9bta <x>"));
  EXPECT_EQ(own.Item(2)->ModuleId(), 300);
  EXPECT_FALSE(own.Item(2)->GetStationAddrPtr(0)->Valid);
  EXPECT_EQ(own.Item(3)->GetStationAddrPtr(1)->IA, 7);
  EXPECT_EQ(fromRead.GetNrOfNA(), own.GetNrOfNA());
  // ReadNetwork leaves its network in shared state, which must not leak into later tests.
  ClearNetwork();
}

TEST(StationList, RemoveByStationType) {
  testsupport::ScriptedDialogs dialogs;
  TDBXML db;
  TStanList list;
  // Four matching neighbours show that removing one does not make the walk skip the next. One
  // shared bit of the mask is enough to match.
  for (const char *n : {"A", "B", "C", "D"}) list.AddItem(Station(n, n, 0, {}, stDbf));
  list.RemoveByStationType(stDbf | stTemp);
  EXPECT_EQ(list.Count(), 0);

  list.AddItem(Station("A", "", 0, {}, stDbf | stCon));
  list.Item(0)->FDbf = &db;
  list.AddItem(Station("B", "", 0, {}, stCon));
  list.AddItem(Station("C", "", 0, {}, stTemp | stCon));
  list.AddItem(Station("D", "", 0, {}, stDbf));
  // Only the given type is taken away. A still has stCon, so it stays but loses its database
  // pointer; D has no type left and goes.
  list.RemoveByStationType(stDbf);
  EXPECT_EQ(Order(list), S("A,B,C"));
  EXPECT_EQ(list.Item(0)->FDbf, nullptr);
  EXPECT_EQ(list.Item(0)->FStanType, stCon);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  // C keeps stCon, so it remains in the list and one message is raised.
  list.RemoveByStationType(stTemp);
  ASSERT_EQ(dialogs.messages.size(), 1) << "a temporary station that stays";
  EXPECT_EQ(dialogs.messages[0].text, S("Error in TStanList.RemoveByStationType"));
  list.RemoveByStationType(stCon);
  EXPECT_EQ(list.Count(), 0);
}

TEST(StationList, DeleteItemDropsNetworkAddressesNoLongerUsed) {
  TStanList list;
  list.AddItem(Station("A", "", 0, {{0x100, 1}, {0x200, 1}}));
  list.AddItem(Station("B", "", 0, {{0x200, 2}}));
  list.DeleteItem(0);
  // One station is left, so index 5 is out of range and changes nothing.
  list.DeleteItem(5);
  EXPECT_EQ(list.NaList().Count(), 1);
  EXPECT_EQ(list.NaList()[0], 0x200);
}

// The sorts run on the same list, so each starts from the order the previous one left, and ties
// show that order.
TEST(StationList, SortingRules) {
  TStanList list;
  list.AddItem(Station("c", "Zed", 30, {{0x100, 9}, {0x100, 4}}));
  list.AddItem(Station("", "", 0, {{0x200, 1}}));
  list.AddItem(Station("a", "Abel", 10, {{0x100, 7}}));
  list.AddItem(Station("b", "Zed", 20, {}));
  list.AddItem(Station("d", "Adam", 0, {{0x100, 5}}));
  const QString start = Order(list);

  list.SortStations(itIA);
  EXPECT_EQ(Order(list), start) << "no active NA";
  list.SortStations(itNone);
  EXPECT_EQ(Order(list), start);

  list.SortStations(itStanName);
  // c and b are both "Zed" and c was added first, so it stays ahead.
  EXPECT_EQ(Order(list), S("a,d,c,b,")) << "equal names keep their order, empty ones go last";
  list.SortStations(itShortName);
  EXPECT_EQ(Order(list), S("a,b,c,d,"));
  list.SortStations(itSN);
  EXPECT_EQ(Order(list), S("a,b,c,d,")) << "serial number 0 goes last";

  ASSERT_TRUE(list.SetActiveNa(0x100));
  list.SortStations(itIA);
  // Within 0x100 the lowest IAs are 4 for c, 5 for d and 7 for a. b has no address and the unnamed
  // station is only in 0x200.
  EXPECT_EQ(Order(list), S("c,d,a,b,")) << "by the lowest IA; none in the NA goes last";

  TStanList one;
  one.AddItem(Station("x", "", 0, {}));
  one.SortStations(itStanName);
  EXPECT_EQ(one.Count(), 1);
}

TEST(NaList, ActiveAddress) {
  TNaList l;
  quint16 na = 0;
  EXPECT_FALSE(l.GetActiveNA(na));
  l.Add(10);
  l.Add(20);
  l.Add(30);
  ASSERT_TRUE(l.SetActiveNa(30));
  // Removing the active NA does not leave the list without one while others remain.
  l.Remove(30);
  ASSERT_TRUE(l.GetActiveNA(na));
  EXPECT_EQ(na, 10) << "the first remaining one";
  l.Remove(10);
  l.Remove(20);
  EXPECT_FALSE(l.GetActiveNA(na));
  l.Add(40);
  l.SetActiveNa(40);
  l.Clear();
  // Clearing also resets the active index, so it cannot point into the emptied list.
  EXPECT_EQ(l.ActiveIndex(), -1);
}

TEST(ColumnDescriptors, InvalidIndexes) {
  testsupport::ScriptedDialogs dialogs;
  TArrayOfColDesc cols;
  EXPECT_EQ(cols.Add({itSN, S("Serial number"), 80}), 0);
  EXPECT_EQ(cols.GetItem(0).Width, 80);
  // An index past the end gives a descriptor of type itNone and raises a message, the first of the
  // two counted below.
  EXPECT_EQ(cols.GetItem(1).ItemType, itNone);
  cols.SetItem(-1, {});
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[0].text, S("Error in TArrayOfColDesc.GetItem"));
  EXPECT_EQ(dialogs.messages[1].text, S("Error in TArrayOfColDesc.SetItem"));
  // Unlike GetItem, the pointer form signals a bad index by returning null.
  EXPECT_EQ(cols.GetItemPtr(1), nullptr);

  TArrayOfColDesc copy;
  copy.Assign(cols);
  EXPECT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.GetItem(0).Header, S("Serial number"));
}

}  // namespace
