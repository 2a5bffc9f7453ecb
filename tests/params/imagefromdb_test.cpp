#include "params/imagefromdb.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "core/corelog.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "network/tdbxml.h"
#include "params/dbstore.h"
#include "params/moduletable.h"
#include "params/paramformat.h"
#include "params/paramwindowfill.h"
#include "params/parfile.h"
#include "params/portprotocol.h"
#include "params/samplestation_test.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "support/brokenparfile.h"
#include "support/logcapture.h"
#include "support/scripteddialogs.h"

using namespace params;
using namespace Qt::StringLiterals;

namespace {

QByteArray bytes(const quint8 *b, int n) {
  return QByteArray(reinterpret_cast<const char *>(b), n).toHex(' ');
}

// Records of the sample configuration's module types.
class ImageFromDb : public paramstest::SampleModules {
 protected:
  void SetUp() override {
    SampleModules::SetUp();
    RelayTableList.clear();
    RoutingTableList.clear();
    db.Add();
  }
  void TearDown() override {
    RelayTableList.clear();
    RoutingTableList.clear();
    SampleModules::TearDown();
  }
  network::TDBXML db;
};

TEST_F(ImageFromDb, RecordWithMissingFieldsTakesTheDefaultsAndListsThem) {
  db.SetPol("VF", "MODUL", "1");
  db.SetPol("VF", "KMITOCET", "433125");  // BCD field in kHz
  db.SetPol("VF", "VYKON", "3");
  db.SetPol("VF", "BITRATECOM1", "7");
  db.SetPol("VF", "SOFTFUNKCECOM1", "0009H");
  db.SetPol("VF", "ADR1", "8201H");
  db.SetPol("VF", "LADR1", "5");
  db.SetPol("VF", "ROUTTAB1", "0");
  db.SetPol("P1", "ZPOZDENI", "50");
  QStringList missing;
  ASSERT_TRUE(LoadImageFromDb(db, false, &missing));
  EXPECT_EQ(BasicConfigBlock[ModuleTypeIdByte - 1], 1);
  EXPECT_EQ(bytes(BasicConfigBlock.data() + 51, 3), QByteArray("43 31 25"));
  EXPECT_EQ(BasicConfigBlock[54], 3);   // VYKON from the record
  EXPECT_EQ(BasicConfigBlock[100], 7);  // BITRATECOM1 from the record
  // Missing fields: their defaults, each listed once with its section.
  EXPECT_EQ(BasicConfigBlock[57], 1);  // KANAL INIT=1
  EXPECT_TRUE(missing.contains(QStringLiteral("VF:KANAL")));
  EXPECT_FALSE(missing.contains(QStringLiteral("VF:VYKON")));
  EXPECT_EQ(missing.count(QStringLiteral("VF:KANAL")), 1);
  // "Reply time-out" INIT=0x64, MULTI=10: 100 ms, stored as 10.
  EXPECT_TRUE(missing.contains(QStringLiteral("VF:TIMEOUTRF")));
  EXPECT_EQ(bytes(BasicConfigBlock.data() + 59, 2), QByteArray("00 0a"));
  // Port 1 runs the transparent protocol: its delay from the record, the
  // rest from defaults.
  EXPECT_EQ(bytes(PortConfigBlocks[0].data(), 5), QByteArray("00 32 0d 01 00"));
  EXPECT_TRUE(missing.contains(QStringLiteral("P1:MAXDELKA")));
  // The address table read back from the basic block.
  EXPECT_EQ(StationImage.AddrNa[1], 0x8201);
  EXPECT_EQ(StationImage.AddrIa[1], 5);
  EXPECT_EQ(StationImage.AddrNa[2], 0);  // written as no address (0)
  // No relay record: the default table.
  EXPECT_EQ(StationImage.RelayTables[1].Count, 4);
  EXPECT_EQ(bytes(StationImage.RelayTables[1].Data.data() + 1, 4), QByteArray("ff 86 ff 80"));
}

// A module id past its byte names no module: the record is refused, never
// loaded as the module of its low byte (262 is not module 6).
TEST_F(ImageFromDb, ModuleIdPastItsByteIsRefused) {
  for (const char *id : {"262", "-250"}) {
    SCOPED_TRACE(id);
    db.SetPol("VF", "MODUL", id);
    dialogs.messages.clear();
    EXPECT_FALSE(LoadImageFromDb(db, false, nullptr));
    EXPECT_NE(BasicConfigBlock[ModuleTypeIdByte - 1], 6);
    ASSERT_EQ(dialogs.messages.size(), 1);
  }
}

// A module description with address entries and no unique address: its
// records load without a word; only a write, which needs the unique
// address, says that the description lacks it.
TEST_F(ImageFromDb, MissingUniqueAddressIsSaidOnlyForAWrite) {
  QString name;
  int file = 0;
  ASSERT_TRUE(FindOrLoadModuleParFile(ModuleParFile, name, 1, file, true));
  FindParam(file, QStringLiteral("ADRUNI"))->JmenoPar = QStringLiteral("SERIAL");
  db.SetPol("VF", "MODUL", "1");
  db.SetPol("VF", "ADRUNI", "4711");
  db.SetPol("VF", "ADR1", "8201");
  db.SetPol("VF", "LADR1", "    5");
  db.SetPol("VF", "ROUTTAB1", "0");
  ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.value(0).text.toStdString();
  EXPECT_EQ(StationImage.AddrNa[1], 0x8201);
  EXPECT_EQ(StationImage.AddrIa[1], 5);

  EXPECT_FALSE(WriteAddrTableFromDb(db, true));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text,
            QStringLiteral("Parameter ADRUNIIs is not possible to find in file QX100.PAR"));
}

