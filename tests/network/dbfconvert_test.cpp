#include "network/dbfconvert.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/waits.h"
#include "network/dbffixture.h"
#include "network/tdbxml.h"
#include "support/logcapture.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace network;
using namespace Qt::StringLiterals;
using testsupport::DbfFixture;
using testsupport::OldFrame;

namespace {

using testsupport::Hex;

TEST(DbfTable, KeepsBinaryFieldsByteForByteAndRejectsDamagedFiles) {
  TDbfTable t = TDbfTable::WithFields({{"NAME", 'C', 5}, {"BIN", 'C', 6}});
  t.AppendRecord();
  t.SetText(0, 0, "ab");
  t.SetRaw(0, 1, Hex("00ff20000d1a"));
  TDbfTable back;
  ASSERT_EQ(TDbfTable::Parse(t.Image(), back), TDbfParse::Complete);
  EXPECT_EQ(back.Raw(0, 1), Hex("00ff20000d1a"));
  EXPECT_EQ(back.Raw(0, 0), QByteArray("ab   "));
  EXPECT_EQ(back.Text(0, 1), Hex("ff200d1a"));  // NULs gone, blanks kept
  EXPECT_EQ(back.FieldIndex("bin"), 1);

  const QByteArray good = t.Image();
  QByteArray badVersion = good;
  badVersion[0] = 0x30;
  QByteArray wideField = good;
  wideField[32 + 16] = char(200);  // wider than the record
  struct Case {
    QByteArray bytes;
    TDbfParse want;
  } cases[] = {{good.left(20), TDbfParse::Incomplete},
               {good.left(40), TDbfParse::Incomplete},
               {badVersion, TDbfParse::Bad},
               {wideField, TDbfParse::Bad}};
  for (const Case &c : cases) {
    TDbfTable x;
    EXPECT_EQ(TDbfTable::Parse(c.bytes, x), c.want);
  }
  // A record cut short at the end is dropped, not read past.
  TDbfTable cut;
  ASSERT_EQ(TDbfTable::Parse(good.left(good.size() - 4), cut), TDbfParse::Complete);
  EXPECT_EQ(cut.RecordCount(), 0);
}

TEST(DbfLayout, EmptyTableImageHasTheCurrentLayout) {
  const QByteArray img = EmptyCurrentDbfImage();
  ASSERT_EQ(img.size(), 1090);
  EXPECT_EQ(img.left(12), Hex("03040819000000004104"
                              "7a08"));
  EXPECT_EQ(img.mid(12, 20), QByteArray(20, '\0'));
  EXPECT_EQ(img.mid(32, 32), Hex("554e495f41445200000000"
                                 "43"
                                 "01000000"
                                 "08"
                                 "00") +
                                 QByteArray(14, '\0'));
  // PARAM2, the last field, starts after the 32 others.
  EXPECT_EQ(img.mid(32 + 32 * 32, 18), Hex("504152414d3200000000"
                                           "0043"
                                           "7c070000"
                                           "fe00"));
  EXPECT_EQ(img.right(2), Hex("0d1a"));
}

TEST(OldFrames, CheckByteLengthAndStart) {
  struct Case {
    QByteArray field;
    bool valid;
  } cases[] = {
      {Hex("aa03010203"
           "4d") +
           QByteArray(248, '\0'),
       true},
      {Hex("0003010203"
           "4d"),
       false},
      {Hex("aa03010203"
           "4e"),
       false},
      {Hex("aa0a010203"
           "4d"),
       false},  // longer than the field
  };
  for (const Case &c : cases) {
    QByteArray data;
    EXPECT_EQ(CheckOldBlock(c.field, &data), c.valid) << c.field.toHex().toStdString();
    if (c.valid) {
      EXPECT_EQ(data, Hex("010203"));
    }
  }
  const quint8 block[] = {1, 2, 3};
  EXPECT_EQ(OldBlockFrame(block, 3).left(6), Hex("aa03010203"
                                                 "4d"));
}

TEST(OldTextFields, AddressesAndFrequency) {
  TOldAddrText a = ParseOldAddrText("  1-2/8201*5");
  EXPECT_TRUE(a.HasDash);
  EXPECT_EQ(a.Ia, 1);
  EXPECT_EQ(a.Route, 1);
  EXPECT_EQ(a.Na, 0x8201);
  a = ParseOldAddrText("garbage");
  EXPECT_FALSE(a.HasDash);
  EXPECT_EQ(a.Na, 0x8200);

  EXPECT_EQ(FormatOldAddrText({0x8201, 1, 0x09}), QByteArray("  1-2/8201*1"));
  EXPECT_EQ(FormatOldAddrText({0x8200, 300, 0}), QByteArray("  300-1/8200"));
  const TOldAddrText back = ParseOldAddrText(FormatOldAddrText({0x82AB, 77, 3}));
  EXPECT_EQ(back.Na, 0x82AB);
  EXPECT_EQ(back.Ia, 77);
  EXPECT_EQ(back.Route, 3);

  struct Case {
    const char *text;
    const char *bytes;
  } cases[] = {{"450.125", "450125"}, {"  450125  ", "450125"}, {"50", "050000"}};
  for (const Case &c : cases) {
    quint8 f[3];
    ASSERT_TRUE(OldFrequencyBytes(c.text, f)) << c.text;
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(f), 3), Hex(c.bytes)) << c.text;
  }
  quint8 f[3];
  EXPECT_FALSE(OldFrequencyBytes("abc", f));
}

