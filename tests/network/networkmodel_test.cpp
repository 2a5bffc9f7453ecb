/*
 * Checks how a network file becomes the program's model: stations, address entries, the active NA,
 * map corners and picture, link matrices, link lines and station positions. A test usually writes
 * a small network with the fixture helpers, reads it with ReadNetwork and then inspects the global
 * state that Net(), Stations() and the matrices give; some edit the open database and read it
 * again. Link tests add a step, since BuildLinkMatrices has to run after the network is read and
 * before lines are planned. As that state is global, the fixture clears it before and after each
 * test. The file ends with a generated sample network and the one shipped in the data folder.
 */
#include "network/networkmodel.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>

#include "core/corelog.h"
#include "core/fcfg.h"
#include "core/obecunit.h"
#include "network/functionlist.h"
#include "network/linkmatrix.h"
#include "network/mapgeometry.h"
#include "network/networkfixture.h"
#include "network/stanlist.h"
#include "support/logcapture.h"
#include "support/scripteddialogs.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

using namespace network;
using testnet::Addr;
using testnet::Ias;
using testnet::Station;
using testnet::Tok;

namespace {

using testsupport::S;

// Gives each test a cleared model, a temporary folder and recorded dialogs. The question for the
// network address is answered by a handler that counts its calls, so a test can tell whether the
// user would have been asked.
class NetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetConfigDefaults();
    core::ProtocolAddrRuleCount = 0;
    ClearNetwork();
    // The NA list of the last choice is remembered across reads and stops a second question. Left
    // over from another test, it could suppress the one a test counts.
    Net().RememberedNaList.clear();
    Net().ChosenNaIndex = 0;
    Net().AskNetworkChoice = false;
    // The data layer alone: a window test before may have left the picture
    // check that the network selection installs.
    SetPictureCheck({});
    // The handler holds this fixture's address, so TearDown must uninstall it before the object
    // goes.
    SetSelectNetworkNumber([this](const QList<quint16> &nas) {
      ++asked;
      lastNas = nas;
      return choice;
    });
  }
  void TearDown() override {
    SetSelectNetworkNumber({});
    core::ProtocolAddrRuleCount = 0;
    ClearNetwork();
    // A test's captured log goes with it: a writer left behind would write
    // into a list that no longer exists when the next test logs.
    core::SetLogWriter({});
  }
  // Writes the stations under a new file name, then reads them into a fresh database kept in db.
  // Tests go on using that object to change fields, save and read the same file again.
  bool Load(const QList<Station> &stations) {
    const QString file = dir.filePath(QStringLiteral("net%1.DBR").arg(++files));
    EXPECT_TRUE(testnet::WriteNetwork(file, stations));
    db = std::make_unique<TDBXML>();
    db->SetTableName(file);
    return ReadNetwork(*db);
  }
  QTemporaryDir dir;
  int files = 0;
  std::unique_ptr<TDBXML> db;
  // The choice is a position in the offered list counted from 1: 1 takes the first NA, 2 the
  // second.
  int asked = 0, choice = 1;
  QList<quint16> lastNas;
  testsupport::ScriptedDialogs dialogs;
};

// A stored position off the globe (as typed before it was refused) places
// no station: it is none, and the log says so.
TEST_F(NetworkTest, PositionOffTheGlobeIsNone) {
  QStringList log;
  testsupport::CaptureLog(log);
  Station a{S("A1"), S("Pump"), 1001, {{0x1234, 3, 0}}, S("16.30.10E"), S("50.75.99N")};
  Station b{S("B2"), S("Tank"), 1002, {{0x1234, 4, 0}}, S("99.00.00E"), S("91.00.00N")};
  Station c{S("C3"), S("Well"), 1003, {{0x1234, 5, 0}}, S("99.00.00E"), S("90.00.00N")};
  const bool read = Load({a, b, c});
  // The writer fills a list local to this test, so it is taken out before an assertion can end the
  // test.
  core::SetLogWriter({});
  ASSERT_TRUE(read);
  // Positions are held in milliseconds of arc: 16.30.10 is 57600000 + 1800000 + 10000 = 59410000.
  // The latitude beside it has 75 minutes and is dropped alone; the longitude stays.
  EXPECT_EQ(Stations().Station(1).Lon.Value(), 16 * 3600000 + 30 * 60000 + 10 * 1000);
  EXPECT_TRUE(Stations().Station(1).Lat.IsZero());
  EXPECT_EQ(Stations().Station(2).Lon.Value(), qint64(99) * 3600000);
  EXPECT_TRUE(Stations().Station(2).Lat.IsZero());
  // Exactly 90 degrees is the last latitude accepted, and a longitude of 99 degrees is fine.
  EXPECT_EQ(Stations().Station(3).Lat.Value(), qint64(90) * 3600000);
  // Only the positions' lines: what else the load logs depends on the state
  // earlier tests left (a DBF conversion note, for one).
  EXPECT_EQ(log.filter(S("Position of station")),
            (QStringList{S("Position of station 1 out of range: 50.75.99N"),
                         S("Position of station 2 out of range: 91.00.00N")}));
}

TEST_F(NetworkTest, ReadsStationsAddressesAndComboRows) {
  // Rule 0 says that protocol 9 forbids one address, 7. The rule count must be set as well, since
  // SetUp put it to 0.
  core::ProtocolAddrRules[0].Id = 9;
  core::ProtocolAddrRules[0].PocZakAdr = 1;
  core::ProtocolAddrRules[0].ZakAdr[0] = 7;
  core::ProtocolAddrRuleCount = 1;
  Station a{S("A1"),       S("Pump"),     1001,      {{0x1234, 3, 0}, {0x1234, 4, 1}},
            S("16.30.10"), S("49.10.00"), S("500/0")};
  Station b{S("B2"), S("Tank"), 1002, {{0x1234, 7, 0}}};  // IA 7 is forbidden on port 1's protocol
  Station c{S("C3"), S("Well"), 1003, {{0x1234, 9, 0}}};
  QList<Station> stations{a, b, c};
  ASSERT_TRUE(Load(stations));
  // port 1 of B carries protocol 9: written after the fixture's fields
  EXPECT_EQ(Net().ActiveNa, 0x1234);
  EXPECT_EQ(Net().DbStationCount, 3);
  EXPECT_EQ(Net().MapStationCount, 3);
  EXPECT_EQ(Stations().Station(1).ComboRow(), S("A1\tPump\t3,4"));
  EXPECT_EQ(Stations().Station(1).ShiftX, 500);
  EXPECT_EQ(Stations().Station(1).Lon.Value(), 16 * 3600000 + 30 * 60000 + 10 * 1000);
  EXPECT_TRUE(Net().AnyStationPositioned);
  // No port has a protocol yet, so IA 7 is still listed here; the second half of the test gives
  // the port protocol 9 and reads again.
  EXPECT_EQ(Net().ActiveNaIaList, (QList<quint16>{3, 4, 7, 9}));
  EXPECT_EQ(Net().AddressEntryCount(), 4);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(dialogs.messages.isEmpty());

  // The same IA on a port whose protocol forbids it stays out of the lists.
  db->SetActive(true);
  db->First();
  db->Next();
  // The cursor is on the second record, Tank, whose IA 7 has route 0 and so sits on port 1, the
  // port this field describes.
  db->SetPol("VF", "SOFTFUNKCECOM1", "9");
  db->Save();
  ASSERT_TRUE(ReadNetwork(*db));
  // A station left with no usable IA shows dashes for its shortcut and its addresses, while its
  // name stays.
  EXPECT_EQ(Stations().Station(2).ComboRow(), S("-------\tTank\t---"));
  EXPECT_EQ(Stations().Station(2).IaCount, 0);
  EXPECT_EQ(Net().AddressEntryCount(), 4) << "kept in the address-entry tables";
}