// A unique address its three bytes cannot hold is left out with a line
// naming it, never written as its low bytes.
TEST_F(ImageFromDb, UniqueAddressPastThreeBytesIsLeftOut) {
  db.SetPol("VF", "MODUL", "1");
  QString name;
  int file = 0;
  ASSERT_TRUE(FindOrLoadModuleParFile(ModuleParFile, name, 1, file, true));
  const int pos = FindParam(file, QStringLiteral("ADRUNI"))->Pozice;
  BasicConfigBlock[ModuleTypeIdByte - 1] = 1;
  QStringList log;
  testsupport::CaptureLog(log);
  struct Case {
    const char *text;
    const char *stored;
  } cases[] = {{"16777215", "ff ff ff"}, {"99999999", "00 00 07"}, {"-1", "00 00 07"}};
  for (const Case &c : cases) {
    BasicConfigBlock[pos - 1] = BasicConfigBlock[pos] = 0;
    BasicConfigBlock[pos + 1] = 7;
    db.SetPol("VF", "ADRUNI", c.text);
    WriteAddrTableFromDb(db, true);
    EXPECT_EQ(bytes(BasicConfigBlock.data() + pos - 1, 3), QByteArray(c.stored)) << c.text;
  }
  core::SetLogWriter(nullptr);
  ASSERT_EQ(log.size(), 2);
  EXPECT_TRUE(log[0].contains(u"99999999"_s)) << log[0].toStdString();
}

TEST_F(ImageFromDb, FrequencyOnlyForRadioModulesAndWithinSixDigits) {
  BasicConfigBlock[ModuleTypeIdByte - 1] = 1;
  struct Case {
    const char *text;
    bool ok;
    const char *stored;
  } cases[] = {{"433.125", true, "43 31 25"},
               {"99.5", true, "09 95 00"},
               {"1000", false, "00 00 00"},
               {"x", false, "00 00 00"},
               {"-5", false, "00 00 00"}};
  for (const Case &c : cases) {
    BasicConfigBlock[51] = BasicConfigBlock[52] = BasicConfigBlock[53] = 0;
    db.SetPol("VF", "KMITOCET", c.text);
    EXPECT_EQ(WriteFrequencyFromDb(db), c.ok) << c.text;
    EXPECT_EQ(bytes(BasicConfigBlock.data() + 51, 3), QByteArray(c.stored)) << c.text;
  }
}

TEST_F(ImageFromDb, RelayAndRoutingRecords) {
  BasicConfigBlock[ModuleTypeIdByte - 1] = 6;  // two serial ports and one Ethernet port
  auto withCheck = [](QByteArray r) {
    quint8 s = 0;
    for (char ch : r) s = quint8(s + quint8(ch));
    return r + char(quint8(-s));
  };
  // m = 5 relay bytes ending with FF 80, for NA 8201, automatic.
  RelayTableList = {QByteArray("\x00", 1), withCheck(QByteArray("\x05\x10\x82\x01\x01\x02\x03\xFF\x80", 9)),
                    withCheck(QByteArray("\x03\x00\x82\x02\x01\xFF\x80", 7))};
  LoadRelayTableToImage(0x8201);
  EXPECT_EQ(RelayTableList.size(), 2);  // the empty record was dropped
  EXPECT_EQ(StationImage.RelayTables[1].Flags, 0x10);
  EXPECT_EQ(StationImage.RelayTables[1].Count, 5);
  EXPECT_EQ(bytes(StationImage.RelayTables[1].Data.data() + 1, 5), QByteArray("01 02 03 ff 80"));

  RoutingTableList = {withCheck(QByteArray("\x02\x02\xAA\xBB", 4)), withCheck(QByteArray("\x01\x02\xCC", 3)),
                      QByteArray("\x01\x10\xCC\x00", 4), QByteArray("\x01\x01\xCC\x01", 4)};
  StationImage.RouteTables[1].Delka = 9;
  LoadRoutingTablesToImage();
  EXPECT_EQ(StationImage.RouteTables[2].Delka, 2);  // the second record of port 2 is ignored
  EXPECT_EQ(bytes(StationImage.RouteTables[2].Data.data() + 1, 2), QByteArray("aa bb"));
  EXPECT_EQ(StationImage.RouteTables[1].Delka, 0);  // bad check byte: dropped
}

TEST_F(ImageFromDb, TextsOfEachKind) {
  TEditPar ch;
  ch.Format = zChar;
  ch.Delka = 2;
  ch.PPozice = {TConfigBlock::Basic, 300};
  SetParamFromText(ch, 0, QStringLiteral("%41%42%4"));
  EXPECT_EQ(bytes(BasicConfigBlock.data() + 299, 2), QByteArray("41 42"));
  // Its characters are Windows-1250 bytes: shown as letters, stored by code.
  SetParamFromText(ch, 0, QStringLiteral("%F8%E8"));
  EXPECT_EQ(bytes(BasicConfigBlock.data() + 299, 2), QByteArray("f8 e8"));
  QString shown, stored;
  int width = 0;
  FormatParamValue(ch, shown, width);
  EXPECT_EQ(shown, QString::fromUtf16(u"\u0159\u010d"));
  ParamStoreText(ch, stored);
  EXPECT_EQ(stored, QStringLiteral("%F8%E8"));

  TEditPar en;
  en.Format = zVycet;
  en.PPozice = {TConfigBlock::Basic, 310};
  en.ParVycetZobr = {{QStringLiteral("off"), 0}, {QStringLiteral("on"), 1}};
  BasicConfigBlock[309] = 1;
  SetParamFromText(en, 0, QStringLiteral("7"));  // no item: unchanged
  EXPECT_EQ(BasicConfigBlock[309], 1);
  SetParamFromText(en, 0, QStringLiteral("?"));  // reads as 0
  EXPECT_EQ(BasicConfigBlock[309], 0);
  // Numbers past the 64-bit range are refused with a line naming the field.
  QStringList log;
  testsupport::CaptureLog(log);
  en.JmenoPar = QStringLiteral("VYKON");
  BasicConfigBlock[309] = 1;
  for (const QString &huge : {u"99999999999999999999"_s, u"-1e30"_s, u"9223372036854775808"_s, u"inf"_s})
    SetParamFromText(en, 0, huge);
  core::SetLogWriter(nullptr);
  EXPECT_EQ(BasicConfigBlock[309], 1);
  ASSERT_EQ(log.size(), 4);
  EXPECT_TRUE(log[0].contains(u"VYKON=99999999999999999999"_s)) << log[0].toStdString();

  TEditPar dec;
  dec.Format = zD;
  dec.Delka = 2;
  dec.Multi = 0.1;
  dec.Max = 1000;
  dec.PPozice = {TConfigBlock::Basic, 320};
  SetParamFromText(dec, 0, QStringLiteral("12,5"));
  EXPECT_EQ(bytes(BasicConfigBlock.data() + 319, 2), QByteArray("00 7d"));
}

}  // namespace