QByteArray RelayRecord(quint16 na, const QByteArray &table, quint8 flags = 0) {
  QByteArray r;
  r += char(table.size());
  r += char(flags);
  r += char(na >> 8);
  r += char(na);
  r += table;
  quint8 s = 0;
  for (char c : r) s = quint8(s + quint8(c));
  r += char(quint8(0 - s));
  return r;
}

QByteArray RoutingRecord(int port, const QByteArray &table) {
  QByteArray r;
  r += char(table.size());
  r += char(port);
  r += table;
  quint8 s = 0;
  for (char c : r) s = quint8(s + quint8(c));
  r += char(quint8(0 - s));
  return r;
}

TEST(OldTables, RelayRecordsStopAtTheFirstDamagedOne) {
  const QByteArray a = RelayRecord(0x8201, Hex("0102ff80"));
  const QByteArray b = RelayRecord(0x8202, Hex("0304ff80"), 1);
  QStringList names, values;
  ListOldRelayTables((a + b).leftJustified(254, '\0'), names, values);
  EXPECT_EQ(names, (QStringList{u"RT.RT1"_s, u"RT.RT2"_s}));
  EXPECT_EQ(values.value(0), QString::fromLatin1(a.toHex().toUpper()));

  QByteArray damaged = a;
  damaged[4] = 9;
  EXPECT_TRUE(ParseOldRelayRecords((damaged + b).leftJustified(254, '\0')).isEmpty());

  const QByteArray r1 = RoutingRecord(2, Hex("0aff90"));
  const QByteArray r2 = RoutingRecord(2, Hex("0bff90"));
  names.clear(), values.clear();
  ListOldRoutingTables((r1 + r2).leftJustified(254, '\0'), names, values);
  EXPECT_EQ(names, (QStringList{u"ST.ST1"_s, u"ST.ST2"_s}));
}

// Decoding without the parameters subsystem: no module is known.
TEST(OldDecoding, RoutingSlotsAndRelayDefaultsPerRecord) {
  TDbfTable t = TDbfTable::WithFields(CurrentDbfLayout());
  t.AppendRecord();
  t.AppendRecord();
  QByteArray basic(120, '\0');
  basic[47] = 1;
  for (int r = 0; r < 2; ++r) t.SetRaw(r, t.FieldIndex("PARAM"), OldFrame(basic));
  t.SetRaw(0, t.FieldIndex("RETRTAB"), RelayRecord(0x8201, Hex("01020304ff80"), 1));
  const QByteArray r1 = RoutingRecord(2, Hex("0aff90"));
  t.SetRaw(0, t.FieldIndex("SMERTAB"), r1 + RoutingRecord(2, Hex("0bff90")));

  TOldBlocks b;
  ASSERT_TRUE(DecodeOldStationBlocks(t, 0, b, 0x8201));
  EXPECT_EQ(b.BasicLength, 120);
  EXPECT_EQ(b.RelayLength, 6);
  EXPECT_EQ(b.RelayFlags, 0x10);
  EXPECT_EQ(b.RoutingTables[1], Hex("0aff9000"));  // the first record of port 2 only
  EXPECT_EQ(b.RoutingTables[0], Hex("01ff9000"));
  EXPECT_EQ(b.RoutingTables[2], Hex("01ff9000"));

  // The next record has no relay record of its own: it gets the default,
  // not the previous record's table.
  ASSERT_TRUE(DecodeOldStationBlocks(t, 1, b, 0x8201));
  EXPECT_EQ(b.RelayLength, 0);
  EXPECT_EQ(b.RelayTable, Hex("ff86ff80"));
}