// A record as an earlier version left it, with entries (and a port's
// protocol) left out below kept ones: every entry the record holds is read,
// each checked against its own port's protocol.
TEST_F(NetworkTest, AddressEntriesPastAGapAreReadAndPortsAboveFifteenSkipped) {
  core::ProtocolAddrRules[0].Id = 9;
  core::ProtocolAddrRules[0].PocZakAdr = 1;
  core::ProtocolAddrRules[0].ZakAdr[0] = 8;
  core::ProtocolAddrRuleCount = 1;
  Station a{S("A1"), S("One"), 1, {{0x1234, 3, 7}}};
  Station b{S("B2"), S("Two"), 2, {{0x1234, 4, 0}}};
  ASSERT_TRUE(Load({a, b}));
  db->SetActive(true);
  db->First();
  // Each row is entry number, NA, IA and route. Numbers 2, 4 to 6 and 8 to 19 do not exist in the
  // record, so a reader that stops at the first gap would find IA 3 alone.
  const char *const entries[][4] = {
      {"3", "1234H", "5", "0"}, {"7", "1234H", "6", "0"}, {"20", "1234H", "8", "1"}};
  for (const auto &e : entries) {
    db->SetPol("VF", "ADR" + QByteArray(e[0]), S(e[1]));
    db->SetPol("VF", "LADR" + QByteArray(e[0]), S(e[2]));
    db->SetPol("VF", "ROUTTAB" + QByteArray(e[0]), S(e[3]));
  }
  db->SetPol("VF", "SOFTFUNKCECOM2", S("9"));  // no SOFTFUNKCECOM1: IA 8 of port 2 is forbidden
  db->Save();
  ASSERT_TRUE(ReadNetwork(*db));
  // Order is by station and, within one, by entry number, so IA 4 of the second station comes
  // last. IA 8 is missing here because its port forbids it, yet it stays in the entry tables
  // below.
  EXPECT_EQ(Net().ActiveNaIaList, (QList<quint16>{3, 5, 6, 4}));
  EXPECT_EQ(Net().AddressEntryIa, (QList<quint16>{3, 5, 6, 8, 4}));
  // Route 7 gives port 8, route 0 port 1 and route 1 port 2.
  EXPECT_EQ(Net().AddressEntryPort, (QList<quint8>{8, 1, 1, 2, 1}));
  EXPECT_EQ(Stations().Station(1).ComboRow(), S("A1\tOne\t3,5,6"));

  // The default mask of 7 cannot give a port above 8. With 15, route 15 becomes port 16, one past
  // the highest port accepted, and the entry is skipped.
  class Mask15 : public NetworkModuleInfo {
    bool RouteMask(int, quint8 &m) const override { return m = 15, true; }
  } mask15;
  SetNetworkModuleInfo(&mask15);
  const bool read = Load({Station{S("C3"), S("Three"), 3, {{0x1234, 3, 15}}}});
  // The module info is a local object registered by pointer, so it is unregistered before the
  // assertion that might end the test.
  SetNetworkModuleInfo(nullptr);
  ASSERT_TRUE(read);
  EXPECT_EQ(Net().AddressEntryCount(), 0);
  EXPECT_EQ(Net().ActiveNa, 0) << "one station without an NA, no message";
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// An emptied entry is no end of a station's entries, and CloseAddressGaps
// turns a missing one below a kept one into such an emptied entry.
TEST_F(NetworkTest, EmptiedAddressEntriesDoNotEndTheStationsEntries) {
  Station a{S("A1"), S("One"), 1, {{0x1234, 3, 0}, {0x1234, 4, 0}, {0x1234, 5, 0}}};
  ASSERT_TRUE(Load({a}));
  db->SetActive(true);
  db->First();
  // An empty text keeps the fields in the record, unlike RemovePol further down, which takes them
  // out; the two cases are read by different steps.
  for (const char *f : {"ADR2", "LADR2", "ROUTTAB2"}) db->SetPol("VF", f, QString());
  db->Save();
  ASSERT_TRUE(ReadNetwork(*db));
  EXPECT_EQ(Net().ActiveNaIaList, (QList<quint16>{3, 5}));

  db->SetActive(true);
  db->First();
  // Now entry 1 does not exist, entry 2 is empty and entry 3 holds IA 5.
  for (const char *f : {"ADR1", "LADR1", "ROUTTAB1"}) ASSERT_TRUE(db->RemovePol("VF", f));
  EXPECT_TRUE(db->CloseAddressGaps());
  EXPECT_FALSE(db->CloseAddressGaps()) << "nothing left to close";
  // Gaps are filled just below the last entry kept. Creating fields beyond entry 3 would make the
  // record grow for nothing.
  EXPECT_FALSE(db->PolExist("VF", "ADR4"));
  db->Save();
  ASSERT_TRUE(ReadNetwork(*db));
  EXPECT_EQ(Net().ActiveNaIaList, QList<quint16>{5});
}

// A large network reads back field by field as it was written: names,
// serial numbers, positions, shifts and every address entry, in two NAs.
TEST_F(NetworkTest, FourThousandStationsReadBackFieldByField) {
  // Large enough to be a real load yet inside the reader's limits: 4000 records of 4096, and 4000
  // + 1000 + 800 = 5800 address entries of 12288.
  constexpr int kCount = 4000;
  QList<Station> stations;
  QStringList want;
  QList<quint16> entryIa, entryNa, entryStation, activeIas;
  QList<quint8> entryPort;
  for (int i = 1; i <= kCount; ++i) {
    const int deg = 16 + i % 3, min = i % 60, sec = i * 7 % 60, latMin = i * 11 % 60;
    Station st{S("S%1").arg(i), S("Čerpadlo %1").arg(i), 100000 + i};
    st.lon = S("%1.%2.%3").arg(deg).arg(min, 2, 10, QLatin1Char('0')).arg(sec, 2, 10, QLatin1Char('0'));
    st.lat = S("49.%1.%2").arg(latMin, 2, 10, QLatin1Char('0')).arg(min, 2, 10, QLatin1Char('0'));
    // Stations with an even number have no shift at all and must read back as 0 and 0; the odd
    // ones also cover negative values, such as 51/-1 for station 51.
    if (i % 2) st.posun = S("%1/%2").arg(i % 1000).arg(-(i % 50));
    st.addrs = {{0x1234, quint16(i), quint8(i % 3)}};
    // Route 9 is above the mask: 9 & 7 = 1, so the entry belongs to port 2.
    if (i % 4 == 0) st.addrs.append({0x1234, quint16(20000 + i), 9});
    if (i % 5 == 0) st.addrs.append({0x4321, quint16(i), 1});
    stations.append(st);
    QStringList ias;
    for (const Addr &a : st.addrs) {
      entryIa.append(a.ia);
      entryNa.append(a.na);
      entryStation.append(quint16(i));
      entryPort.append(quint8((a.route & 7) + 1));  // the default route mask
      // Entries of the second NA belong in the entry tables but not in the active list or the
      // station's address text. Station 20 has entries 20, 20020 and 20, of which just the first
      // two are active.
      if (a.na != 0x1234) continue;
      activeIas.append(a.ia);
      ias.append(QString::number(a.ia));
    }
    // The fields are joined in the same order as in the loop over the rows below; a change to one
    // needs the same change to the other.
    want.append(QStringList{st.shortcut, st.name, ias.join(u','), QString::number(st.sn),
                            QString::number(qint64(deg) * 3600000 + min * 60000 + sec * 1000),
                            QString::number(qint64(49) * 3600000 + latMin * 60000 + min * 1000),
                            QString::number(i % 2 ? i % 1000 : 0), QString::number(i % 2 ? -(i % 50) : 0),
                            QString::number(ias.size())}
                    .join(u'|'));
  }
  ASSERT_TRUE(Load(stations));
  // The question comes once for the whole file. The answer 1 makes 1234 hex active, the NA met
  // first.
  EXPECT_EQ(asked, 1) << "two NAs";
  QStringList got;
  for (const TStationRecord &r : Stations().Rows())
    got.append(QStringList{r.Shortcut, r.Name, r.IaText, QString::number(r.Serial),
                           QString::number(r.Lon.Value()), QString::number(r.Lat.Value()),
                           QString::number(r.ShiftX), QString::number(r.ShiftY), QString::number(r.IaCount)}
                   .join(u'|'));
  EXPECT_EQ(got, want);
  EXPECT_EQ(Net().DbStationCount, kCount);
  EXPECT_EQ(Net().MapStationCount, kCount);
  EXPECT_EQ(Net().ActiveNa, 0x1234);
  EXPECT_EQ(Net().AddressEntryIa, entryIa);
  EXPECT_EQ(Net().AddressEntryNa, entryNa);
  EXPECT_EQ(Net().AddressEntryStation, entryStation);
  EXPECT_EQ(Net().AddressEntryPort, entryPort);
  EXPECT_EQ(Net().ActiveNaIaList, activeIas);
  // The frequency list must have one text per station even when no station has a frequency, so
  // that it can be indexed by station.
  EXPECT_EQ(Net().SeznamKmitocet, QStringList(kCount, QString()));
}

// A large network's records are read in parts: what they log and the
// station list's entries still come in the file's order.
TEST_F(NetworkTest, LargeNetworkLogsAndListsItsStationsInFileOrder) {
  constexpr int kCount = 1500;
  QList<Station> stations;
  QStringList wantLog;
  for (int i = 1; i <= kCount; ++i) {
    Station st{S("S%1").arg(i), S("Name %1").arg(i), 100000 + i, {{0x1234, quint16(i), 0}}};
    // Every 89th station has 75 minutes of longitude and every 97th a latitude of 91 degrees. The
    // bad ones are spread over the whole file, 89, 97, 178, 194 and so on, so parts logged out of
    // turn would show.
    st.lon = i % 89 == 0 ? S("16.75.00") : S("16.10.00");
    st.lat = i % 97 == 0 ? S("91.00.00") : S("49.10.00");
    if (i % 89 == 0) wantLog.append(S("Position of station %1 out of range: 16.75.00").arg(i));
    if (i % 97 == 0) wantLog.append(S("Position of station %1 out of range: 91.00.00").arg(i));
    stations.append(st);
  }
  const QString file = dir.filePath(S("large.DBR"));
  ASSERT_TRUE(testnet::WriteNetwork(file, stations));
  TDBXML net;
  net.SetTableName(file);
  QStringList log;
  testsupport::CaptureLog(log);
  std::vector<std::unique_ptr<TStation>> listed;
  // The second argument also collects a TStation object per record, handed over to the caller's
  // vector.
  const bool read = ReadNetwork(net, &listed);
  core::SetLogWriter({});
  ASSERT_TRUE(read);
  EXPECT_EQ(log.filter(S("Position of station")), wantLog);
  ASSERT_EQ(listed.size(), size_t(kCount));
  QStringList got, want;
  for (int i = 0; i < kCount; ++i) {
    got.append(S("%1|%2|%3")
                   .arg(listed[size_t(i)]->ShortName())
                   .arg(listed[size_t(i)]->SN())
                   .arg(listed[size_t(i)]->FDbfPos));
    // FDbfPos counts records from 0 while station numbers start at 1, so station S1 has position
    // 0.
    want.append(S("S%1|%2|%3").arg(i + 1).arg(100000 + i + 1).arg(i));
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(Net().DbStationCount, kCount);
  EXPECT_EQ(Stations().Station(kCount).Shortcut, S("S%1").arg(kCount));
}

// Numbers as other versions and hands wrote them: hex with "H" or "h",
// blanks (stored as escapes), a "0x" or "$", trailing letters and texts
// longer than any number needs.
TEST_F(NetworkTest, AddressEntryAndSerialTextsReadByTheirRules) {
  // Sixty leading zeros make a text far longer than its value needs; the value must still come out
  // whole and not be cut to the zeros.
  const QString zeros(60, u'0');
  // The first four columns are the stored texts and the last four what they must read as. A
  // trailing H or a leading $ or 0x makes a number hex, reading stops at the first character that
  // does not fit, and an empty text is 0. The port is the route's low three bits plus 1, so 9H
  // gives 2.
  const struct {
    QString adr, ladr, route, serial;
    quint16 na, ia;
    quint8 port;
    qint32 sn;
  } rows[] = {
      {S("1234H"), S("1Fh"), S("2"), S(" 42"), 0x1234, 31, 3, 42},
      {S("99H"), S(" 12"), S("0x3"), S("7x"), 0x0099, 12, 4, 7},
      {S("12345H"), S("$10"), S("9H"), S("$1F"), 0x1234, 16, 2, 31},
      {S("abcdh"), S("12abc"), S("1"), S("4 2"), 0xABCD, 12, 2, 4},
      {S("1234H "), zeros + S("7"), zeros + S("5H"), zeros + S("9"), 0x1234, 7, 6, 9},
      {S("1234"), zeros + S("1FH"), S(""), S(""), 0x1234, 31, 1, 0},
  };
  QList<Station> stations;
  for (int i = 0; i < int(std::size(rows)); ++i) stations.append(Station{S("S%1").arg(i + 1), S("N")});
  ASSERT_TRUE(Load(stations));
  db->SetActive(true);
  db->First();
  for (const auto &r : rows) {
    db->SetPol("VF", "ADR1", r.adr);
    db->SetPol("VF", "LADR1", r.ladr);
    db->SetPol("VF", "ROUTTAB1", r.route);
    db->SetPol("VF", "ADRUNI", r.serial);
    // The records are still in the order the stations were written, so stepping once per row keeps
    // row i on station i + 1.
    db->Next();
  }
  ASSERT_TRUE(db->Save());
  ASSERT_TRUE(ReadNetwork(*db));
  QList<quint16> nas, ias, entryStations, sns;
  QList<quint8> ports;
  for (int i = 0; i < int(std::size(rows)); ++i) {
    nas.append(rows[i].na);
    ias.append(rows[i].ia);
    ports.append(rows[i].port);
    entryStations.append(quint16(i + 1));
    EXPECT_EQ(Stations().Station(i + 1).Serial, rows[i].sn) << i;
  }
  // The entry tables are compared because they hold every NA; three occur here, and the active
  // list would show the entries of one.
  EXPECT_EQ(Net().AddressEntryNa, nas);
  EXPECT_EQ(Net().AddressEntryIa, ias);
  EXPECT_EQ(Net().AddressEntryPort, ports);
  EXPECT_EQ(Net().AddressEntryStation, entryStations);
}

// An IA its field cannot hold leaves the entry out of the network (and says
// so in the program log): 70000 is not IA 4464. A route keeps its low byte.
TEST_F(NetworkTest, AnAddressEntryBeyondItsWidthIsLeftOutNotWrapped) {
  Station a{S("A1"), S("One"), 1, {{0x1234, 3, 0}, {0x1234, 4, 0}, {0x1234, 5, 0}}};
  ASSERT_TRUE(Load({a}));
  db->SetActive(true);
  db->First();
  db->SetPol("VF", "LADR2", "70000");
  // 256 has a low byte of 0, so this entry stays and lands on port 1 like the others.
  db->SetPol("VF", "ROUTTAB3", "256");
  db->Save();
  ASSERT_TRUE(ReadNetwork(*db));
  EXPECT_EQ(Net().ActiveNaIaList, (QList<quint16>{3, 5}));
  // An IA out of range is missing from the entry tables too, unlike one forbidden by its port's
  // protocol, which stays there.
  EXPECT_EQ(Net().AddressEntryCount(), 2);
  EXPECT_EQ(Net().AddressEntryPort, (QList<quint8>{1, 1}));
}

// A garbled NA text is no network: it neither joins the NA list (asking the
// user to choose a network the file does not hold) nor lists its IA.
TEST_F(NetworkTest, AnAddressEntryWhoseNaIsNotHexIsLeftOut) {
  // The bad character sits in a different place each time, and a 0x prefix or a sign, which other
  // fields may tolerate, also makes an NA invalid.
  for (const char *bad : {"ZZ9H", "12G4H", "0x12H", "-12H"}) {
    SCOPED_TRACE(bad);
    QStringList log;
    testsupport::CaptureLog(log);
    Station a{S("A1"), S("One"), 1, {{0x1234, 3, 0}, {0x1234, 4, 0}, {0x1234, 5, 0}}};
    ASSERT_TRUE(Load({a}));
    db->SetActive(true);
    db->First();
    db->SetPol("VF", "ADR2", bad);
    // A lower-case h and a trailing blank are still a valid NA, so IA 5 has to survive beside the
    // bad entry.
    db->SetPol("VF", "ADR3", "1234h ");
    db->Save();
    // Load has already read the network once, so the count starts again for the read under test.
    asked = 0;
    ASSERT_TRUE(ReadNetwork(*db));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Net().ActiveNa, 0x1234);
    EXPECT_EQ(Net().ActiveNaIaList, (QList<quint16>{3, 5}));
    EXPECT_EQ(Net().AddressEntryCount(), 2);
    EXPECT_TRUE(log.contains(S("Address entry 2 of station 1 not hex: NA ") + S(bad)))
        << log.join(u'\n').toStdString();
  }
}

TEST_F(NetworkTest, TwoNetworkAddressesAskOnceUntilTheListChanges) {
  choice = 2;
  Station a{S("A"), S("A"), 1, {{0x1111, 1, 0}}};
  Station b{S("B"), S("B"), 2, {{0x2222, 2, 0}}};
  ASSERT_TRUE(Load({a, b}));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(lastNas, (QList<quint16>{0x1111, 0x2222}));
  EXPECT_EQ(Net().ActiveNa, 0x2222);
  EXPECT_TRUE(Net().NaChoiceEnabled);
  // Station A has an address in NA 1111 hex alone, so with 2222 hex active it has no IA to show.
  EXPECT_EQ(Stations().Station(1).Shortcut, NoIaShortcut);

  ASSERT_TRUE(ReadNetwork(*db));
  EXPECT_EQ(asked, 1) << "same list: the same choice";
  EXPECT_EQ(Net().ActiveNa, 0x2222);

  Station c{S("C"), S("C"), 3, {{0x3333, 3, 0}}};
  ASSERT_TRUE(Load({a, b, c}));
  // A third NA makes the list differ from the remembered one, so the earlier choice no longer
  // counts and the question returns.
  EXPECT_EQ(asked, 2);

  // With no NA in the whole file there is nothing to choose from: a message appears, the active NA
  // stays as it was, but its address list must be emptied.
  Station none1{S("X"), S("X"), 1, {}}, none2{S("Y"), S("Y"), 2, {}};
  ASSERT_TRUE(Load({none1, none2}));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].text.contains(S("No network address (NA) matched.")));
  EXPECT_EQ(Net().ActiveNa, 0x2222) << "kept";
  EXPECT_TRUE(Net().ActiveNaIaList.isEmpty()) << "no IA of the network before";
}