namespace {

TEST_F(ImageFromDb, DatabaseAddressPageListsEveryEntryOfTheRecordAndKeepsWhichOneARowShows) {
  db.SetPol("VF", "MODUL", "1");  // two serial ports, route mask 7
  db.SetPol("VF", "ADR1", "8201H");
  db.SetPol("VF", "LADR1", "5");
  db.SetPol("VF", "ROUTTAB1", "1");
  db.SetPol("VF", "ADR2", "8202");
  db.SetPol("VF", "LADR2", "0AH");
  db.SetPol("VF", "ROUTTAB2", "5");  // port 6: the module has no such port
  db.SetPol("VF", "ADR3", "8203");
  db.SetPol("VF", "LADR3", "7");
  db.SetPol("VF", "ROUTTAB3", "0");
  db.SetPol("VF", "ADR5", "8205");  // after an unused entry: still one of the station's
  db.SetPol("VF", "LADR5", "9");
  db.SetPol("VF", "ROUTTAB5", "1");
  TParamPages pages;
  controls::StringGridModel cells;
  TParamGrid grid(&cells);
  pages.Grids.insert(QStringLiteral("GridAdrDbf"), &grid);
  FillDbAddressPage(pages, db);
  EXPECT_EQ(cells.RowCount(), 21);
  EXPECT_EQ(cells.Row(0),
            (QStringList{QStringLiteral(" NA"), QStringLiteral(" IA"), QStringLiteral(" Port")}));
  EXPECT_EQ(cells.Row(1), (QStringList{QStringLiteral("8201"), QStringLiteral("5"), QStringLiteral("2")}));
  EXPECT_EQ(cells.Row(2), (QStringList{QStringLiteral("8203"), QStringLiteral("7"), QStringLiteral("1")}));
  EXPECT_EQ(cells.Row(3), (QStringList{QStringLiteral("8205"), QStringLiteral("9"), QStringLiteral("2")}));
  EXPECT_TRUE(cells.Cell(0, 4).isEmpty());
  EXPECT_EQ(pages.DbAddrRowEntry.mid(1, 4), (QList<int>{1, 3, 5, 0}));
  EXPECT_EQ(grid.TypRadku[1], rgAdresy);
  EXPECT_EQ(StationImage.AddrNa[2], 0x8203);
  EXPECT_EQ(StationImage.AddrRoute[1], 1);

  // A record without a type has no address format, whatever type the image
  // kept from the record shown before (or an unknown one): nothing is
  // listed, and no row goes on showing the addresses shown before.
  for (const char *module : {"", "0", "77", "x"}) {
    SCOPED_TRACE(module);
    db.SetPol("VF", "MODUL", "1");
    FillDbAddressPage(pages, db);
    ASSERT_EQ(cells.Row(1), (QStringList{QStringLiteral("8201"), QStringLiteral("5"), QStringLiteral("2")}));
    BasicConfigBlock[ModuleTypeIdByte - 1] = 1;
    db.SetPol("VF", "MODUL", module);
    FillDbAddressPage(pages, db);
    EXPECT_EQ(cells.RowCount(), 21);
    for (int r = 1; r < 21; ++r) EXPECT_TRUE(cells.Row(r).join(QString()).isEmpty()) << r;
    EXPECT_EQ(pages.DbAddrRowEntry.value(1), 0);
  }
}

// The address grid's rows go back into the entries they show; what the grid
// does not show stays, a cleared row takes its entry away, a new row takes
// the lowest entry holding nothing, and rows that are no addresses change
// nothing.
TEST_F(ImageFromDb, DatabaseAddressRowsRewriteTheirOwnEntriesAndKeepTheHiddenOnes) {
  db.SetPol("VF", "MODUL", "1");  // two serial ports
  const auto entry = [this](int n, const char *na, const char *ia, const char *route) {
    const QByteArray k = QByteArray::number(n);
    db.SetPol("VF", "ADR" + k, na);
    db.SetPol("VF", "LADR" + k, ia);
    db.SetPol("VF", "ROUTTAB" + k, route);
  };
  entry(1, "8001H", "5", "128");  // port 1 with the exists bit
  entry(2, "8001H", "6", "0");
  entry(3, "8201H", "7", "5");    // port 6: not shown
  entry(4, "8200H", "0", "0");    // no address: not shown
  entry(7, "8005H", "0AH", "0");  // after unused entries
  TParamPages pages;
  controls::StringGridModel cells;
  TParamGrid grid(&cells);
  pages.Grids.insert(QStringLiteral("GridAdrDbf"), &grid);
  const auto rows = [&] {
    QList<TDbAddressRow> out;
    for (int r = 1; r <= 20; ++r)
      out.append({cells.Cell(0, r), cells.Cell(1, r), cells.Cell(2, r), pages.DbAddrRowEntry.value(r)});
    return out;
  };
  FillDbAddressPage(pages, db);
  const QList<TDbAddressRow> shown = rows();
  ASSERT_EQ(shown[2], (TDbAddressRow{u"8005"_s, u"10"_s, u"1"_s, 7}));

  // Rows that are no addresses: a message, and the record as it was.
  const QStringList before = [this] {
    QStringList names, values;
    db.VyberSeznam("VF", names, values);
    return names + values;
  }();
  struct Bad {
    int row;
    QString na, ia, port, message;
  } bad[] = {{3, u"80G1"_s, u"9"_s, u"1"_s, u"Network address out of range. 80G1"_s},
             {3, u"8002"_s, QString(), u"1"_s, u"Interface address is empty."_s},
             {3, u"8002"_s, u"65536"_s, u"1"_s, u"Interface address out of range. 65536"_s},
             {0, u"8001"_s, u"5"_s, u"0"_s, u"Port out of range. 0"_s},
             {3, u"8002"_s, u"9"_s, u"16"_s, u"Port out of range. 16"_s},
             {3, u"8002"_s, u"9"_s, QString(), u"Port is empty."_s}};
  for (const Bad &b : bad) {
    QList<TDbAddressRow> edited = shown;
    edited[b.row] = {b.na, b.ia, b.port, shown[b.row].Entry};
    edited[1].Na.clear();  // a removal in the same save is not made either
    QString error;
    EXPECT_FALSE(SaveDbAddressRows(db, edited, shown, &error)) << b.message.toStdString();
    EXPECT_EQ(error, b.message);
    QStringList names, values;
    db.VyberSeznam("VF", names, values);
    EXPECT_EQ(names + values, before) << b.message.toStdString();
  }

  QList<TDbAddressRow> edited = shown;
  edited[0].Ia = u"15"_s;                        // only the IA of entry 1
  edited[1].Na.clear();                          // entry 2 removed
  edited[3] = {u"8002h"_s, u"20"_s, u"2"_s, 0};  // a new address
  QString error;
  ASSERT_TRUE(SaveDbAddressRows(db, edited, shown, &error)) << error.toStdString();
  EXPECT_EQ(edited[3].Entry, 4);  // 3 holds an address the grid does not show, 4 none
  EXPECT_EQ(db.GetPol("VF", "ADR1"), u"8001H"_s);
  EXPECT_EQ(db.GetPol("VF", "LADR1"), u"15"_s);
  EXPECT_EQ(db.GetPol("VF", "ROUTTAB1"), u"128"_s);  // its port did not change
  // Emptied, not taken out: readers end a station's entries at the first
  // missing one.
  for (const char *emptied : {"ADR2", "LADR2", "ROUTTAB2"}) {
    EXPECT_TRUE(db.PolExist("VF", emptied)) << emptied;
    EXPECT_EQ(db.GetPol("VF", emptied), QString()) << emptied;
  }
  EXPECT_EQ(db.GetPol("VF", "ADR3"), u"8201H"_s);
  EXPECT_EQ(db.GetPol("VF", "ADR4"), u"8002H"_s);
  EXPECT_EQ(db.GetPol("VF", "LADR4"), u"20"_s);
  EXPECT_EQ(db.GetPol("VF", "ROUTTAB4"), u"1"_s);
  // The gap below entry 7 is closed with empty entries.
  EXPECT_TRUE(db.PolExist("VF", "ADR5"));
  EXPECT_EQ(db.GetPol("VF", "ADR5"), QString());
  EXPECT_FALSE(db.PolExist("VF", "ADR8"));
  EXPECT_EQ(db.GetPol("VF", "LADR7"), u"0AH"_s);
  FillDbAddressPage(pages, db);
  EXPECT_EQ(cells.Row(1), (QStringList{u"8001"_s, u"15"_s, u"1"_s}));
  EXPECT_EQ(cells.Row(2), (QStringList{u"8002"_s, u"20"_s, u"2"_s}));
  EXPECT_EQ(cells.Row(3), (QStringList{u"8005"_s, u"10"_s, u"1"_s}));

  // Every entry holding an address but one whose NA is none, two of them
  // not shown: a new row goes into that one; with none left it is refused.
  for (int n = 1; n <= 20; ++n) entry(n, "8001H", QByteArray::number(n + 30).constData(), n == 3 ? "5" : "0");
  entry(4, "8200H", "0", "0");
  FillDbAddressPage(pages, db);
  QList<TDbAddressRow> full = rows();
  const QList<TDbAddressRow> filled = full;
  ASSERT_TRUE(full[17].Entry == 20 && full[18].Entry == 0);
  full[18] = {u"8003"_s, u"99"_s, u"1"_s, 0};
  ASSERT_TRUE(SaveDbAddressRows(db, full, filled, &error)) << error.toStdString();
  EXPECT_EQ(full[18].Entry, 4);
  EXPECT_EQ(db.GetPol("VF", "ADR4"), u"8003"_s);
  FillDbAddressPage(pages, db);
  full = rows();
  const QList<TDbAddressRow> refilled = full;
  full[19] = {u"8004"_s, u"98"_s, u"1"_s, 0};
  EXPECT_FALSE(SaveDbAddressRows(db, full, refilled, &error));
  EXPECT_EQ(error, u"All 20 address entries of the station are in use."_s);
}

}  // namespace