// A module of addressing type 4: the text fields' entries go to the
// entries the address table is read from (bytes 177..), NA, IA, route.
TEST(OldDecoding, AddressingType4EntriesFromTheTextFields) {
  struct Type4 : OldParamsView {
    std::optional<TOldModule> FindModule(quint8 id) const override {
      if (id != 9) return std::nullopt;
      TOldModule m;
      m.FirstId = 9, m.typaddr = 4, m.numaddr = 10, m.TypNet = 2;
      return m;
    }
  } view;
  SetOldParamsView(&view);
  TDbfTable t = TDbfTable::WithFields(CurrentDbfLayout());
  t.AppendRecord();
  QByteArray basic(240, '\0');
  basic[47] = 9;
  basic[176 + 4] = char(0xF8);      // entry 1's route byte: bits 3.. stay
  basic[176 + 5 * 9] = char(0x81);  // entry 10 is not one of the text fields
  t.SetRaw(0, t.FieldIndex("PARAM"), OldFrame(basic));
  t.SetText(0, t.FieldIndex("UNI_ADR"), "  660000");
  t.SetText(0, t.FieldIndex("ADR1"), "300-6/8203*0");
  t.SetText(0, t.FieldIndex("ADR2"), "  7-1/8204*0");
  t.SetText(0, t.FieldIndex("ADR3"), "none");  // no "-": NA 8200, IA and route kept

  TOldBlocks b;
  bool repaired = false;
  ASSERT_TRUE(DecodeOldStationBlocks(t, 0, b, 0x8203, &repaired));
  SetOldParamsView(nullptr);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b.Basic.data()) + 8, 3).toHex(), "0a1220");
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b.Basic.data()) + 176, 15).toHex(),
            "8203012cfd"
            "8204000700"
            "8200000000");
  EXPECT_EQ(b.Basic[11], 0);  // the 4-byte entries of other types are not touched
  ASSERT_EQ(b.AddressCount, 10);
  EXPECT_EQ(b.Addresses[0].Na, 0x8203);
  EXPECT_EQ(b.Addresses[0].Ia, 300);
  EXPECT_EQ(b.Addresses[0].Route, 0xFD);
  EXPECT_EQ(b.Addresses[1].Ia, 7);
  EXPECT_EQ(b.Addresses[9].Na, 0x8100);  // entry 10 as the block had it
  // The block changed, so the record was written back; ADR1 reads as before.
  EXPECT_TRUE(repaired);
  EXPECT_EQ(t.Text(0, t.FieldIndex("ADR1")), "  300-6/8203");
}

// An old address text whose IA is past 16 bits leaves its entry as the
// block has it, with a line in the log: its low bits would be another
// station's IA (70000 is 4464).
TEST(OldDecoding, AnIaPastSixteenBitsLeavesItsEntryOut) {
  struct Type2 : OldParamsView {
    std::optional<TOldModule> FindModule(quint8 id) const override {
      if (id != 9) return std::nullopt;
      TOldModule m;
      m.FirstId = 9, m.typaddr = 2, m.numaddr = 3, m.TypNet = 2;
      return m;
    }
  } view;
  SetOldParamsView(&view);
  QStringList log;
  testsupport::CaptureLog(log);
  TDbfTable t = TDbfTable::WithFields(CurrentDbfLayout());
  t.AppendRecord();
  QByteArray basic(120, '\0');
  basic[47] = 9;
  basic.replace(11, 10,
                Hex("8300000501"
                    "8300000602"));  // entries 1 and 2 as stored
  t.SetRaw(0, t.FieldIndex("PARAM"), OldFrame(basic));
  t.SetText(0, t.FieldIndex("ADR1"), "70000-2/8201");
  t.SetText(0, t.FieldIndex("ADR2"), "99999999999-");
  t.SetText(0, t.FieldIndex("ADR3"), "65535-2/8203");

  TOldBlocks b;
  ASSERT_TRUE(DecodeOldStationBlocks(t, 0, b, 0x8203));
  SetOldParamsView(nullptr);
  core::SetLogWriter({});
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b.Basic.data()) + 11, 15).toHex(),
            "8300000501"
            "8300000602"
            "8203ffff01");
  EXPECT_EQ(b.Addresses[0].Ia, 5);
  EXPECT_EQ(b.Addresses[2].Ia, 65535);
  EXPECT_EQ(log.filter(u"IA out of range"_s).size(), 2) << log.join(u'\n').toStdString();
}