TEST_F(NetworkTest, MapCornersNeedAPictureAndEightCharacters) {
  QFile picture(dir.filePath(QStringLiteral("map.bmp")));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  // Content does not matter here because no picture check is installed.
  picture.write("not empty");
  picture.close();
  // Corners off the globe (a negative part, a latitude past 90, minutes
  // past 59) are no corners: the map is left out and the log says so.
  struct Case {
    // The first corner is a longitude and the second a latitude, so 99.59.59 passes in one while
    // 91.00.00 fails in the other.
    const char *corner1, *corner2;
    bool valid;
  } cases[] = {
      {"16.00.00", "50.00.00", true},  {"16.00.0", "50.00.00", false},  {"-1.00.00", "50.00.00", false},
      {"16.-1.00", "50.00.00", false}, {"16.00.00", "91.00.00", false}, {"16.00.00", "90.00.01", false},
      {"16.60.00", "50.00.00", false}, {"99.59.59", "90.00.00", true},  {"00.00.00", "50.00.00", true}};
  QStringList log;
  core::SetLogWriter([&log](const QString &line) { log << line; });
  for (const Case &c : cases) {
    TDBXML net;
    const QString file = dir.filePath(QStringLiteral("m%1.DBR").arg(++files));
    net.SetTableName(file);
    net.SetActive(true);
    net.SetGlob("MAPA", "Jmeno", picture.fileName());
    net.SetGlob("MAPA", "Mapa1", S(c.corner1));
    net.SetGlob("MAPA", "Mapa2", S(c.corner2));
    net.SetGlob("MAPA", "Mapa3", S("17.00.00"));
    net.SetGlob("MAPA", "Mapa4", S("49.00.00"));
    net.Save();
    ASSERT_TRUE(ReadNetwork(net));
    EXPECT_EQ(Net().MapValid, c.valid) << c.corner1 << ' ' << c.corner2;
    // A corner of 00.00.00 is valid but gets a flag of its own. The flag is compared only for maps
    // that were accepted.
    if (c.valid) {
      EXPECT_EQ(Net().MapZeroCorner, QByteArray(c.corner1) == "00.00.00");
    }
  }
  core::SetLogWriter({});
  // 16.00.0 is missing from this list although its map is refused: it has seven characters and is
  // turned down for its length without a log line. -1.00.00 has the full eight, so it reaches the
  // range check.
  EXPECT_EQ(log.filter(S("Map corner")),
            (QStringList{S("Map corner out of range: -1.00.00"), S("Map corner out of range: 16.-1.00"),
                         S("Map corner out of range: 91.00.00"), S("Map corner out of range: 90.00.01"),
                         S("Map corner out of range: 16.60.00")}));
  // The value left over is that of the last case: 50 degrees is 180000000 milliseconds, scaled by
  // LatLonRatio and rounded to the nearest integer.
  EXPECT_EQ(Net().MapCornerLat1, qint32(std::nearbyint(50.0 * 3600000 * LatLonRatio)));
  picture.resize(0);
  ASSERT_TRUE(ReadNetwork(*std::make_unique<TDBXML>()));
}