#include "params/dbstore.h"
#include "params/paramformat.h"

namespace {

TEST_F(ImageFromDb, BasicParameterKeptInExtendedSectionLoadsIntoTheBasicBlock) {
  db.SetPol("VF", "MODUL", "6");
  db.SetPol("EX", "VYKON", "3");
  QStringList missing;
  ASSERT_TRUE(LoadImageFromDb(db, false, &missing));
  EXPECT_EQ(BasicConfigBlock[54], 3);
  EXPECT_FALSE(missing.contains(QStringLiteral("VF:VYKON")));
}

TEST_F(ImageFromDb, EthernetPortWithoutItsProtocolFieldHasNone) {
  db.SetPol("VF", "MODUL", "6");  // two serial ports, Ethernet port 3
  // A description whose default names a protocol: the record's silence
  // still means no protocol.
  QString name;
  int file = 0;
  ASSERT_TRUE(FindOrLoadModuleParFile(ModuleParFile, name, 6, file, true));
  TEditPar *eth = FindParam(file, QStringLiteral("SOFTFUNKCEEVP1"));
  ASSERT_NE(eth, nullptr);
  ASSERT_EQ(eth->OdkudBuf, bufE);
  eth->StrInit = QStringLiteral("0009H");
  eth->Init = 9;
  ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
  EXPECT_EQ(bytes(ExtendedConfigBlock.data() + eth->Pozice - 1, 2), QByteArray("ff ff"));
  // A stored protocol stays.
  db.SetPol("EX", "SOFTFUNKCEEVP1", "0020H");
  ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
  EXPECT_EQ(bytes(ExtendedConfigBlock.data() + eth->Pozice - 1, 2), QByteArray("00 20"));
}

// A record the program has completed lacks nothing when loaded again; its
// Ethernet port has no protocol, so there is nothing of it to store.
TEST_F(ImageFromDb, CompletedRecordWithAFreeEthernetPortListsNothingMissing) {
  db.SetPol("VF", "MODUL", "24");  // three serial ports and an Ethernet port
  db.SetPol("VF", "ADR1", "1234H");
  db.SetPol("VF", "LADR1", "1");
  db.SetPol("VF", "ROUTTAB1", "0");
  bool changed = false;
  QString error;
  ASSERT_TRUE(CompleteDbRecordDefaults(db, changed, &error)) << error.toStdString();
  EXPECT_TRUE(changed);
  EXPECT_EQ(db.GetPol("EX", "SOFTFUNKCEEVP1").trimmed(), u"FFFFH"_s);
  QStringList missing;
  ASSERT_TRUE(LoadImageFromDb(db, true, &missing));
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
}

TEST_F(ImageFromDb, OnlyParametersEndingInsideTheBasicBlockAreStored) {
  // SOFTFUNKCECOM1 lies at 99..100, BITRATECOM1 at 101.
  struct Case {
    quint16 length;
    bool com1, bitrate;
  } cases[] = {{98, false, false}, {100, true, false}, {101, true, true}};
  for (const Case &c : cases) {
    db.SetPol("VF", "MODUL", "6");
    ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
    DbStoreState().ImageFromRecord = false;
    QString error;
    ASSERT_TRUE(SaveVfExToDb(db, c.length, StationImage.ExtendedLength, &error)) << error.toStdString();
    EXPECT_EQ(db.GetPol("VF", "DELKA"), QString::number(c.length));
    EXPECT_EQ(db.PolExist("VF", "SOFTFUNKCECOM1"), c.com1) << c.length;
    EXPECT_EQ(db.PolExist("VF", "BITRATECOM1"), c.bitrate) << c.length;
    EXPECT_TRUE(db.PolExist("VF", "VYKON"));
  }
}

TEST_F(ImageFromDb, FactoryParametersStayOutOfRecordsBothWaysButTheIdentityFieldsStay) {
  db.SetPol("VF", "MODUL", "6");
  db.SetPol("VF", "ADRUNI", "4711");
  ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
  // The transmitter power made a factory parameter.
  int made = 0;
  for (int file = 1; file <= ParamFileCount; ++file)
    if (TEditPar *power = FindParam(file, u"VYKON"_s)) {
      power->okno = oVyr;
      ++made;
    }
  ASSERT_GT(made, 0);
  QString error;
  ASSERT_TRUE(SaveVfExToDb(db, StationImage.BasicLength, StationImage.ExtendedLength, &error));
  EXPECT_FALSE(db.PolExist("VF", "VYKON"));
  EXPECT_EQ(db.GetPol("VF", "MODUL").trimmed(), u"6"_s);
  EXPECT_EQ(db.GetPol("VF", "ADRUNI").trimmed(), u"4711"_s);

  db.SetPol("VF", "VYKON", "4");
  QStringList missing;
  ASSERT_TRUE(LoadImageFromDb(db, false, &missing));
  EXPECT_NE(BasicConfigBlock[54], 4) << "a factory value is never taken from a record";
  EXPECT_FALSE(missing.contains(u"VF:VYKON"_s));
  EXPECT_EQ(BasicConfigBlock[ModuleTypeIdByte - 1], 6);
}

// A port's extended configuration in the record stays when the extended
// database holds none for it (not read, or the port's protocol now has
// none), also when the station gives the port another protocol than the
// record: one prepared for another protocol is not lost. An extended
// configuration the user emptied stays empty, and a new one replaces it.
TEST_F(ImageFromDb, ExtendedConfigurationOfAPortStaysUnlessItWasEmptied) {
  db.SetPol("VF", "MODUL", "24");              // QX-300B: three serial ports
  db.SetPol("VF", "SOFTFUNKCECOM1", "0002H");  // IEC 60870-5-101
  db.SetPol("VF", "SOFTFUNKCECOM2", "0002H");
  db.SetPol("VF", "SOFTFUNKCECOM3", "0002H");
  db.SetPol("P1", "EXTCONF", "0102FD");
  db.SetPol("P2", "EXTCONF", "0103FC");
  db.SetPol("P3", "EXTCONF", "");  // emptied by the user's initial parameters
  ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
  ASSERT_EQ(GetPortProtocolId(1), 2);
  network::TDBXML ec;
  ec.SetActive(true);
  ec.Add();
  ec.SetPol("P1", "EXTCONF", "");  // as a change of protocol leaves it
  ec.SetPol("P2", "EXTCONF", "");  // not read
  ec.SetPol("P3", "EXTCONF", "");
  BasicConfigBlock[99] = 0x09;  // port 1: Transparent, with no extended configuration
  QString error;
  ASSERT_TRUE(SaveImageToDb(false, db, &ec, &error)) << error.toStdString();
  EXPECT_EQ(db.GetPol("P1", "EXTCONF"), u"0102FD"_s);
  EXPECT_EQ(db.GetPol("P2", "EXTCONF"), u"0103FC"_s);
  EXPECT_EQ(db.GetPol("P3", "EXTCONF"), QString());
  // Only the port's own protocol's goes into the extended database, whose
  // configurations a write to the station sends.
  EXPECT_EQ(ec.GetPol("P1", "EXTCONF"), QString());
  EXPECT_EQ(ec.GetPol("P2", "EXTCONF"), u"0103FC"_s);
  quint16 id = 0;
  ASSERT_TRUE(db.GetProtoId(1, 3, 1, id));
  EXPECT_EQ(id, 9);

  ec.SetPol("P2", "EXTCONF", "0104FB");  // read from the station
  ASSERT_TRUE(SaveImageToDb(false, db, &ec, &error)) << error.toStdString();
  EXPECT_EQ(db.GetPol("P2", "EXTCONF"), u"0104FB"_s);
  EXPECT_EQ(db.GetPol("P1", "EXTCONF"), u"0102FD"_s);
}

TEST_F(ImageFromDb, UnchangedSectionsKeepTheTimeStampAChangedValueStampsIt) {
  db.SetPol("VF", "MODUL", "6");
  ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
  QString error;
  ASSERT_TRUE(SaveVfExToDb(db, StationImage.BasicLength, StationImage.ExtendedLength, &error));
  ASSERT_TRUE(db.SetTimeStamp(QStringLiteral("2000-01-01 00:00:00")));
  const QString stamp = db.GetTimeStamp();
  ASSERT_TRUE(SaveVfExToDb(db, StationImage.BasicLength, StationImage.ExtendedLength, &error));
  EXPECT_EQ(db.GetTimeStamp(), stamp);
  BasicConfigBlock[54] = BasicConfigBlock[54] == 3 ? 2 : 3;  // VYKON
  ASSERT_TRUE(SaveVfExToDb(db, StationImage.BasicLength, StationImage.ExtendedLength, &error));
  EXPECT_NE(db.GetTimeStamp(), stamp);
}

}  // namespace