// An address text that is no number where the record holds one leaves the
// block's entry as it is, with a note, never a made-up IA, route or NA.
TEST(OldDecoding, AnUnreadableAddressTextLeavesItsEntryOut) {
  struct Type1 : OldParamsView {
    std::optional<TOldModule> FindModule(quint8 id) const override {
      if (id != 9) return std::nullopt;
      TOldModule m;
      m.FirstId = 9, m.typaddr = 1, m.numaddr = 9, m.TypNet = 2;
      return m;
    }
  } view;
  SetOldParamsView(&view);
  QStringList log;
  testsupport::CaptureLog(log);
  TDbfTable t = TDbfTable::WithFields(CurrentDbfLayout());
  t.AppendRecord();
  QByteArray basic(120, '\0');
  basic[47] = 9;
  for (int i = 0; i < 9; ++i) basic.replace(11 + 4 * i, 4, Hex("83000501"));
  t.SetRaw(0, t.FieldIndex("PARAM"), OldFrame(basic));
  const char *texts[] = {
      "  7-2/8201*0",  // sound: read
      "  7-2/82ZZ*0",  // NA not hex
      "  7-2/8",       // NA cut short
      "abc-2/8201*0",  // IA not a number
      "   -2/8201*0",  // IA blank
      "  7-x/8201*0",  // route not a digit
      "  7-",          // nothing after the dash
      " 7x-2/8201*0",  // IA with a letter
      "  8-1/82a0*0",  // sound, lower-case hex
  };
  for (int i = 0; i < 9; ++i) t.SetText(0, t.FieldIndex("ADR" + QByteArray::number(i + 1)), texts[i]);

  TOldBlocks b;
  ASSERT_TRUE(DecodeOldStationBlocks(t, 0, b, 0x8300));
  SetOldParamsView(nullptr);
  core::SetLogWriter({});
  for (int i = 0; i < 9; ++i) {
    const QByteArray entry = QByteArray(reinterpret_cast<const char *>(b.Basic.data()) + 11 + 4 * i, 4);
    const char *want = i == 0 ? "82010701" : i == 8 ? "82a00800" : "83000501";
    EXPECT_EQ(entry.toHex(), want) << texts[i];
  }
  EXPECT_EQ(log.filter(u"address not readable"_s).size(), 7) << log.join(u'\n').toStdString();
}

// The wait window's texts as the conversion sets them.
class RecordingWaits : public core::WaitWindows {
 public:
  RecordingWaits() { core::SetWaitWindows(this); }
  ~RecordingWaits() override { core::SetWaitWindows(nullptr); }
  void ShowWait(const QString &text) override { shown << text, visible = true; }
  void HideWait() override { visible = false; }
  bool WaitShown() const override { return visible; }
  void ShowTimedMessageWindow(const QString &) override {}
  void HideTimedMessageWindow() override {}
  QStringList shown;
  bool visible = false;
};

class DbfConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(u"NET.DBF"_s);
  }
  DbfFixture Make(const QList<testsupport::DbfFieldSpec> &fields) { return DbfFixture(path, fields); }

  QTemporaryDir dir;
  QString path;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(DbfConversion, ConvertsStationsMapSettingsAndTables) {
  QList<testsupport::DbfFieldSpec> layout = testsupport::CurrentLayoutSpec();
  layout.append({"ZAR_PORT", 20});
  DbfFixture f = Make(layout);
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE(f.Add({{"NAZEV", "  Kopec  "},
                     {"ZKRATKA", "KOP"},
                     {"POZNAMKA", "note"},
                     {"ID", "17"},
                     {"ZAR_PORT", "RTU 1"},
                     {"DATUM", "20040825"}}));
  ASSERT_TRUE(f.Add({{"NAZEV", "Dul"}, {"ID", "123456789"}}));
  ASSERT_TRUE(f.PatchRaw(0, "PARCIO", "map.jpg;1;2;3;4;", ' '));
  ASSERT_TRUE(f.PatchRaw(1, "PARCIO", "GlobalSmerTab=1", ' '));
  const QByteArray relay = RelayRecord(0x8201, Hex("0102ff80"));
  ASSERT_TRUE(f.PatchRaw(0, "RETRTAB", relay));
  const QByteArray routing = RoutingRecord(1, Hex("0aff90"));
  ASSERT_TRUE(f.PatchRaw(0, "SMERTAB", routing));

  // An older conversion is replaced.
  QFile old(dir.filePath(u"NET.DBR"_s));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();

  QString dbr, error;
  RecordingWaits waits;
  ASSERT_TRUE(ConvertDbfNetwork(path, &dbr, &error)) << error.toStdString();
  EXPECT_EQ(dbr, dir.filePath(u"NET.DBR"_s));
  EXPECT_EQ(waits.shown, (QStringList{u"Converting XML database..\n1"_s, u"Converting XML database..\n2"_s}));
  EXPECT_FALSE(waits.visible);

  TDBXML db;
  db.SetTableName(dbr);
  db.SetActive(true);
  EXPECT_EQ(db.GetGlob("MAPA", "Jmeno"), u"map.jpg"_s);
  EXPECT_EQ(db.GetGlob("MAPA", "Mapa4"), u"4"_s);
  EXPECT_EQ(db.GetGlob("PARAM_STAB", "GLOBAL"), u"1"_s);
  ASSERT_EQ(db.Count(), 2);
  db.First();
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), u"Kopec"_s);
  EXPECT_EQ(db.GetPol("ZM", "ZKRATKA"), u"KOP"_s);
  EXPECT_EQ(db.GetPol("ZM", "POZNAMKA"), u"note"_s);
  EXPECT_EQ(db.GetPol("ZM", "DATUM"), u"20040825"_s);
  EXPECT_EQ(db.GetPol("ZP", "ZARIZENI"), u"RTU 1"_s);
  EXPECT_EQ(db.GetID(), 17);
  EXPECT_EQ(db.GetPol("RT", "RT1"), QString::fromLatin1(relay.toHex().toUpper()));
  EXPECT_EQ(db.GetPol("ST", "ST1"), QString::fromLatin1(routing.toHex().toUpper()));
  EXPECT_FALSE(db.PolExist("RT", "RT2"));
  db.Next();
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), u"Dul"_s);
  EXPECT_FALSE(db.PolExist("RT", "RT1"));
}

TEST_F(DbfConversion, DateFieldBecomesTheDateTheStationPageReads) {
  DbfFixture f = Make(testsupport::CurrentLayoutSpec());
  ASSERT_TRUE(f.ok());
  for (const QByteArray date : {"20040825", "19991231", "", "2004AB25", "20041332"})
    ASSERT_TRUE(f.Add({{"DATUM", date}}));
  ASSERT_TRUE(DbfFixture::SetType(path, "DATUM", 'D'));
  QStringList log;
  testsupport::CaptureLog(log);

  QString dbr, error;
  ASSERT_TRUE(ConvertDbfNetwork(path, &dbr, &error)) << error.toStdString();
  TDBXML db;
  db.SetTableName(dbr);
  db.SetActive(true);
  QStringList dates;
  for (db.First(); !db.Eof(); db.Next()) dates << db.GetPol("ZM", "DATUM");
  // Not a date: left empty, and the log says which record.
  EXPECT_EQ(dates, (QStringList{u"25.8.2004"_s, u"31.12.1999"_s, {}, {}, {}}));
  core::SetLogWriter({});
  EXPECT_TRUE(log.join(u'\n').contains(u"record 4: DATUM is not a date: 2004AB25"_s))
      << log.join(u'\n').toStdString();
}

