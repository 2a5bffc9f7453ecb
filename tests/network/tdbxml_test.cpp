/*
 * Exercises the station database TDBXML and the XML tree under it. Records are Station elements
 * below the root TAVRIM, behind a PARAM_GLOB child, and a record holds sections whose fields carry
 * escaped text. The DbTest cases fill a database through its own calls, then compare what it reads
 * back with the raw tree as Stored and Shape show it. The other tests work without a database: on
 * escapes and address texts, on the order of child lists, and on parsing while the text or its
 * memory is still being supplied.
 */
#include "network/tdbxml.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

#include "network/moduleaddrs.h"
#include "network/stationtables.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace network;

namespace {

using testsupport::S;

// The raw (stored) value of a field of the current record.
QByteArray Stored(TDBXML &db, const char *sec, const char *name) {
  // Takes Value straight from the tree, without undoing escapes, so a test sees what was really
  // stored. The marker text keeps a field that is absent apart from one that is empty.
  TXmlNode *s = db.GetAktuNode()->FindDescendant(sec);
  TXmlNode *f = s ? s->FindDescendant(name) : nullptr;
  return f ? f->Value : QByteArray("<missing>");
}

// Names of the current record's children, with the names of theirs.
QString Shape(const TXmlNode *n) {
  // Recurses through the children. An element without children is written as its bare name, so an
  // emptied section shows as ZM and a filled one as ZM(NAZEV).
  QString out = QString::fromLatin1(n->Name);
  if (n->HasChildren()) {
    out += u'(';
    for (int i = 0; i < n->ChildCount(); ++i)
      out += (i ? QStringLiteral(",") : QString()) + Shape(n->Child(i));
    out += u')';
  }
  return out;
}

class DbTest : public ::testing::Test {
 protected:
  // The switch is global and the time stamp test turns it off, so it is put back on both before
  // and after each test, even when a test stops early.
  void SetUp() override { DbStampOnChange = true; }
  void TearDown() override { DbStampOnChange = true; }
  TDBXML db;
};

// Each case is checked twice, in its stored form and as read back. The two agree with the input
// except for a value that is a single NUL: it is stored as %00 and comes back as those three
// characters, while a NUL inside a longer value becomes &#0; and is recovered.
TEST_F(DbTest, ValuesAreEscapedWhenStoredAndRecoveredWhenRead) {
  struct Case {
    QByteArray in, stored, back;
  } cases[] = {
      {QByteArray(1, '\0'), "%00", "%00"},
      {QByteArray("a\0b", 3), "a&#0;b", QByteArray("a\0b", 3)},
      {"R&D", "R&amp;D", "R&D"},
      {"a\tb\r\nc", "a&#9;b&#13;&#10;c", "a\tb\r\nc"},
      {"1 < 2 > 0 \"q\"", "1 < 2 > 0 \"q\"", "1 < 2 > 0 \"q\""},
      {"&#65;", "&amp;#65;", "&#65;"},
      // Blanks at the ends, which the file's reader would trim.
      {"0 ", "0&#32;", "0 "},
      {" a b  ", "&#32;a b&#32;&#32;", " a b  "},
      {"  ", "&#32;&#32;", "  "},
  };
  db.Add();
  for (const Case &c : cases) {
    ASSERT_TRUE(db.SetPol("ZM", "POZNAMKA", c.in));
    EXPECT_EQ(Stored(db, "ZM", "POZNAMKA"), c.stored) << c.in.toStdString();
    EXPECT_EQ(db.GetPolBytes("ZM", "POZNAMKA"), c.back) << c.in.toStdString();
  }
  db.SetPol("ZM", "NAZEV", S("Příliš žluťoučký"));
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), S("Příliš žluťoučký"));
  // The tree keeps one windows-1250 byte per character, ř as F8 and š as 9A for example, while
  // GetPol returns Unicode text.
  EXPECT_EQ(Stored(db, "ZM", "NAZEV"), QByteArray("P\xF8\xED\x6C\x69\x9A \x9Elu\x9Do\x75\xE8\x6B\xFD"));
}

// Malformed escapes lose their ampersand and keep the rest, so "&#ab;x" gives "#ab;x". Numbers are
// cut to a byte: 300 leaves 44, which is a comma, and -1 leaves FF. The text is gone through once,
// so "&amp;amp;" becomes "&amp;" and not a bare ampersand.
TEST(RecoverNP, HandWrittenEscapes) {
  struct Case {
    QByteArray in, out;
  } cases[] = {
      {"&#65;", "A"},        {"a & b", "a  b"},
      {"&#ab;x", "#ab;x"},   {"&amp;amp;", "&amp;"},
      {"&#300;", ","},       {"&#", "#"},
      {"x&", "x"},           {"&#-1;", "\xFF"},
      {"&#9;&#10;", "\t\n"}, {"no escape", "no escape"},
  };
  for (const Case &c : cases) EXPECT_EQ(TDBXML::RecoverNP(c.in), c.out) << c.in.toStdString();
}