#include "params/modulecheck.h"

namespace {

TEST_F(ImageFromDb, ModuleChangeCarriesCompatibleValuesElseTakesDefaultsKeepingTheSerialNumber) {
  // A QX-300B; its compatibility list holds the QX-200E, whose own list
  // does not hold the QX-100.
  db.SetPol("VF", "MODUL", "24");
  db.SetPol("VF", "ADRUNI", "4711");
  db.SetPol("VF", "KMITOCET", "440000");
  db.SetPol("VF", "MEZERACOM1", "500");
  ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
  const QByteArray serial = bytes(BasicConfigBlock.data() + 8, 3);
  const QByteArray frequency = bytes(BasicConfigBlock.data() + 51, 3);
  const QByteArray gap = bytes(BasicConfigBlock.data() + 104, 2);
  ASSERT_EQ(frequency, QByteArray("44 00 00"));
  ASSERT_EQ(gap, QByteArray("01 f4"));
  const int qx300 = FindModuleEntry(24), qx200 = FindModuleEntry(6), qx100 = FindModuleEntry(1);
  ApplyModuleCompatibility(qx300, qx200);
  BasicConfigBlock[ModuleTypeIdByte - 1] = 6;
  ASSERT_TRUE(ReinitIncompatibleParams(true));
  EXPECT_EQ(bytes(BasicConfigBlock.data() + 51, 3), frequency);
  EXPECT_EQ(bytes(BasicConfigBlock.data() + 104, 2), gap);
  EXPECT_EQ(bytes(BasicConfigBlock.data() + 8, 3), serial);
  EXPECT_EQ(BasicConfigBlock[ModuleTypeIdByte - 1], 6);

  ApplyModuleCompatibility(qx200, qx100);
  BasicConfigBlock[ModuleTypeIdByte - 1] = 1;
  ASSERT_TRUE(ReinitIncompatibleParams(true));
  EXPECT_EQ(bytes(BasicConfigBlock.data() + 51, 3), QByteArray("43 31 25")) << "the initial value";
  EXPECT_EQ(bytes(BasicConfigBlock.data() + 8, 3), serial);
  EXPECT_EQ(BasicConfigBlock[ModuleTypeIdByte - 1], 1);
}

}  // namespace