TEST_F(DbfConversion, AnExistingNetworkIsReplacedOnlyWhenTheUserSaysSo) {
  DbfFixture f = Make(testsupport::CurrentLayoutSpec());
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE(f.Add({{"NAZEV", "Jediny"}}));
  const QString target = dir.filePath(u"NET.DBR"_s);
  const auto write = [](const QString &file, const QByteArray &bytes) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  };
  const auto read = [](const QString &file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  };
  write(target, "edited since");
  // No: the network made earlier stays and is the one opened.
  dialogs.answerMessage(core::mbNo);
  QString dbr;
  ASSERT_TRUE(ConvertDbfNetwork(path, &dbr));
  EXPECT_EQ(dbr, target);
  EXPECT_EQ(read(target), QByteArray("edited since"));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].kind, core::MsgKind::Question);
  EXPECT_FALSE(QFile::exists(dir.filePath(u"NET.BAK"_s)));
  // Yes: converted again, the earlier file kept as the backup.
  dialogs.answerMessage(core::mbYes);
  ASSERT_TRUE(ConvertDbfNetwork(path, &dbr));
  EXPECT_EQ(read(dir.filePath(u"NET.BAK"_s)), QByteArray("edited since"));
  TDBXML db;
  db.SetTableName(dbr);
  db.SetActive(true);
  ASSERT_EQ(db.Count(), 1);
  db.First();
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), u"Jediny"_s);
}

TEST_F(DbfConversion, MapItemsNeedTheirSemicolonAndAnEmptyTableGivesOnlyGlobals) {
  DbfFixture f = Make(testsupport::CurrentLayoutSpec());
  ASSERT_TRUE(f.ok());
  QString dbr;
  ASSERT_TRUE(ConvertDbfNetwork(path, &dbr));
  TDBXML empty;
  empty.SetTableName(dbr);
  empty.SetActive(true);
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.GetGlob("PARAM_STAB", "GLOBAL"), u"0"_s);

  ASSERT_TRUE(f.Add({{"NAZEV", "Jediny"}}));
  // One record: the flag comes from that record; a blank after "=" is no "1".
  ASSERT_TRUE(f.PatchRaw(0, "PARCIO", "a;b;c;d;e GlobalSmerTab= 1", ' '));
  ASSERT_TRUE(ConvertDbfNetwork(path, &dbr));
  TDBXML db;
  db.SetTableName(dbr);
  db.SetActive(true);
  EXPECT_EQ(db.GetGlob("MAPA", "Mapa3"), u"d"_s);
  EXPECT_EQ(db.GetGlob("MAPA", "Mapa4"), u""_s);
  EXPECT_EQ(db.GetGlob("PARAM_STAB", "GLOBAL"), u"0"_s);
  db.First();
  EXPECT_EQ(db.GetPol("ZP", "ZARIZENI"), u""_s);
}

TEST_F(DbfConversion, OnlyDbfNamesAreConverted) {
  QString dbr;
  EXPECT_TRUE(ConvertDbfNetwork(dir.filePath(u"NET.DBR"_s), &dbr));
  EXPECT_EQ(dbr, dir.filePath(u"NET.DBR"_s));
  EXPECT_TRUE(ConvertDbfNetwork(dir.filePath(u"NET"_s), &dbr));
  EXPECT_FALSE(QFile::exists(dir.filePath(u"NET.DBR"_s)));

  const QString lower = dir.filePath(u"small.dbf"_s);
  DbfFixture f(lower, testsupport::CurrentLayoutSpec());
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE(ConvertDbfNetwork(lower, &dbr));
  EXPECT_EQ(dbr, dir.filePath(u"small.DBR"_s));
  EXPECT_TRUE(QFile::exists(dbr));
}