TEST_F(NetworkTest, MapPictureOfAnotherSystemIsFoundAndABadOneIsLeftOut) {
  // A picture check as the program installs one: here "BM" marks a picture.
  SetPictureCheck([](const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(2) == "BM";
  });
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Maps")));
  const auto writePicture = [this](const QString &name, const QByteArray &bytes) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  writePicture(QStringLiteral("Maps/Region.bmp"), "BM picture");
  writePicture(QStringLiteral("Beside.BMP"), "BM picture");
  writePicture(QStringLiteral("broken.bmp"), "no picture");
  struct Case {
    // The stored path differs from the real file in letter case, in its separators, or by naming a
    // folder that does not exist here. In the last situation the picture is found by its file name
    // beside the network. The broken one is found as stored but fails the check.
    QString stored;
    bool valid;
    QString found;
  } cases[] = {
      {dir.filePath(QStringLiteral("MAPS/region.BMP")), true,
       dir.filePath(QStringLiteral("Maps/Region.bmp"))},
      {dir.path() + QStringLiteral("\\Maps\\Region.bmp"), true,
       dir.filePath(QStringLiteral("Maps/Region.bmp"))},
      {QStringLiteral("C:\\Mapy\\beside.bmp"), true, dir.filePath(QStringLiteral("Beside.BMP"))},
      {dir.filePath(QStringLiteral("broken.bmp")), false, dir.filePath(QStringLiteral("broken.bmp"))},
  };
  for (const Case &c : cases) {
    dialogs.messages.clear();
    TDBXML net;
    net.SetTableName(dir.filePath(QStringLiteral("p%1.DBR").arg(++files)));
    net.SetActive(true);
    net.Add();
    net.SetPol("ZM", "NAZEV", S("A"));
    net.SetGlob("MAPA", "Jmeno", c.stored);
    // The four corners are valid in each case, so MapValid depends on the picture alone.
    net.SetGlob("MAPA", "Mapa1", S("16.00.00"));
    net.SetGlob("MAPA", "Mapa2", S("50.00.00"));
    net.SetGlob("MAPA", "Mapa3", S("17.00.00"));
    net.SetGlob("MAPA", "Mapa4", S("49.00.00"));
    ASSERT_TRUE(net.Save());
    // The network opens in every case; only a bad picture is left out.
    ASSERT_TRUE(ReadNetwork(net)) << c.stored.toStdString();
    EXPECT_EQ(Net().DbStationCount, 1);
    EXPECT_EQ(Net().MapValid, c.valid) << c.stored.toStdString();
    // Canonical paths are compared because one file can be spelled in several ways, for instance
    // through a linked temporary folder.
    EXPECT_EQ(QFileInfo(Net().MapPictureFile).canonicalFilePath(), QFileInfo(c.found).canonicalFilePath());
    bool said = false;
    for (const auto &m : dialogs.messages) said = said || m.text.startsWith(S("Invalid format."));
    // The message about the format has to appear for the refused picture and stay away for the
    // others.
    EXPECT_EQ(said, !c.valid);
  }
  SetPictureCheck({});
}