TEST_F(ImageFromDb, EveryStationOfTheShippedSampleNetworkLoadsWithNothingMissing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("Sample.DBR"));
  ASSERT_TRUE(QFile::copy(qxtest::SourcePath("/data/Sample.DBR"), file));
  network::TDBXML sample;
  sample.SetTableName(file);
  sample.SetActive(true);
  ASSERT_TRUE(sample.Active());
  ASSERT_EQ(sample.Count(), 20);
  int record = 0;
  for (sample.First(); !sample.Eof(); sample.Next()) {
    ++record;
    QStringList missing;
    ASSERT_TRUE(LoadImageFromDb(sample, true, &missing)) << record;
    EXPECT_TRUE(missing.isEmpty()) << "record " << record << ": " << missing.join(u' ').toStdString();
  }
}

// The shipped network's stations hold the one-character password "0": it
// loads padded with its blank, so an installation from the record writes
// the count 2, "0" and blanks to the field's length.
TEST_F(ImageFromDb, TheShippedSampleNetworksOneCharacterPasswordsKeepTheirPadBlank) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("Sample.DBR"));
  ASSERT_TRUE(QFile::copy(qxtest::SourcePath("/data/Sample.DBR"), file));
  network::TDBXML sample;
  sample.SetTableName(file);
  sample.SetActive(true);
  ASSERT_TRUE(sample.Active());
  int record = 0;
  for (sample.First(); !sample.Eof(); sample.Next()) {
    SCOPED_TRACE(++record);
    ASSERT_EQ(sample.GetPol("VF", "HESLO"), u"0"_s);
    ASSERT_TRUE(LoadImageFromDb(sample, true, nullptr));
    QString name;
    int index = 0;
    ASSERT_TRUE(
        FindOrLoadModuleParFile(ModuleParFile, name, BasicConfigBlock[ModuleTypeIdByte - 1], index, true));
    TEditPar *heslo = FindParam(index, QStringLiteral("HESLO"));
    ASSERT_NE(heslo, nullptr);
    QString text;
    ParamStoreText(*heslo, text);
    EXPECT_EQ(text.toStdString(), "0 ");
    const QByteArray want = QByteArray(
                                "\x02"
                                "0 ") +
                            QByteArray(heslo->Delka - 3, ' ');
    EXPECT_EQ(bytes(BasicConfigBlock.data() + heslo->Pozice - 1, heslo->Delka).toStdString(),
              want.toHex(' ').toStdString());
  }
  EXPECT_EQ(record, 20);
}