TEST_F(DbTest, TimeStampChangesOnlyWithTheRecord) {
  db.Add();
  db.SetPol("ZM", "NAZEV", "Tank");
  // Stamps count whole seconds, so two real ones taken within this test could be equal. A date
  // long past makes any new stamp differ from it.
  const QByteArray old = "2001-01-01 00:00:00";
  db.SetTimeStamp(old);
  db.SetPol("ZM", "NAZEV", "Tank");
  EXPECT_EQ(db.GetTimeStamp(), QString::fromLatin1(old)) << "same value";
  db.SetPol("ZM", "NAZEV", "Pump");
  EXPECT_NE(db.GetTimeStamp(), QString::fromLatin1(old));

  db.SetTimeStamp(old);
  db.SetPol("ZM", "NEW", "");  // a new, empty field is a change
  EXPECT_NE(db.GetTimeStamp(), QString::fromLatin1(old));
  db.SetTimeStamp(old);
  EXPECT_TRUE(db.RemovePol("ZM", "NEW"));  // so is a field taken away
  EXPECT_NE(db.GetTimeStamp(), QString::fromLatin1(old));
  db.SetTimeStamp(old);
  EXPECT_FALSE(db.RemovePol("ZM", "NEW"));  // nothing to take away: no change
  EXPECT_EQ(db.GetTimeStamp(), QString::fromLatin1(old));

  db.SetTimeStamp(old);
  // With stamping off the planted stamp has to survive changes. DeleteParam removes the stamp's
  // own element along with the others, which is why the stamp is planted again before DelParam is
  // tried.
  DbStampOnChange = false;
  db.SetPol("ZM", "NAZEV", "Other");
  db.DeleteParam();
  EXPECT_EQ(db.GetTimeStamp(), QString());  // gone with every other child
  db.SetTimeStamp(old);
  db.DelParam("ZM", "NAZEV");
  EXPECT_EQ(db.GetTimeStamp(), QString::fromLatin1(old));
}

TEST_F(DbTest, NowTimeStampHasTheStoredForm) {
  const QString ts = QString::fromLatin1(NowTimeStamp());
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^\\d{4,}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(ts).hasMatch())
      << ts.toStdString();
}

TEST_F(DbTest, NewSectionsAndFieldsGoAfterTheExistingOnes) {
  db.Add();
  db.SetID(7);
  db.SetPol("ZM", "NAZEV", "a");
  db.SetPol("VF", "MODUL", "3");
  db.SetPol("ZM", "ZKRATKA", "b");
  db.SetPol("P1", "EXTCONF", "");
  // Sections stand in the order of their first use: ZKRATKA joins the ZM that already exists
  // instead of opening another one after VF. An empty value is enough to create both P1 and its
  // field.
  EXPECT_EQ(Shape(db.GetAktuNode()), S("Station(ID,TIMESTAMP,ZM(NAZEV,ZKRATKA),VF(MODUL),P1(EXTCONF))"));
  EXPECT_EQ(db.GetID(), 7);

  QStringList sections;
  db.VyberSeznamSekci(sections);
  EXPECT_EQ(sections, QStringList({S("ZM"), S("VF"), S("P1")}));
  db.DelSekce("P1");
  // The same list is passed again and then holds two names, not five: the call replaces its
  // contents. ID and TIMESTAMP are not reported as sections.
  db.VyberSeznamSekci(sections);
  EXPECT_EQ(sections, QStringList({S("ZM"), S("VF")}));  // the emptied P1 is left out
  QStringList names, values;
  db.VyberSeznam("ZM", names, values);
  EXPECT_EQ(names, QStringList({S("NAZEV"), S("ZKRATKA")}));
  EXPECT_EQ(values, QStringList({S("a"), S("b")}));
  // An unknown section clears both lists, so the names and values of ZM read just before do not
  // linger.
  db.VyberSeznam("XX", names, values);
  EXPECT_TRUE(names.isEmpty() && values.isEmpty());

  db.DelParam("ZM", "NAZEV");
  // DelParam empties a field but leaves its element, whereas RemovePol takes the element out.
  // DelSekce resembles the former: it drops the fields and keeps the section.
  EXPECT_TRUE(db.PolExist("ZM", "NAZEV"));
  EXPECT_EQ(db.GetPol("ZM", "NAZEV"), QString());
  EXPECT_TRUE(db.RemovePol("ZM", "NAZEV"));  // taken away, not emptied
  EXPECT_FALSE(db.PolExist("ZM", "NAZEV"));
  db.VyberSeznam("ZM", names, values);
  EXPECT_EQ(names, QStringList({S("ZKRATKA")}));
  EXPECT_TRUE(db.DelSekce("ZM"));
  EXPECT_FALSE(db.DelSekce("XX"));
  EXPECT_FALSE(db.PolExist("ZM", "ZKRATKA"));
  EXPECT_NE(db.GetAktuNode()->FindDescendant("ZM"), nullptr) << "the emptied section stays";

  db.SetPol("P3", "A", "1");
  db.SetPol("P2", "A", "2");
  // The first of P1, P2 and P3 that exists is renamed, and it keeps its place. P1 becomes P10,
  // then P2 becomes P11 and P3 becomes P12. As P3 was created before P2, P12 stands ahead of P11
  // in the final shape.
  db.RenSekce(3, "P10");  // P1 is looked up first
  EXPECT_EQ(Shape(db.GetAktuNode()), S("Station(ID,TIMESTAMP,ZM,VF(MODUL),P10,P3(A),P2(A))"));
  db.RenSekce(3, "P11");
  db.RenSekce(3, "P12");
  db.RenSekce(3, "P13");  // none left
  EXPECT_EQ(Shape(db.GetAktuNode()), S("Station(ID,TIMESTAMP,ZM,VF(MODUL),P10,P12(A),P11(A))"));

  db.Add();
  QStringList fresh;
  db.VyberSeznamSekci(fresh);
  EXPECT_TRUE(fresh.isEmpty());
  EXPECT_EQ(db.GetByte("VF", "MODUL"), 0);
  // GetByte keeps the low eight bits, so 258 gives 258 - 256 = 2. Text that is not a number gives
  // 0.
  db.SetPol("VF", "MODUL", "258");
  EXPECT_EQ(db.GetByte("VF", "MODUL"), 2);
  db.SetPol("VF", "MODUL", "x1");
  EXPECT_EQ(db.GetByte("VF", "MODUL"), 0);
}