// A refused network gives one message, tells the log why and which file,
// and leaves the file as it was.
TEST_F(NetworkTest, RefusedNetworkLogsTheReasonAndLeavesTheFile) {
  QStringList log;
  testsupport::CaptureLog(log);
  // Builds networks that break one limit at a time. 5000 stations exceed the 4096 records; 650
  // stations with 19 addresses stay below that but make 12350 entries, over the 12288 allowed.
  auto many = [](int stations, int entries) {
    QList<Station> list;
    for (int i = 1; i <= stations; ++i) {
      Station s;
      s.shortcut = s.name = QStringLiteral("S%1").arg(i);
      s.sn = i;
      for (int e = 0; e < entries; ++e) s.addrs.append({0x1234, quint16(i * 20 + e), 0});
      list.append(s);
    }
    return list;
  };
  struct Case {
    const char *name;
    QList<Station> stations;
    QByteArray raw;  // written as it stands instead of a network
    const char *reason;
  } cases[] = {
      {"big.DBR", many(5000, 1), {}, "more than 4096 records"},
      {"addresses.DBR", many(650, 19), {}, "more than 12288 address entries"},
      {"damaged.DBR", {}, QByteArray("PK\x03\x04 not really a zip archive"), "could not be read"},
  };
  for (const Case &c : cases) {
    const QString file = dir.filePath(S(c.name));
    if (c.raw.isEmpty()) {
      ASSERT_TRUE(testnet::WriteNetwork(file, c.stations));
    } else {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.raw);
    }
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    // Content and time are both kept for comparison, since a file rewritten with the same bytes
    // would still have been touched.
    const QDateTime stamp = QFileInfo(file).lastModified();
    log.clear();
    dialogs.messages.clear();
    TDBXML net;
    net.SetTableName(file);
    EXPECT_FALSE(ReadNetwork(net)) << c.name;
    EXPECT_FALSE(net.Active());
    // One box: a file that cannot be read is told by its reader, with why.
    ASSERT_EQ(dialogs.messages.size(), 1) << c.name;
    if (c.raw.isEmpty())
      EXPECT_EQ(dialogs.messages[0].text, S("Database error.")) << c.name;
    else
      EXPECT_EQ(dialogs.messages[0].text, net.LastError()) << c.name;
    // Exactly one log line may carry the refusal, and it must name both the file and the reason,
    // because the box shown for a limit says no more than that there was an error.
    const QStringList refused = log.filter(S("Database error"));
    ASSERT_EQ(refused.size(), 1) << c.name;
    EXPECT_TRUE(refused[0].contains(file)) << refused[0].toStdString();
    EXPECT_TRUE(refused[0].contains(S(c.reason))) << refused[0].toStdString();
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes) << c.name;
    EXPECT_EQ(QFileInfo(file).lastModified(), stamp);
    // A backup would mean that the refused network had been saved at some point during the read.
    EXPECT_FALSE(
        QFileInfo::exists(QFileInfo(file).path() + u'/' + QFileInfo(file).completeBaseName() + S(".BAK")));
  }
  core::SetLogWriter({});
}

TEST_F(NetworkTest, DuplicateSerialsAndInterfaceAddressesAreReported) {
  Station a{S("A"), S("A"), 5, {{0x1234, 1, 0}}};
  Station b{S("B"), S("B"), 5, {{0x1234, 1, 0}}};
  Station c{S("C"), S("C"), 5, {{0x1234, 1, 0}}};
  ASSERT_TRUE(Load({a, b, c}));
  // Three stations share serial 5, yet one message names the first two. The shared address is
  // reported per repeat, so three holders give the same line twice.
  EXPECT_EQ(DuplicateAddressMessages(), (QStringList{S("Duplicate serial number detected in A-B"),
                                                     S("Duplicate interface address 1 detected in A,B,C."),
                                                     S("Duplicate interface address 1 detected in A,B,C.")}));
  QString m;
  // Asked for one station, the check names that station first and then the first other holder,
  // hence C-A. Station 4 does not exist and gives false.
  EXPECT_TRUE(CheckStationSerialDuplicate(3, &m));
  EXPECT_EQ(m, S("Duplicate serial number detected in C-A"));
  EXPECT_FALSE(CheckStationSerialDuplicate(4, &m));
}

// Repeated IAs among many: each repeat once per holder after the first, in
// the order of the addresses as texts.
TEST_F(NetworkTest, RepeatedInterfaceAddressesAreReportedInTextOrder) {
  QList<Station> list;
  for (int i = 1; i <= 300; ++i)
    list.append(Station{S("N%1").arg(i), S("N%1").arg(i), 1000 + i, {{0x1234, quint16(i), 0}}});
  // X repeats the 9 of N9, Y the 100 of N100, and Z and W both repeat the 10 of N10. That is four
  // repeats and so four messages.
  list.append(Station{S("X"), S("X"), 2001, {{0x1234, 9, 0}}});
  list.append(Station{S("Y"), S("Y"), 2002, {{0x1234, 100, 0}}});
  list.append(Station{S("Z"), S("Z"), 2003, {{0x1234, 10, 0}}});
  list.append(Station{S("W"), S("W"), 2004, {{0x1234, 10, 0}}});
  ASSERT_TRUE(Load(list));
  const QString ten = S("Duplicate interface address 10 detected in N10,Z,W.");
  // As texts "10" comes before "100" and "100" before "9", unlike in number order.
  EXPECT_EQ(DuplicateAddressMessages(),
            (QStringList{ten, ten, S("Duplicate interface address 100 detected in N100,Y."),
                         S("Duplicate interface address 9 detected in N9,X.")}));
}