namespace {

// The image stored into a record of a network file and loaded back from it.
class StoredImage : public ImageFromDb {
 protected:
  // A QX-200E record with the initial values, in a new network file.
  void newRecord() {
    file.SetTableName(dir.filePath(QStringLiteral("net.DBR")));
    file.SetActive(true);
    file.Add();
    file.SetPol("VF", "MODUL", "6");
    ASSERT_TRUE(LoadImageFromDb(file, false, nullptr));
    ASSERT_TRUE(SaveVfExToDb(file, StationImage.BasicLength, StationImage.ExtendedLength, nullptr));
  }
  // The image into the current record, the file saved, the record loaded
  // back from the file.
  void storeAndLoadBack() {
    const int index = file.StationIndex();
    ASSERT_TRUE(SaveVfExToDb(file, StationImage.BasicLength, StationImage.ExtendedLength, nullptr));
    ASSERT_TRUE(file.Save());
    network::TDBXML back;
    back.SetTableName(file.TableName());
    back.SetActive(true);
    back.First();
    back.MoveBy(index);
    BasicConfigBlock.fill(0);
    ExtendedConfigBlock.fill(0);
    ASSERT_TRUE(LoadImageFromDb(back, false, nullptr));
  }
  // The values of the file's fields, as the file holds them.
  QList<QByteArray> storedValues() const {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file.TableName()});
    EXPECT_TRUE(unzip.waitForFinished());
    QList<QByteArray> values;
    for (const QByteArray &line : unzip.readAllStandardOutput().split('\n'))
      if (!line.trimmed().startsWith('<')) values << line.trimmed();
    return values;
  }
  QTemporaryDir dir;
  network::TDBXML file;
};

TEST_F(StoredImage, PasswordWithBlanksAtItsEndsComesBackByteForByte) {
  newRecord();
  for (const char *password : {"ab ", " 7 ", "x y"}) {
    SCOPED_TRACE(password);
    // HESLO, 8 bytes from 63: its length, its characters, blanks.
    const QByteArray text = QByteArray(password).leftJustified(7, ' ');
    BasicConfigBlock[62] = quint8(qstrlen(password));
    std::copy(text.begin(), text.end(), BasicConfigBlock.begin() + 63);
    const TConfigBlockBytes image = BasicConfigBlock;
    storeAndLoadBack();
    EXPECT_EQ(bytes(BasicConfigBlock.data() + 62, 8), bytes(image.data() + 62, 8));
    EXPECT_EQ(bytes(BasicConfigBlock.data(), StationImage.BasicLength),
              bytes(image.data(), StationImage.BasicLength));
  }
}

// Bytes a BCD field cannot show as a number are stored as their hex digits
// and come back as the same bytes, never as zeros.
TEST_F(StoredImage, NonBcdFrequencyComesBackByteForByte) {
  newRecord();
  const char *frequency[][2] = {{"\x06\x9C\x25", "069C25"}, {"\x43\x31\x25", "433125"}};
  for (const auto &[raw, text] : frequency) {
    SCOPED_TRACE(text);
    std::copy(raw, raw + 3, BasicConfigBlock.begin() + 51);
    storeAndLoadBack();
    EXPECT_EQ(file.GetPol("VF", "KMITOCET"), QString::fromLatin1(text));
    EXPECT_EQ(bytes(BasicConfigBlock.data() + 51, 3), QByteArray(raw, 3).toHex(' '));
  }
  // The same texts as a field of ten times its unit and as a firmware version
  // with its update flag show them.
  TEditPar bcd;
  bcd.Format = zBcd;
  bcd.Delka = 3;
  bcd.Multi = 10;
  bcd.Zobrazit = true;
  bcd.PPozice = {TConfigBlock::Basic, 300};
  struct Case {
    const char *name;
    double multi;
    const char *raw;
  } cases[] = {{"F", 10, "\x06\x9C\x25"}, {"VERZEFW", 1, "\x01\x02\x83"}, {"VERZEFW", 1, "\x01\xA2\x03"}};
  for (const Case &c : cases) {
    bcd.JmenoPar = QString::fromLatin1(c.name);
    bcd.Multi = c.multi;
    std::copy(c.raw, c.raw + 3, BasicConfigBlock.begin() + 299);
    QString shown;
    int width = 0;
    FormatParamValue(bcd, shown, width);
    BasicConfigBlock[299] = BasicConfigBlock[300] = BasicConfigBlock[301] = 0;
    SetParamFromText(bcd, 0, shown);
    EXPECT_EQ(bytes(BasicConfigBlock.data() + 299, 3), QByteArray(c.raw, 3).toHex(' '))
        << shown.toStdString();
  }
}