TEST_F(DbTest, NavigationOverRecords) {
  db.Append();
  EXPECT_EQ(db.StationIndex(), -1) << "stays until First or Last";
  EXPECT_FALSE(db.Eof());
  db.SetID(1);
  for (int id = 2; id <= 4; ++id) {
    db.Append();
    db.SetID(id);
  }
  EXPECT_EQ(db.Count(), 4);
  db.First();
  EXPECT_EQ(db.GetID(), 1);
  db.MoveBy(2);
  EXPECT_EQ(db.GetID(), 3);
  EXPECT_EQ(db.StationIndex(), 2);
  db.MoveBy(-1);
  EXPECT_EQ(db.GetID(), 2);
  db.First();
  db.Prior();  // nothing before the first
  EXPECT_EQ(db.GetID(), 1);
  EXPECT_EQ(db.StationIndex(), 0);

  // The new record goes behind ID 1, so the order is now 1, 9, 2, 3, 4 with the current index at
  // 1. The indexes expected below follow from this order.
  db.Insert();  // after the current one
  EXPECT_EQ(db.StationIndex(), 1);
  EXPECT_EQ(db.GetID(), 0);
  db.SetID(9);
  db.Last();
  EXPECT_EQ(db.StationIndex(), 4);
  EXPECT_EQ(db.GetID(), 4);
  db.Next();
  EXPECT_TRUE(db.Eof());
  db.Next();  // at the end nothing happens
  EXPECT_EQ(db.StationIndex(), 5);

  // The search does not depend on the current position: it finds ID 9 although the database stands
  // past its last record. A failed search does not restore the old position but leaves the
  // database at the end.
  EXPECT_TRUE(db.SelDevId(9));
  EXPECT_EQ(db.StationIndex(), 1);
  EXPECT_FALSE(db.SelDevId(42));
  EXPECT_TRUE(db.Eof());

  // The comma operator makes the selection run first, so the bookmark is taken on record 3.
  const TZalozkaXML mark = (db.SelDevId(3), db.GetBookmark());
  db.First();
  db.GotoBookmark(mark);
  EXPECT_EQ(db.GetID(), 3);

  db.Last();
  // Record 4 goes, leaving 1, 9, 2, 3, and the current index drops from 4 to 3. Deleting the first
  // record afterwards leaves 9, 2, 3 with the index still at 0.
  ASSERT_TRUE(db.Delete());  // the last one: the previous becomes current
  EXPECT_EQ(db.GetID(), 3);
  EXPECT_EQ(db.StationIndex(), 3);
  db.First();
  ASSERT_TRUE(db.Delete());  // the next takes its place and index
  EXPECT_EQ(db.GetID(), 9);
  EXPECT_EQ(db.StationIndex(), 0);
  while (db.Count() > 1) db.Delete();
  ASSERT_TRUE(db.Delete());  // the only one
  EXPECT_TRUE(db.Eof());
  EXPECT_EQ(db.StationIndex(), -1);
  EXPECT_FALSE(db.Delete());
  EXPECT_EQ(Shape(db.Root()), S("TAVRIM(PARAM_GLOB)"));
}