TEST_F(NetworkTest, DeviceFieldIsWrittenWhereItIsRead) {
  ASSERT_TRUE(Load({Station{S("A"), S("A"), 1, {}}}));
  db->SetActive(true);
  db->First();
  // The device field is kept in group ZP and the name in ZM. SetStationField has to choose the
  // same group as GetStationField, or a written value would not be read back.
  SetStationField(*db, "ZARIZENI", S("Pump"));
  SetStationField(*db, "NAZEV", S("Name"));
  EXPECT_EQ(GetStationField(*db, "ZARIZENI"), S("Pump"));
  EXPECT_EQ(db->GetPol("ZP", "ZARIZENI"), S("Pump"));
  EXPECT_EQ(db->GetPol("ZM", "NAZEV"), S("Name"));
}

TEST_F(NetworkTest, ProtocolListIsBoundedByTheRuleTable) {
  class TwelveForbidden : public NetworkModuleInfo {
    bool ProtocolList(QList<Protocol> &list) const override {
      Protocol p{7, S("Net *"), {}};
      // Twelve addresses are offered but a rule holds nine, so the list must be cut there and not
      // run past its array.
      for (quint16 i = 1; i <= 12; ++i) p.Forbidden.append(i);
      list = {p};
      return true;
    }
  } info;
  SetNetworkModuleInfo(&info);
  LoadComFunctionList();
  SetNetworkModuleInfo(nullptr);
  ASSERT_EQ(core::ProtocolAddrRuleCount, 1);
  EXPECT_EQ(core::ProtocolAddrRules[0].PocZakAdr, 9);
  EXPECT_TRUE(core::ProtocolAddrRules[0].VyzadujeSmertab);
  // Address 9 is the last one that fits and stays forbidden; 10 fell off the end of the list and
  // is therefore allowed.
  EXPECT_FALSE(core::IsAddressAllowed(9, 7));
  EXPECT_TRUE(core::IsAddressAllowed(10, 7));
}

// --- links

class LinkTest : public NetworkTest {};

TEST_F(LinkTest, RadioOneWayAndCableLinesFromRelayTables) {
  core::Settings.ParObec.kSpojeRetrTab = 0;  // the directed matrix
  const quint16 na = 0x1234;
  // The bytes after tokPe are the IAs a station hears by radio. After tokCe come a station's own
  // IA and its partner's on the cable, so D has 4, 5 and E has 5, 4.
  QList<Station> s{
      {S("A"), S("A"), 11, {{na, 1, 0}}, {}, {}, {}, 0, Tok(tokPe) + Ias({2}), na},
      {S("B"), S("B"), 12, {{na, 2, 0}}, {}, {}, {}, 0, Tok(tokPe) + Ias({1, 3}), na},
      {S("C"), S("C"), 13, {{na, 3, 0}}, {}, {}, {}, 0, Tok(tokPe), na},
      {S("D"), S("D"), 14, {{na, 4, 1}}, {}, {}, {}, 0, Tok(tokCe) + Ias({4, 5}), na},
      {S("E"), S("E"), 15, {{na, 5, 2}}, {}, {}, {}, 0, Tok(tokCe) + Ias({5, 4}), na},
  };
  ASSERT_TRUE(Load(s));
  BuildLinkMatrices(*db);
  // B lists IA 3 but C lists nothing, so the entry stands in one direction only. A and B list each
  // other.
  EXPECT_EQ(RelayPathMatrix(2, 3), 1);
  EXPECT_EQ(RelayPathMatrix(3, 2), 0);
  EXPECT_EQ(RelayPathMatrix(4, 5), 2 * 16 + 2) << "D's port 2 to E";
  // The high nibble is the port on the side of the first index. E has route 2, hence port 3, and 3
  // * 16 + 2 = 50.
  EXPECT_EQ(RelayPathMatrix(5, 4), 3 * 16 + 2);
  EXPECT_EQ(SeznamChybSpoju, QStringList{S("Asymetric path betweenB - C")});

  std::vector<std::tuple<QString, int, int, int>> got;
  for (const TLinkLineSpec &l : PlanLinkLines(5)) got.emplace_back(l.Name, l.Thick, l.Tag, l.SolidAtSrc);
  // The name joins both station numbers, four digits each. A cable is drawn with thickness 3, and
  // the one-way link differs from a two-way one by its tag of 128.
  const std::vector<std::tuple<QString, int, int, int>> want{
      {S("spoj00010002"), 1, 1, 1}, {S("spoj00020003"), 1, 128, 1}, {S("spoj00040005"), 3, 1, 1}};
  EXPECT_EQ(got, want);

  // The matrices are not built again: the setting alone picks which one is looked at, and in the
  // undirected one B and C no longer count as asymmetric. The three lines remain.
  core::Settings.ParObec.kSpojeRetrTab = 1;  // undirected: B-C is two-way
  CheckAsymmetricLinks();
  EXPECT_TRUE(SeznamChybSpoju.isEmpty());
  EXPECT_EQ(PlanLinkLines(5).size(), 3u);
}

// A cable pair is drawn only where both ports can be told: a module whose
// addressing the module table does not define, or an IA on no port the
// module has, is said and leaves the pair out.
TEST_F(LinkTest, CablePairNeedsKnownPortsOnBothSides) {
  class Modules : public NetworkModuleInfo {
   public:
    // Module 9 is reported as having no known mask, which must stop the pair even though a value
    // was written to mask.
    bool RouteMask(int moduleId, quint8 &mask) const override {
      mask = 7;
      return moduleId != 9;
    }
    // Module 2 has two ports. D's route 2 means port 3, so its IA lies on a port that module does
    // not have.
    int PortCount(int moduleId) const override { return moduleId == 2 ? 2 : MaxStationPorts; }
  } modules;
  SetNetworkModuleInfo(&modules);
  core::Settings.ParObec.kSpojeRetrTab = 0;
  const quint16 na = 0x1234;
  struct Case {
    const char *name;
    int moduleD;
    const char *message;
  };
  for (const Case &c :
       {Case{"known", 0, nullptr}, Case{"unknown addressing", 9, "Type of addressing can not be detected."},
        Case{"port beyond the module", 2, "Port matching IA was not found."}}) {
    SCOPED_TRACE(c.name);
    dialogs.messages.clear();
    QList<Station> s{
        {S("D"), S("D"), 14, {{na, 4, 2}}, {}, {}, {}, c.moduleD, Tok(tokCe) + Ias({4, 5}), na},
        {S("E"), S("E"), 15, {{na, 5, 1}}, {}, {}, {}, 0, Tok(tokCe) + Ias({5, 4}), na},
    };
    ASSERT_TRUE(Load(s));
    BuildLinkMatrices(*db);
    if (!c.message) {
      EXPECT_TRUE(dialogs.messages.isEmpty());
      EXPECT_EQ(RelayPathMatrix(1, 2), 3 * 16 + 2);
      continue;
    }
    EXPECT_EQ(RelayPathMatrix(1, 2), 0);
    // A fatal check, since the next line reads the first message.
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_EQ(dialogs.messages[0].text, S(c.message));
  }
  SetNetworkModuleInfo(nullptr);
}