// A value that no item of its enumeration has cannot be written as text
// that reads back: the record keeps what it held (nothing, when it held
// nothing), no "?" is written, and the user is told which parameters they were.
TEST_F(StoredImage, EnumerationValueNoItemHasKeepsTheRecordsValueAndIsNamed) {
  newRecord();
  ASSERT_EQ(file.GetPol("VF", "VYKON"), u"2"_s);
  ASSERT_EQ(file.GetPol("VF", "KANROZTEC"), u"2"_s);
  BasicConfigBlock[54] = 0x77;  // VYKON: items 0 to 4
  BasicConfigBlock[55] = 9;     // KANROZTEC: items 0 to 2
  BasicConfigBlock[52] = 0x55;  // the frequency, a value it can show
  const TConfigBlockBytes image = BasicConfigBlock;
  file.Add();  // a record without any parameter yet
  file.SetPol("VF", "MODUL", "6");
  ASSERT_TRUE(SaveVfExToDb(file, StationImage.BasicLength, StationImage.ExtendedLength, nullptr));
  EXPECT_FALSE(file.PolExist("VF", "VYKON"));
  EXPECT_FALSE(file.PolExist("VF", "KANROZTEC"));
  file.First();
  storeAndLoadBack();
  EXPECT_EQ(file.GetPol("VF", "VYKON"), u"2"_s);
  EXPECT_EQ(file.GetPol("VF", "KANROZTEC"), u"2"_s);
  TConfigBlockBytes expected = image;
  expected[54] = expected[55] = 2;  // as the record keeps them
  EXPECT_EQ(bytes(BasicConfigBlock.data(), StationImage.BasicLength),
            bytes(expected.data(), StationImage.BasicLength));
  EXPECT_FALSE(storedValues().contains("?"));
  ASSERT_EQ(dialogs.messages.size(), 2);  // one for each store
  for (const auto &m : dialogs.messages)
    EXPECT_TRUE(m.text.endsWith(u"the database keeps what it held: VF.VYKON, VF.KANROZTEC"_s))
        << m.text.toStdString();
}

}  // namespace

// A port's parameters are not stored without their description files, and
// the message names the file that is missing.
TEST(PortParamsToDb, AMissingDescriptionFileIsNamed) {
  testsupport::ScriptedDialogs dialogs;
  QTemporaryDir dir;
  ASSERT_TRUE(
      QProcess::execute(u"cp"_s, {u"-r"_s, qxtest::SourcePath("/data/config") + u"/."_s, dir.path()}) == 0);
  ASSERT_TRUE(QFile::remove(dir.filePath(u"TRANSP.PAR"_s)));
  paramstest::LoadModules(dir.path());
  paramstest::SampleQx200E();
  network::TDBXML db;
  db.Add();
  QString error;
  EXPECT_FALSE(SavePortParamsToDb(db, 1, StationImage.PortLength[1], &error));
  EXPECT_EQ(error, u"File not found "_s + dir.filePath(u"TRANSP.PAR"_s) + u'.');
  ASSERT_TRUE(QFile::remove(dir.filePath(u"LISTCOM.PAR"_s)));
  paramstest::LoadModules(dir.path());
  paramstest::SampleQx200E();
  EXPECT_FALSE(SavePortParamsToDb(db, 1, StationImage.PortLength[1], &error));
  EXPECT_EQ(error, u"File not found LISTCOM.PAR."_s);
  EXPECT_EQ(db.GetPol("P1", "ZPOZDENI"), QString());
  paramstest::UnloadModules();
}

// A record whose port protocol cannot be read from its description (the
// file is missing, or stops at a syntax error): the port is not read by part
// of a description, its length is not the one of the record loaded before,
// and the error is told with its line. A store of that port is refused and
// the record's section stays as it was.
TEST(PortOfARecord, ProtocolDescriptionThatCannotBeReadLeavesThePortUnread) {
  struct Case {
    const char *what;
    bool broken;  // else removed
  } cases[] = {{"description removed", false}, {"description with a syntax error", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    ASSERT_EQ(QProcess::execute(u"cp"_s, {u"-r"_s, qxtest::SourcePath("/data/config") + u"/."_s, dir.path()}),
              0);
    const QString modbus = dir.filePath(u"MODBUS.PAR"_s);
    int errorLine = 0;
    if (c.broken) {
      errorLine = testsupport::InsertLineAfter(modbus, "PARAMETR MBADRESA;");
      ASSERT_GT(errorLine, 0);
    } else {
      ASSERT_TRUE(QFile::remove(modbus));
    }
    paramstest::LoadModules(dir.path());
    // The record shown before: port 1 on the transparent protocol.
    network::TDBXML before;
    before.Add();
    before.SetPol("VF", "MODUL", "1");
    before.SetPol("VF", "SOFTFUNKCECOM1", "0009H");
    before.SetPol("P1", "ZPOZDENI", "50");
    ASSERT_TRUE(LoadImageFromDb(before, false, nullptr));
    ASSERT_GT(StationImage.PortLength[1], 0);
    // The record walked to: port 1 on Modbus RTU.
    network::TDBXML db;
    db.Add();
    db.SetPol("VF", "MODUL", "1");
    db.SetPol("VF", "SOFTFUNKCECOM1", "0001H");
    db.SetPol("P1", "MBREZIM", "1");
    db.SetPol("P1", "MBADRESA", "17");
    dialogs.messages.clear();
    ASSERT_TRUE(LoadImageFromDb(db, false, nullptr));
    EXPECT_EQ(StationImage.PortLength[1], 0);
    EXPECT_EQ(PortConfigBlocks[0][0], 0) << "MBREZIM not read by part of the description";
    QStringList told = dialogs.texts();
    if (c.broken) {
      EXPECT_EQ(told, QStringList{u"Syntactic error in file "_s + modbus + u" at line "_s +
                                  QString::number(errorLine) + u'.'});
      QString error;
      EXPECT_FALSE(SavePortParamsToDb(db, 1, 4, &error));
      EXPECT_EQ(error,
                u"Syntactic error in file "_s + modbus + u" at line "_s + QString::number(errorLine) + u'.');
      EXPECT_EQ(db.GetPol("P1", "MBADRESA"), u"17"_s);
    } else {
      EXPECT_EQ(told, QStringList());  // the page names the file
    }
    paramstest::UnloadModules();
  }
}