TEST_F(DbTest, WithoutCurrentRecordReadsShowTheirMessage) {
  testsupport::ScriptedDialogs dialogs;
  QString text;
  quint16 w = 0;
  quint8 b = 0;
  // Each lambda returns true when the call gave its failure result, so one loop can judge calls of
  // different types. SetID returns nothing to test here, hence the comma and the constant.
  const std::pair<const char *, std::function<bool()>> cases[] = {
      {"ERR-XML 478", [&] { return db.GetPol("ZM", "NAZEV").isEmpty(); }},
      {"ERR-XML 523", [&] { return db.GetID() == 0; }},
      {"ERR-XML 553", [&] { return db.GetTimeStamp().isEmpty(); }},
      {"ERR-XML 553", [&] { return !db.SetTimeStamp(QByteArray("x")); }},
      {"ERR-XML 555", [&] { return db.SetID(1), true; }},
      {"ERR-XML 556", [&] { return db.GetByte("VF", "MODUL") == 0; }},
      {"ERR-XML 557", [&] { return !db.PolExist("VF", "MODUL"); }},
      {"ERR-XML 1332", [&] { return !db.ProtIdExist("SOFTFUNKCECOM1"); }},
      {"ERR-XML 478", [&] { return !db.GetSevatAddr(1, w, w, b); }},
      {"ERR-XML 478", [&] { return !db.GetExtConf(1, false, true, text); }},
      {"ERR-XML 478", [&] { return !db.AddPolHexSum("P1", "EXTCONF"); }},
  };
  for (const auto &[message, call] : cases) {
    dialogs.messages.clear();
    EXPECT_TRUE(call()) << message;
    // Exactly one message is expected, also from GetSevatAddr, which needs three fields: it must
    // not go on to ask for the next field after the first has failed.
    ASSERT_EQ(dialogs.messages.size(), 1) << message;
    EXPECT_EQ(dialogs.messages[0].text, QString::fromLatin1(message));
  }
  // The writing calls from here on report failure by their result alone. None of them may open a
  // dialog, which the last line of the test checks for all of them together.
  dialogs.messages.clear();
  EXPECT_FALSE(db.SetPol("ZM", "NAZEV", "x"));
  EXPECT_FALSE(db.DelSekce("ZM"));
  EXPECT_FALSE(db.DeleteParam());
  TDBXML other;
  EXPECT_FALSE(db.CopyZaznam(other));
  db.DelParam("ZM", "NAZEV");
  EXPECT_FALSE(db.SetSevatAddr(1, 1, 2, 3));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(DbTest, CopyingRecordsAndFields) {
  db.Add();
  db.SetID(5);
  db.SetPol("ZM", "NAZEV", "Tank & pump");
  db.SetPol("ZM", "EMPTY", "");
  TDBXML dest;
  ASSERT_TRUE(db.CopyZaznam(dest));
  // No move is made in dest before this read: the copied record is already its current one.
  EXPECT_EQ(dest.GetID(), 5);
  EXPECT_EQ(dest.GetPol("ZM", "NAZEV"), S("Tank & pump"));
  EXPECT_EQ(Shape(dest.GetAktuNode()), Shape(db.GetAktuNode()));

  TDBXML third;
  third.Add();
  third.SetTimeStamp(QByteArray("old"));
  // The last argument says whether an empty source field is copied. Leaving it out still counts as
  // success, so the result does not tell whether the field now exists.
  EXPECT_TRUE(third.CopyPol(db, "ZM", "EMPTY", false));
  EXPECT_FALSE(third.PolExist("ZM", "EMPTY"));
  EXPECT_TRUE(third.CopyPol(db, "ZM", "EMPTY", true));
  EXPECT_TRUE(third.PolExist("ZM", "EMPTY"));
  EXPECT_TRUE(third.CopyPol(db, "ZM", "NAZEV", false));
  // The ampersand is escaped once, as in the source. Escaping the stored text a second time would
  // give "&amp;amp;".
  EXPECT_EQ(Stored(third, "ZM", "NAZEV"), "Tank &amp; pump");
}

TEST_F(DbTest, GlobalSections) {
  EXPECT_EQ(db.GetGlob("MAPA", "Jmeno"), QString());
  EXPECT_TRUE(db.SetGlob("MAPA", "Jmeno", S("mapa&<.jpg")));
  EXPECT_EQ(db.GetGlob("MAPA", "Jmeno"), S("mapa&<.jpg"));  // raw, no escapes
  // Global values skip the escapes used for records, but a lone NUL is still turned into %00.
  db.SetGlob("MAPA", "Nul", QString(QChar(0)));
  EXPECT_EQ(db.GetGlob("MAPA", "Nul"), S("%00"));
  db.Add();
  db.SetPol("ZM", "NAZEV", "x");
  EXPECT_EQ(db.GetTimeStamp().isEmpty(), false);

  // PARAM_GLOB must be the first child to be read; writing puts it there.
  db.Root()->RemoveChild(db.Root()->Child(0));
  db.First();
  // The old PARAM_GLOB was removed, so its values are gone. The write that follows must create a
  // new one in front of the existing Station, since at any other place it would not be read.
  EXPECT_EQ(db.GetGlob("MAPA", "Jmeno"), QString());
  db.ZapisGlobPar("PARAM_STAB", "GLOBAL", S("1"));
  EXPECT_TRUE(Shape(db.Root()).startsWith(S("TAVRIM(PARAM_GLOB(PARAM_STAB(GLOBAL)),Station(")));
  EXPECT_EQ(db.GetGlob("PARAM_STAB", "GLOBAL"), S("1"));
}

TEST_F(DbTest, StationAddresses) {
  db.Add();
  // NA 0 is written as 8200H, so it does not read back as 0. The NA is stored as four hex digits
  // with an H, the IA and the route as decimal text.
  ASSERT_TRUE(db.SetSevatAddr(1, 0, 12, 3));
  EXPECT_EQ(db.GetPol("VF", "ADR1"), S("8200H"));
  EXPECT_EQ(db.GetPol("VF", "LADR1"), S("12"));
  EXPECT_EQ(db.GetPol("VF", "ROUTTAB1"), S("3"));
  ASSERT_TRUE(db.SetSevatAddr(2, 0x1A2B, 65535, 255));
  EXPECT_EQ(db.GetPol("VF", "ADR2"), S("1A2BH"));

  // Texts are decimal unless they end in H, so "12" is 12 and "12H" is 0x12; the NA is hex either
  // way. A number is read in full and then cut: 70000 - 65536 = 4464 for an IA, 300 - 256 = 44 for
  // a route. 1000000000000000001 still reads and leaves 1, while 10000000000000000000, beyond a
  // signed 64-bit number, is refused.
  struct Case {
    const char *adr, *ladr, *rout;
    bool ok;
    quint16 na, ia;
    quint8 route;
  } cases[] = {
      {"1A2BH", "12", "3", true, 0x1A2B, 12, 3},
      {"1a2b", "12H", "10h", true, 0x1A2B, 0x12, 0x10},
      {"8200h", "12h", "0", true, 0x8200, 0x12, 0},
      // Beyond the field's width: NA and IA keep their low 16 bits, the
      // route its low 8 bits.
      {"12345H", "5", "3", true, 0x2345, 5, 3},
      {"1234H", "70000", "3", true, 0x1234, 4464, 3},
      {"1234H", "5", "300", true, 0x1234, 5, 44},
      {"1234H", "-1", "-1", true, 0x1234, 0xFFFF, 0xFF},
      {"", "12", "3", false, 0xEEEE, 0xEEEE, 0xEE},
      {"XYZ", "12", "3", false, 0xEEEE, 0xEEEE, 0xEE},
      {"1000H", "twelve", "3", false, 0x1000, 0xEEEE, 0xEE},
      {"1000H", "12", "", false, 0x1000, 12, 0xEE},
      {"1000H", "0x12", "1", false, 0x1000, 0xEEEE, 0xEE},
      // Signs and long numbers as the library reads them; blanks are no
      // part of a number.
      {"1234H", "+7", "3", true, 0x1234, 7, 3},
      {"1234H", " 12", "3", false, 0x1234, 0xEEEE, 0xEE},
      {"1234H", "12", "3 ", false, 0x1234, 12, 0xEE},
      {"1234H", "100000000000001", "3", true, 0x1234, 16385, 3},
      {"1234H", "1000000000000000001", "3", true, 0x1234, 1, 3},
      {"1234H", "FFFFFFFFFFFFFFFH", "1", true, 0x1234, 0xFFFF, 1},
      {"1234H", "10000000000000000000", "1", false, 0x1234, 0xEEEE, 0xEE},
  };
  for (const Case &c : cases) {
    db.SetPol("VF", "ADR3", c.adr);
    db.SetPol("VF", "LADR3", c.ladr);
    db.SetPol("VF", "ROUTTAB3", c.rout);
    // The marks show which outputs were written. NA, IA and route are read in that order and
    // reading stops at the first bad one: with "1000H", "twelve", "3" the NA is set, while the IA
    // and also the route keep their marks although the route text is good.
    quint16 na = 0xEEEE, ia = 0xEEEE;
    quint8 route = 0xEE;
    EXPECT_EQ(db.GetSevatAddr(3, na, ia, route), c.ok) << c.adr << " " << c.ladr << " " << c.rout;
    EXPECT_EQ(na, c.na) << c.adr;
    EXPECT_EQ(ia, c.ia) << c.ladr;
    EXPECT_EQ(route, c.route) << c.rout;
    TSevatAddrRead all[3];
    db.GetSevatAddrs(3, all);
    // Entries count from one and the array from zero, so entry 3 is all[2]. Its numbers are
    // compared only when Ok is set.
    EXPECT_EQ(all[2].Ok, c.ok) << c.adr << " " << c.ladr << " " << c.rout;
    if (c.ok) {
      EXPECT_EQ(std::tuple(all[2].NA, all[2].IA, all[2].Route), std::tuple(c.na, c.ia, c.route));
    }
  }
  quint16 na, ia;
  quint8 route;
  EXPECT_FALSE(db.GetSevatAddr(4, na, ia, route)) << "missing entry";

  // The entry's ADR2 element remains after the deletion, but the entry no longer reads as an
  // address.
  EXPECT_TRUE(db.DelSevatAddr(2));
  EXPECT_TRUE(db.PolExist("VF", "ADR2"));
  EXPECT_FALSE(db.GetSevatAddr(2, na, ia, route));
}

// All entries read at once are those read one by one, in a record whose
// fields stand where FindField's search order matters.
TEST_F(DbTest, AddressEntriesReadAtOnceAsOneByOne) {
  db.Add();
  TXmlNode *rec = db.GetAktuNode();
  // Appends to the tree directly, because SetPol would write into an existing field and could not
  // make duplicates or nested ones. Values go in as stored text, so escapes have to be spelled
  // out: "&#49;&#50;" below stands for 12.
  const auto field = [](TXmlNode *sec, const char *name, const char *value) {
    sec->AppendChild(name)->Value = value;
  };
  TXmlNode *zm = rec->AppendChild("ZM");
  field(zm, "NAZEV", "x");
  TXmlNode *vf = rec->AppendChild("VF");
  field(vf, "ADRUNI", "7");
  field(vf, "ADR01", "0001H");  // not entry 1
  field(vf, "ADR1", "0100H");
  field(vf, "LADR1", "5");
  field(vf, "ROUTTAB1", "1");
  field(vf, "ADR1", "0999H");  // a second ADR1: the first counts
  // OTHER comes before the section's own ADR2 and the search goes depth first, so entry 2 takes
  // its NA from here, 0x200 and not 0x222. Its LADR2 and ROUTTAB2 come from the section itself.
  TXmlNode *other = vf->AppendChild("OTHER");
  field(other, "ADR2", "0200H");  // found inside another field, as FindField finds it
  field(vf, "LADR2", "&#49;&#50;");
  field(vf, "ROUTTAB2", "2");
  field(vf, "ADR2", "0222H");
  field(vf, "ADR3", "0300H");
  field(vf, "LADR3", "3");  // no ROUTTAB3
  field(vf, "ADR20", "2000H");
  field(vf, "LADR20", "14H");
  field(vf, "ROUTTAB20", "20");
  field(vf, "ADR21", "2100H");
  field(vf, "LADR21", "1");
  field(vf, "ROUTTAB21", "1");

  TSevatAddrRead all[MaxStationAddrs];
  db.GetSevatAddrs(MaxStationAddrs, all);
  // GetSevatAddr serves as the reference for every entry, including those with no fields at all.
  // The fixed values after the loop guard against both ways being wrong alike.
  for (int n = 1; n <= MaxStationAddrs; ++n) {
    quint16 na = 0, ia = 0;
    quint8 route = 0;
    const bool ok = db.GetSevatAddr(n, na, ia, route);
    EXPECT_EQ(all[n - 1].Ok, ok) << n;
    if (ok) {
      EXPECT_EQ(std::tuple(all[n - 1].NA, all[n - 1].IA, all[n - 1].Route), std::tuple(na, ia, route)) << n;
    }
  }
  EXPECT_EQ(std::tuple(all[0].Ok, all[0].NA, all[0].IA), std::tuple(true, quint16(0x100), quint16(5)));
  EXPECT_EQ(std::tuple(all[1].Ok, all[1].NA, all[1].IA), std::tuple(true, quint16(0x200), quint16(12)));
  EXPECT_FALSE(all[2].Ok);
  // "14H" is hex and the route "20" decimal, so both are the number 20, written here as 0x14 and
  // 20.
  EXPECT_EQ(std::tuple(all[19].Ok, all[19].IA, all[19].Route), std::tuple(true, quint16(0x14), quint8(20)));

  // Fewer entries asked for: the later ones are not looked at.
  TSevatAddrRead two[2];
  db.GetSevatAddrs(2, two);
  EXPECT_TRUE(two[1].Ok);

  // A section VF inside ZM is the one FindField finds first.
  TXmlNode *inner = zm->AppendChild("VF");
  field(inner, "ADR1", "0AAAH");
  field(inner, "LADR1", "9");
  field(inner, "ROUTTAB1", "0");
  db.GetSevatAddrs(2, two);
  EXPECT_EQ(std::tuple(two[0].Ok, two[0].NA), std::tuple(true, quint16(0xAAA)));
  EXPECT_FALSE(two[1].Ok);
}

// The NA of an opened network's address entry: hex digits with an optional
// "H", shorter ones counting from the right as written.
TEST(OpenedNa, HexDigitsWithOrWithoutTheMark) {
  // Of more than four digits the first four count, so "12345" gives 0x1234, whereas GetSevatAddr
  // keeps the low 16 bits and reads "12345H" as 0x2345. Blanks after the mark are accepted, a
  // second H is not.
  const struct {
    const char *text;
    bool ok;
    quint16 na;
  } cases[] = {
      {"1234H", true, 0x1234},   {"1234", true, 0x1234}, {"99H", true, 0x0099},
      {"abh", true, 0x00AB},     {"AH", true, 0x000A},   {"12345", true, 0x1234},
      {"1234H  ", true, 0x1234}, {"12G4H", false, 0},    {"99HH", false, 0},
  };
  for (const auto &c : cases) {
    quint16 na = 0;
    EXPECT_EQ(ReadOpenedNa(QString::fromLatin1(c.text), na), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(na, c.na) << c.text;
  }
}

// Child lists grow, take insertions and removals, and stay in order across
// the document's blocks, also in its copy.
TEST(XmlTree, ChildListsKeepTheirOrder) {
  TXmlDocument doc;
  TXmlNode *root = doc.NewRoot("TAVRIM");
  std::vector<QByteArray> expected;
  for (int i = 0; i < 3000; ++i) {  // lists of many sizes fill several blocks
    TXmlNode *rec = root->AppendChild("R" + QByteArray::number(i));
    // Gives the records 0 to 22 children in turn, so lists of different lengths lie next to each
    // other in memory.
    for (int k = 0; k < i % 23; ++k)
      rec->AppendChild("F" + QByteArray::number(k))->Value = QByteArray::number(i);
    expected.push_back(rec->Name);
  }
  // The vector repeats each change made to the tree. After FIRST goes in, R0 is at index 1 and
  // MIDDLE lands at 1500. Child 10 is then R9, and its removal moves MIDDLE down to 1499.
  TXmlNode *first = root->InsertChild(0, "FIRST");
  expected.insert(expected.begin(), "FIRST");
  root->InsertChild(1500, "MIDDLE");
  expected.insert(expected.begin() + 1500, "MIDDLE");
  TXmlNode *gone = root->Child(10);
  root->RemoveChild(gone);
  expected.erase(expected.begin() + 10);
  // A removed node can still be read, but it has neither a parent nor an index.
  EXPECT_EQ(gone->Parent(), nullptr);
  EXPECT_EQ(gone->IndexInParent(), -1);

  const auto check = [&](const TXmlNode *r) {
    ASSERT_EQ(r->ChildCount(), int(expected.size()));
    for (int i = 0; i < r->ChildCount(); ++i) {
      ASSERT_EQ(r->Child(i)->Name, expected[size_t(i)]) << i;
      ASSERT_EQ(r->Child(i)->IndexInParent(), i);
    }
    const TXmlNode *rec = r->FindDescendant("R2999");
    ASSERT_NE(rec, nullptr);
    // 2999 % 23 is 9, so the last record has the fields F0 to F8, and F3 is among them.
    ASSERT_EQ(rec->ChildCount(), 2999 % 23);
    EXPECT_EQ(rec->Child(rec->ChildCount() - 1)->Name, "F" + QByteArray::number(2999 % 23 - 1));
    EXPECT_EQ(rec->FindDescendant("F3")->Value, "2999");
  };
  check(root);
  EXPECT_EQ(first->NextSibling()->Name, "R0");
  EXPECT_EQ(root->Child(1500)->PriorSibling()->Name, "MIDDLE");  // one before it went
  const std::unique_ptr<TXmlDocument> copy = doc.Clone();
  check(copy->Root());

  TXmlNode *rec = root->FindDescendant("R22");
  // R22 had 22 children. After clearing, the list must start again from index 0 and show nothing
  // of the old ones.
  rec->ClearChildren();
  EXPECT_FALSE(rec->HasChildren());
  rec->AppendChild("AGAIN");
  EXPECT_EQ(rec->ChildCount(), 1);
  EXPECT_EQ(rec->Child(0)->Name, "AGAIN");
}

// A text read while it is being filled gives what the whole text gives,
// wherever the filled part ends: inside a name, a value, a CDATA section, a
// comment, a quoted attribute or the declaration line.
TEST(XmlTree, ReadingWhileFilledGivesWhatTheWholeTextGives) {
  const QByteArray texts[] = {
      "",
      "  \r\n\t ",
      "<TAVRIM/>",
      "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<TAVRIM>\r\n  <PARAM_GLOB/>\r\n</TAVRIM>\r\n",
      "  <?xml version=\"1.0\"?>\n<TAVRIM><Station/><Station/></TAVRIM>",
      "<TAVRIM><!-- <x> -- > --><Station><ZM><NAZEV>b</NAZEV></ZM></Station></TAVRIM>",
      "<TAVRIM><Station a=\"1>2\" b='x'><ZM><NAZEV> a\r\nb\tc &#60;d </NAZEV></ZM></Station></TAVRIM>",
      "<TAVRIM><S><V><![CDATA[ map ]] > & <plan> ]]></V><?pi x?><!DOCTYPE y></S></TAVRIM> <AFTER/>",
      "<TAVRIM><Station><ZM><NAZEV>a<X/>c</NAZEV></ZM></Station></TAVRIM>",
      // Refused ones, with their reasons.
      "<TAVRIM><Station><ID>1</ID>",
      "<TAVRIM><Station",
      "<TAVRIM><Station><![CDATA[abc</Station></TAVRIM>",
      "<TAVRIM><!-- open",
      "<TAVRIM><?pi",
      "<TAVRIM></Station",
      "<TAVRIM>< ></TAVRIM>",
      "<NET><Station/></NET>",
  };
  // Turns either outcome into bytes, so one comparison covers the tree of an accepted text and the
  // reason given for a refused one.
  const auto written = [](const XmlParseResult &r) {
    return r.Ok ? WriteXmlText(*r.Doc->Root(), false) : QByteArray("refused: ") + r.Error.toUtf8();
  };
  for (const QByteArray &text : texts) {
    const QByteArray whole = written(ParseXmlText(text));
    for (const qsizetype step : {1, 2, 5, 9, 64}) {
      QByteArray filling = text;
      qsizetype asked = 0;
      // The callback receives the number of bytes filled so far and returns the new number. The
      // buffer holds the whole text from the start; only the count grows, up to its size.
      const XmlParseResult r = ParseXmlTextAsFilled(filling, [&](qsizetype have) {
        // Once everything is filled the reader must not ask again.
        EXPECT_LT(have, filling.size());
        ++asked;
        return qMin(have + step, filling.size());
      });
      EXPECT_EQ(written(r), whole) << text.constData() << " in steps of " << step;
      // One call per step and one for the remainder: the nine bytes of "<TAVRIM/>" in steps of 2
      // allow 9 / 2 + 1 = 5 calls, giving 2, 4, 6, 8 and 9 bytes.
      EXPECT_LE(asked, text.size() / step + 1) << text.constData();
    }
  }
}

TEST(XmlTree, ATextWhoseFillingFailsIsRefused) {
  const QByteArray text = "<TAVRIM><Station><ZM><NAZEV>a</NAZEV></ZM></Station></TAVRIM>";
  for (qsizetype failAt = 0; failAt < text.size(); ++failAt) {
    // Hands out one more byte per call until failAt bytes are there, then returns -1 for failure.
    // The reason must name the failed filling and not complain of an unclosed tag, wherever the
    // text broke off.
    const XmlParseResult r =
        ParseXmlTextAsFilled(text, [&](qsizetype have) { return have < failAt ? have + 1 : qsizetype(-1); });
    EXPECT_FALSE(r.Ok) << failAt;
    EXPECT_EQ(r.Error, S("the text could not be read in full")) << failAt;
  }
}

// A large text read while other threads make its memory ahead gives the
// tree the plain reading gives; one refused after its first large block
// leaves none behind while that block is still being backed, and a read
// tree freed aside leaves its reader none the worse.
TEST(XmlTree, MemoryMadeAheadChangesNothingRead) {
  // 4,000 stations of 15 elements in the file's layout: megabytes.
  QByteArray compact = "<TAVRIM>";
  for (int i = 1; i <= 4000; ++i) {
    compact += "<Station><ZM><ZKRATKA>S" + QByteArray::number(i) + "</ZKRATKA>";
    for (int f = 1; f <= 12; ++f)
      compact += "<F" + QByteArray::number(f) + ">v</F" + QByteArray::number(f) + ">";
    compact += "</ZM></Station>";
  }
  compact += "</TAVRIM>";
  // Writing the parsed text out again gives it the line breaks of the file's layout, which the
  // search for "S200\r\n" in the next line relies on.
  const QByteArray good = WriteXmlText(*ParseXmlText(compact).Doc->Root(), false);
  // Puts a nameless tag into station 200 of 4,000, so the reader gives up after about a twentieth
  // of the text, while the threads may still be at work.
  const QByteArray bad = QByteArray(good).insert(good.indexOf("S200\r\n"), "< >");
  const QByteArray plain = WriteXmlText(*ParseXmlText(good).Doc->Root(), false);
  for (const QByteArray *read : {&good, &bad}) {
    const QByteArray &text = *read;
    std::atomic<bool> stop{false};
    // Kept in an optional so that its life can be ended by hand: after both threads have joined,
    // but before the tree is checked, which therefore must not depend on it.
    std::optional<TElementMemoryAhead> memory(std::in_place, text.size());
    const auto make = [&] {
      // A thread leaves the loop when stop is set or when MakeOne returns false. MakeOne is also
      // given the flag to ask for itself.
      while (!stop && TElementMemoryAhead::MakeOne([&] { return stop.load(); })) {
      }
    };
    std::thread one(make), two(make);
    XmlParseResult r = ParseXmlText(text);
    stop = true;
    one.join();
    two.join();
    memory.reset();
    if (read == &bad) {
      EXPECT_FALSE(r.Ok);
      EXPECT_EQ(r.Error, S("a tag without a name"));
      continue;
    }
    ASSERT_TRUE(r.Ok);
    EXPECT_TRUE(r.Doc->Large());
    EXPECT_EQ(WriteXmlText(*r.Doc->Root(), false), plain);
    // The document is handed over, so r.Doc must not be used after this. The broken text is parsed
    // next, after this tree was given away.
    FreeTreeAside(std::move(r.Doc));
  }
}

// One walk finds each name where a search by that name finds it: depth
// first, an element before its children, the first of equal names.
TEST(SectionFields, FindWhatTheSearchByNameFinds) {
  TXmlDocument doc;
  TXmlNode *vf = doc.NewRoot("VF");
  vf->AppendChild("MODUL")->Value = "24";
  TXmlNode *inner = vf->AppendChild("PORT");
  inner->AppendChild("ADR1")->Value = "inner";
  inner->AppendChild("MODUL")->Value = "7";
  vf->AppendChild("ADR1")->Value = "outer";
  vf->AppendChild("LADR1")->Value = "&#60;1";
  vf->AppendChild("EMPTY");
  vf->AppendChild("LADR1")->Value = "second";
  // Results are asked for by position in this list, so Pol(0) is ADR1. EMPTY exists without a
  // value and ROUTTAB1 and KMITOCET do not exist, which Has must tell apart.
  const QList<QByteArray> names = {"ADR1", "LADR1", "MODUL", "PORT", "EMPTY", "ROUTTAB1", "KMITOCET"};
  TSectionFields fields(names);
  for (const TXmlNode *section :
       {static_cast<const TXmlNode *>(vf), static_cast<const TXmlNode *>(nullptr)}) {
    // The same object is read again with no section. Everything found in the first round must then
    // be forgotten, as the searches by name give nothing for a null section.
    fields.Read(section);
    for (int i = 0; i < int(names.size()); ++i) {
      const QByteArray &name = names[i];
      EXPECT_EQ(fields.Has(i), TDBXML::SectionHas(section, name)) << name.constData();
      EXPECT_EQ(fields.Pol(i), TDBXML::SectionPol(section, name)) << name.constData();
      EXPECT_EQ(fields.Byte(i), TDBXML::SectionByte(section, name)) << name.constData();
    }
  }
  fields.Read(vf);
  // PORT and its children come before the outer ADR1, so the inner value wins. With MODUL it is
  // the other way round: the outer 24 stands before PORT and its 7.
  EXPECT_EQ(fields.Pol(0), S("inner"));
  EXPECT_EQ(fields.Pol(1), S("<1"));
  EXPECT_EQ(fields.Byte(2), 24);
}

TEST_F(DbTest, ModuleAndProtocolIds) {
  db.Add();
  int module = -1;
  EXPECT_FALSE(db.GetModuleId(module));
  EXPECT_EQ(module, 0);
  // -1 marks a text to be refused. The whole text must be a decimal number: a sign and leading
  // zeros pass, "027" being 27, but blanks and letters do not.
  const std::pair<const char *, int> modules[] = {{"27", 27},  {"x27", -1}, {"27x", -1}, {" ", -1},
                                                  {"+27", 27}, {"027", 27}, {"2 7", -1}};
  for (const auto &[text, want] : modules) {
    db.SetPol("VF", "MODUL", text);
    // Preset to a value that is never expected, so that the 0 found after a refusal is known to
    // have been written by the call.
    module = -1;
    EXPECT_EQ(db.GetModuleId(module), want >= 0) << text;
    EXPECT_EQ(module, want >= 0 ? want : 0) << text;
  }

  // Two serial ports and one extension port.
  db.SetPol("VF", "SOFTFUNKCECOM1", "12");
  db.SetPol("EX", "SOFTFUNKCECOM2", "1AH");
  db.SetPol("VF", "SOFTFUNKCEEVP1", "70000");
  quint16 id = 0;
  // The arguments are the port, the number of serial ports and the number of extension ports.
  // Extension ports are numbered after the serial ones: with two serial ports, port 3 is the first
  // extension port and reads SOFTFUNKCEEVP1.
  EXPECT_TRUE(db.GetProtoId(1, 2, 1, id));
  EXPECT_EQ(id, 12);
  EXPECT_TRUE(db.GetProtoId(2, 2, 1, id)) << "found in EX";
  EXPECT_EQ(id, 0x1A);
  EXPECT_TRUE(db.GetProtoId(3, 2, 1, id));
  EXPECT_EQ(id, quint16(70000));
  EXPECT_FALSE(db.GetProtoId(4, 2, 1, id));
  // With one serial port and no extension port, port 2 is out of range, even though SOFTFUNKCECOM2
  // is stored.
  EXPECT_FALSE(db.GetProtoId(2, 1, 0, id));
  EXPECT_TRUE(db.ProtIdExist("SOFTFUNKCECOM2"));
  EXPECT_FALSE(db.ProtIdExist("SOFTFUNKCECOM3"));

  // With a final H the text is hex if all its digits are; otherwise the leading decimal digits
  // count, so "1G2H" gives 1 and "abc" gives 0. "10000H" is one past 16 bits and also gives 0.
  const std::pair<const char *, quint16> texts[] = {{"", 0},     {"12abc", 12}, {"FFh", 255},
                                                    {"1G2H", 1}, {"abc", 0},    {"10000H", 0}};
  for (const auto &[text, want] : texts) EXPECT_EQ(TDBXML::ParseProtoId(text), want) << text;
}

TEST_F(DbTest, HexSummedFields) {
  db.Add();
  EXPECT_FALSE(db.CheckPolHexSum("P1", "EXTCONF")) << "empty";
  EXPECT_TRUE(db.AddPolHexSum("P1", "EXTCONF")) << "nothing to sum";
  EXPECT_FALSE(db.PolExist("P1", "EXTCONF"));
  db.SetPol("P1", "EXTCONF", "0102");
  ASSERT_TRUE(db.AddPolHexSum("P1", "EXTCONF"));
  // The added byte brings the sum of all bytes to zero modulo 256: 01 + 02 = 03, and 100 - 03 = FD
  // in hex. For "00" the added byte is 00 as well.
  EXPECT_EQ(db.GetPol("P1", "EXTCONF"), S("0102FD"));
  EXPECT_TRUE(db.CheckPolHexSum("P1", "EXTCONF"));
  db.SetPol("P2", "EXTCONF", "00");
  EXPECT_TRUE(db.AddPolHexSum("P2", "EXTCONF"));
  EXPECT_EQ(db.GetPol("P2", "EXTCONF"), S("0000"));

  // Three ways to fail: an odd number of digits, a character that is not hex, and a last byte that
  // does not bring the sum to zero, since 01 + 03 is 04.
  for (const char *bad : {"010", "01G2", "0103"}) {
    db.SetPol("P3", "EXTCONF", bad);
    EXPECT_FALSE(db.CheckPolHexSum("P3", "EXTCONF")) << bad;
  }
  db.SetPol("P3", "EXTCONF", "010");
  EXPECT_FALSE(db.AddPolHexSum("P3", "EXTCONF"));
  db.SetPol("P3", "EXTCONF", "zz");
  EXPECT_FALSE(db.AddPolHexSum("P3", "EXTCONF"));
  EXPECT_EQ(db.GetPol("P3", "EXTCONF"), S("zz"));

  QString ec;
  // The second argument asks for the sum to be checked, the third for it to stay in the result.
  // Without the third the last byte is cut off, also when no check was made, as the wrong FE shows
  // further down.
  EXPECT_TRUE(db.GetExtConf(1, true, false, ec));
  EXPECT_EQ(ec, S("0102"));
  EXPECT_TRUE(db.GetExtConf(1, true, true, ec));
  EXPECT_EQ(ec, S("0102FD"));
  db.SetPol("P1", "EXTCONF", "0102FE");
  EXPECT_FALSE(db.GetExtConf(1, true, true, ec));
  EXPECT_TRUE(db.GetExtConf(1, false, false, ec));
  EXPECT_EQ(ec, S("0102"));
  EXPECT_FALSE(db.GetExtConf(9, false, true, ec));
}

}  // namespace