// A station with no relay record, or with a table that holds just the tokDe token, is taken to
// hear every other station. All three are of that kind, so each entry off the diagonal is 1.
TEST_F(LinkTest, StationsWithoutTablesHearEveryone) {
  const quint16 na = 0x1234;
  QList<Station> s{{S("A"), S("A"), 1, {{na, 1, 0}}},
                   {S("B"), S("B"), 2, {{na, 2, 0}}, {}, {}, {}, 0, Tok(tokDe), na},
                   {S("C"), S("C"), 3, {{na, 3, 0}}}};
  ASSERT_TRUE(Load(s));
  BuildLinkMatrices(*db);
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(RelayPathMatrix(i, k), i != k ? 1 : 0) << i << k;
      // The implied links go into the path matrix alone; the other one must stay empty.
      EXPECT_EQ(RelayLinkMatrix(i, k), 0);
    }
  core::Settings.ParObec.kSpojeRetrTab = 0;
  EXPECT_TRUE(AllStationsLinked());
  EXPECT_TRUE(PlanLinkLines(3).empty()) << "a full mesh draws nothing";
}

TEST_F(LinkTest, DamagedRelayRecordIsListedAndDrawsNoLink) {
  core::Settings.ParObec.kSpojeRetrTab = 0;
  const quint16 na = 0x1234;
  QList<Station> s{{S("A"), S("A"), 1, {{na, 1, 0}}, {}, {}, {}, 0, Tok(tokPe) + Ias({2}), na},
                   {S("B"), S("B"), 2, {{na, 2, 0}}, {}, {}, {}, 0, Tok(tokPe) + Ias({1}), na}};
  ASSERT_TRUE(Load(s));
  BuildLinkMatrices(*db);
  EXPECT_EQ(RelayPathMatrix(1, 2), 1);
  EXPECT_TRUE(DamagedRelayRecords.isEmpty());
  // The records as stored: count, flags, NA, FF 83 IA FF 80, check byte.
  db->First();
  // The count 5 covers FF 83 02 and the closing FF 80. The bytes before the check byte add up to
  // 846, which is 78 modulo 256, so the check byte is 256 - 78 = 178, B2 hex.
  EXPECT_EQ(db->GetPol("RT", "RT1"), S("05001234FF8302FF80B2"));
  // A wrong check byte, and a count that does not match the record.
  for (const char *bad : {"05001234FF8302FF80B3", "06001234FF8302FF80B1"}) {
    // Building the matrices moves the cursor through the records, so it must go back to station A
    // before the field is changed.
    db->First();
    db->SetPol("RT", "RT1", QString::fromLatin1(bad));
    BuildLinkMatrices(*db);
    // A is now a station without a relay table: its bytes draw nothing.
    EXPECT_EQ(RelayPathMatrix(2, 1), 1) << bad;
    // Still one entry on the second pass, which shows that each build starts the list anew.
    ASSERT_EQ(DamagedRelayRecords.size(), 1) << bad;
    EXPECT_TRUE(SeznamChybSpoju.contains(DamagedRelayRecords[0]));
    EXPECT_TRUE(DamagedRelayRecords[0].contains(S("RT1")));
  }
}

TEST_F(LinkTest, ModuleFourteenGetsMirroredEntries) {
  const quint16 na = 0x1234;
  QList<Station> s{{S("A"), S("A"), 1, {{na, 1, 0}}, {}, {}, {}, 0, Tok(tokPe) + Ias({2}), na},
                   {S("B"), S("B"), 2, {{na, 2, 0}}, {}, {}, {}, 14, Tok(tokPe), na}};
  ASSERT_TRUE(Load(s));
  BuildLinkMatrices(*db);
  // B lists nobody, but A lists B. Because B is of module 14 it gets an entry toward A all the
  // same, as 11 hex instead of the plain 1, and in both matrices.
  EXPECT_EQ(RelayLinkMatrix(2, 1), 0x11);
  EXPECT_EQ(RelayPathMatrix(2, 1), 0x11);
}

TEST_F(LinkTest, MoreThan255StationsHaveNoLinks) {
  QList<Station> s;
  // 256 is the first count past the limit. The relay table given to station 1 would link it to
  // station 2 in a smaller network.
  for (int i = 1; i <= 256; ++i)
    s.append({S("S") + QString::number(i), S("N"), i, {{0x1234, quint16(i), 0}}});
  s[0].relay = Tok(tokPe) + Ias({2});
  s[0].relayNa = 0x1234;
  ASSERT_TRUE(Load(s));
  db->First();
  BuildLinkMatrices(*db);
  EXPECT_EQ(RelayLinkMatrix(1, 2), 0);
  EXPECT_TRUE(PlanLinkLines(256).empty());
  EXPECT_TRUE(SeznamChybSpoju.isEmpty());
  // Even with the links left out, the cursor must end where a full build leaves it, since callers
  // may go on from there.
  EXPECT_TRUE(db->Eof());  // as after reading every record's table
}

// --- map geometry

TEST_F(NetworkTest, StationPositionsByGridOnePointAndShift) {
  // The first value switches the raster on, with steps of 40 by 40 pixels; the four stations have
  // no positions and are laid out by it.
  core::Settings.Rastr = {1, 40, 40};
  QList<Station> grid;
  for (int i = 0; i < 4; ++i) grid.append({S("G"), S("G"), i + 1, {}});
  ASSERT_TRUE(Load(grid));
  TMapLayoutInput in;
  in.Container = QSize(200, 100);
  TMapLayout l = ComputeStationPositions(in);
  // The first two stations end the row at y 40 with x 120 and 160; the next two start again at x
  // 40 in the row at y 80.
  EXPECT_EQ(l.Pixel, (std::vector<QPoint>{{120, 40}, {160, 40}, {40, 80}, {80, 80}}));

  // With the raster off, stations are placed by their coordinates. Both are on the same point, so
  // the extent is zero in both directions and scaling by it would divide by zero without a margin.
  core::Settings.Rastr = {0, 40, 40};
  QList<Station> point{{S("P"), S("P"), 1, {}, S("16.00.00"), S("49.00.00")},
                       {S("Q"), S("Q"), 2, {}, S("16.00.00"), S("49.00.00"), S("500/0")}};
  ASSERT_TRUE(Load(point));
  core::Settings.kUseShift = false;
  in.Container = QSize(400, 400);
  l = ComputeStationPositions(in);
  // Stations on one point get a margin both ways: drawn in the middle,
  // not cut in half at the left edge.
  EXPECT_EQ(l.Right - l.Left, 200);
  EXPECT_EQ(l.Top - l.Bottom, 200);
  EXPECT_EQ(l.Pixel[0], QPoint(200, 200));
  EXPECT_EQ(l.Pixel[0], l.Pixel[1]);
  core::Settings.kUseShift = true;
  const TMapLayout shifted = ComputeStationPositions(in);
  // A shift is stored in thousandths of the picture, so 500/0 moves station Q by 500 / 1000, half
  // the picture's width, to the right and not at all downwards.
  EXPECT_EQ(shifted.Pixel[1].x(), l.Pixel[1].x() + shifted.Image.width() / 2);
  EXPECT_FALSE(shifted.Unshifted[1]);
}

// --- functions