TEST_F(DbfConversion, OlderTableIsRestructuredAndTheOriginalKept) {
  DbfFixture f = Make(testsupport::CurrentLayoutSpec(false, 128));
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE(f.Add({{"NAZEV", "Stary"}, {"ID", "12345678"}}));
  const QByteArray com = Hex("aa0200ff57") + QByteArray(3, '\0') + Hex("ff");
  ASSERT_TRUE(f.PatchRaw(0, "PARCOM2", com));
  const QByteArray before = DbfFixture::ReadRaw(path, 0, "PARCOM2");

  const testsupport::ScopedUmask usual(022);
  ASSERT_TRUE(CheckOldDbfFormat(path));
  const QStringList names = DbfFixture::FieldNames(path);
  ASSERT_EQ(names.size(), 33);
  EXPECT_EQ(names.last(), u"PARAM2"_s);
  EXPECT_EQ(DbfFixture::ReadRaw(path, 0, "PARCOM2").size(), 254);
  EXPECT_EQ(DbfFixture::ReadRaw(path, 0, "PARCOM2").left(128), before);
  EXPECT_EQ(DbfFixture::ReadRaw(path, 0, "PARAM2").trimmed(), QByteArray());
  EXPECT_EQ(DbfFixture::ReadRaw(path, 0, "NAZEV").trimmed(), QByteArray("Stary"));
  EXPECT_EQ(DbfFixture::ReadRaw(path, 0, "ID").trimmed(), QByteArray("12345678"));
  // The original stays beside it, untouched; it holds the stations'
  // configurations, their passwords among them: the owner's alone.
  EXPECT_EQ(DbfFixture::FieldNames(dir.filePath(u"NET_OLD.DBF"_s)).size(), 32);
  EXPECT_EQ(testsupport::FileMode(dir.filePath(u"NET_OLD.DBF"_s)), 0600);
  // The current layout is left as it is.
  const QByteArray image = [&] {
    QFile x(path);
    return x.open(QIODevice::ReadOnly) ? x.readAll() : QByteArray();
  }();
  ASSERT_TRUE(CheckOldDbfFormat(path));
  QFile again(path);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_EQ(again.readAll(), image);
}

// A table another tool wrote may hold the fields in another order: each
// value stays with its field's name through the restructuring.
TEST_F(DbfConversion, RestructuredTableKeepsValuesWithTheirNamesInAnyFieldOrder) {
  QList<testsupport::DbfFieldSpec> fields = testsupport::CurrentLayoutSpec(false);
  fields.move(1, 0);    // NAZEV first
  fields.move(30, 1);   // then POZNAMKA
  fields.move(20, 25);  // DATUM among the binary fields
  DbfFixture f = Make(fields);
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE(f.Add({{"NAZEV", "Kopec"},
                     {"POZNAMKA", "north slope"},
                     {"UNI_ADR", "1001"},
                     {"ZKRATKA", "KOP"},
                     {"DATUM", "20040825"},
                     {"ID", "17"}}));

  QString dbr, error;
  RecordingWaits waits;
  ASSERT_TRUE(ConvertDbfNetwork(path, &dbr, &error)) << error.toStdString();
  EXPECT_EQ(DbfFixture::FieldNames(path).size(), 33);
  EXPECT_EQ(DbfFixture::ReadRaw(path, 0, "UNI_ADR").trimmed(), QByteArray("1001"));

  TDBXML db;
  db.SetTableName(dbr);
  db.SetActive(true);
  ASSERT_EQ(db.Count(), 1);
  db.First();
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), u"Kopec"_s);
  EXPECT_EQ(db.GetPol("ZM", "ZKRATKA"), u"KOP"_s);
  EXPECT_EQ(db.GetPol("ZM", "POZNAMKA"), u"north slope"_s);
  EXPECT_EQ(db.GetID(), 17);
}

TEST_F(DbfConversion, MissingFieldOrDamagedFileIsInvalidFormat) {
  QList<testsupport::DbfFieldSpec> fields = testsupport::CurrentLayoutSpec();
  fields.removeAt(1);  // NAZEV
  DbfFixture f = Make(fields);
  ASSERT_TRUE(f.ok());
  QFile dbr(dir.filePath(u"NET.DBR"_s));
  ASSERT_TRUE(dbr.open(QIODevice::WriteOnly));
  dbr.write("keep me");
  dbr.close();

  QString out, error;
  RecordingWaits waits;
  waits.visible = true;
  EXPECT_FALSE(ConvertDbfNetwork(path, &out, &error));
  EXPECT_FALSE(waits.visible);
  EXPECT_TRUE(error.startsWith(u"Invalid database format."_s)) << error.toStdString();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, u"Invalid database format."_s);
  ASSERT_TRUE(dbr.open(QIODevice::ReadOnly));
  EXPECT_EQ(dbr.readAll(), QByteArray("keep me"));

  QFile junk(path);
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a table at all, just text");
  junk.close();
  EXPECT_FALSE(ConvertDbfNetwork(path, &out, &error));
}

}  // namespace