TEST(FunctionList, HotKeyFileLines) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("HotKey.cfg"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A line is an id, a colon and the key's text. 257 counts by its low byte, 1, and $4 is hex, so
  // both name usable functions. The other lines have an empty id or key, an id out of place, or no
  // colon, and none may disturb the rest.
  f.write("257:F2\r\n0:F3\n21:F4\n:F5\n3:\n$4:Ctrl+S\nno colon\n4:Ctrl+T\n");
  f.close();
  const THotKeyTexts keys = ReadHotKeys(file);
  // Ids count from 1 and the array from 0, so function 1 is keys[0] and function 4 is keys[3].
  EXPECT_EQ(keys[0], S("F2"));
  EXPECT_EQ(keys[2], QString());
  EXPECT_EQ(keys[3], S("Ctrl+T")) << "a later line replaces an earlier one";
  // A missing file gives empty texts and no error.
  EXPECT_EQ(ReadHotKeys(dir.filePath(QStringLiteral("none")))[0], QString());
}

TEST(FunctionList, OfferedFunctionsByNetworkType) {
  THotKeyTexts keys;
  keys[3] = S("F4");
  const auto gprs = BuildFunctionList(1, keys);
  QList<int> ids;
  for (const auto &f : gprs) ids.append(f.Id);
  // Type 1 drops 7 to 12 and 19, as HotFunctionAllowed does. Id 21 is not offered here, although
  // that function would allow it for this type.
  EXPECT_EQ(ids, (QList<int>{1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18, 20}));
  // The shortcut follows the text after a tab. The RF addition belongs to types that use it; type
  // 2 below has none.
  EXPECT_TRUE(gprs[3].Text.endsWith(S(" RF\tF4")));
  EXPECT_EQ(BuildFunctionList(0, keys).size(), 20);
  EXPECT_FALSE(BuildFunctionList(2, keys)[3].Text.contains(S(" RF")));
}

}  // namespace

namespace {

// The sample network shipped with the program: 20 stations around a centre
// station, an open inner ring (1..8) with the outer stations hanging on it,
// some on two neighbouring ring stations, one one-way link and one cable
// pair. Every two stations are joined by one shortest way, so "Build FRET"
// makes every station's table.
// With QX_SAMPLE_NETWORK set the file is written there (to refresh data/).
QList<Station> SampleStations() {
  // All stations share one NA and each has its own number as IA, which is why the lists in link()
  // can be written with station numbers.
  const quint16 na = 0x1234;
  QList<Station> s;
  for (int i = 1; i <= 20; ++i) {
    Station st;
    st.shortcut = QStringLiteral("ST%1").arg(i, 2, 10, QLatin1Char('0'));
    st.name = QStringLiteral("Station %1").arg(i);
    st.sn = 50000 + i;
    st.module = 24;  // a type with three serial ports and one Ethernet port
    // Stations 19 and 20 get route 1, so their cable runs over port 2 while the others use port 1.
    st.addrs = {{na, quint16(i), quint8(i == 19 || i == 20 ? 1 : 0)}};
    const int ring = i <= 8 ? 1 : 2;
    // Eight stations stand 45 degrees apart on the inner ring and twelve stand 30 degrees apart on
    // the outer one.
    const double angle = (ring == 1 ? i : i - 8) * 2 * M_PI / (ring == 1 ? 8 : 12);
    const int r = ring == 1 ? 8 : 16;  // minutes
    // Turns minutes into a text DD.MM.SS starting at 16 degrees: 38.5 gives 16.38.30. The values
    // passed stay between 14 and 46, so no part becomes negative.
    auto dms = [](double minutes) {
      const int m = int(minutes), sec = int((minutes - m) * 60);
      return QStringLiteral("%1.%2.%3")
          .arg(m / 60 + 16, 2, 10, QLatin1Char('0'))
          .arg(m % 60, 2, 10, QLatin1Char('0'))
          .arg(sec, 2, 10, QLatin1Char('0'));
    };
    st.lon = dms(30 + r * std::cos(angle));
    // The factor 0.65 is close to the cosine of the latitude, by which a minute of longitude is
    // shorter on the ground than one of latitude, so the rings look round.
    st.lat = dms(30 + r * std::sin(angle) * 0.65);
    // The helper writes 16 degrees for both axes, so the first two characters are replaced to make
    // it a latitude.
    st.lat.replace(0, 2, QStringLiteral("49"));
    st.relayNa = na;
    s.append(st);
  }
  // Replaces the whole relay table, so stations 19 and 20, which also need a cable part, are set
  // directly below.
  auto link = [&](int a, std::initializer_list<int> heard) { s[a - 1].relay = Tok(tokPe) + Ias(heard); };
  // Station 8 is not listed here and does not list 1 either. This is where the ring is open, and
  // closing it would give two ways round.
  link(1, {2, 9, 10});
  link(2, {1, 3, 10, 11, 12});
  link(3, {2, 4, 12, 13});
  link(4, {3, 5, 14, 15});
  link(5, {4, 6, 15, 16});
  link(6, {5, 7, 16, 17});
  link(7, {6, 8, 18, 19});
  link(8, {7});
  link(9, {1});
  link(10, {1, 2});
  link(11, {2});
  link(12, {2, 3});
  link(13, {3});
  link(14, {4});
  link(15, {4, 5});
  link(16, {5, 6});
  link(17, {6});
  link(18, {7, 6});                                                  // 6 does not list 18: one way
  s[18].relay = Tok(tokPe) + Ias({7}) + Tok(tokCe) + Ias({19, 20});  // 19 and 20 joined by cable
  s[19].relay = Tok(tokCe) + Ias({20, 19});
  return s;
}

}  // namespace

TEST_F(NetworkTest, ShippedSampleNetworkHasValidRelayRecordsAndLinks) {
  const QString file = dir.filePath(QStringLiteral("Shipped.DBR"));
  // Works on a copy, so that opening the network cannot alter the shipped file.
  ASSERT_TRUE(QFile::copy(qxtest::SourcePath("/data/Sample.DBR"), file));
  TDBXML sample;
  sample.SetTableName(file);
  ASSERT_TRUE(ReadNetwork(sample));
  ASSERT_EQ(Net().DbStationCount, 20);
  core::Settings.ParObec.kSpojeRetrTab = 0;
  BuildLinkMatrices(sample);
  EXPECT_TRUE(DamagedRelayRecords.isEmpty()) << DamagedRelayRecords.join(u'\n').toStdString();
  EXPECT_FALSE(PlanLinkLines(20).empty());
}

TEST_F(NetworkTest, SampleNetworkLoadsWithItsLinks) {
  const QByteArray target = qgetenv("QX_SAMPLE_NETWORK");
  const QString file =
      target.isEmpty() ? dir.filePath(QStringLiteral("Sample.DBR")) : QString::fromLocal8Bit(target);
  ASSERT_TRUE(testnet::WriteNetwork(file, SampleStations()));
  TDBXML sample;
  sample.SetTableName(file);
  ASSERT_TRUE(ReadNetwork(sample));
  EXPECT_EQ(Net().DbStationCount, 20);
  core::Settings.ParObec.kSpojeRetrTab = 0;  // as the sample settings have it
  BuildLinkMatrices(sample);
  int oneWay = 0, cable = 0;
  for (const TLinkLineSpec &l : PlanLinkLines(20)) {
    // A comparison adds 1 or 0, so each sum counts the lines of its kind.
    oneWay += l.Kind == TLinkKind::OneWay;
    cable += l.Kind == TLinkKind::Cable;
  }
  EXPECT_GE(oneWay, 1);
  // Stations 19 and 20 name each other in their cable tables, and the pair must come out as one
  // line, not one per direction.
  EXPECT_EQ(cable, 1);
}
