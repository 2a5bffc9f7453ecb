// Block configurations: frames, value conversions, templates and chunks.
#include "params/stanconfdata.h"

#include <QLocale>

#include "parfiles_test.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

using namespace params;
using namespace paramstest;

namespace {

using testsupport::hex;

// Builds an unframed block configuration from its three ids and raw bytes. All three ids are set
// because the object does not count as a block configuration until the last of them is known (see
// TypeAndSectionName).
TStanConfData bc(quint16 type, quint16 mainId, quint16 subsId, const QByteArray &bytes = {}) {
  TStanConfData d;
  d.SetBcType(type);
  d.SetBcMainId(mainId);
  d.SetBcSubsId(subsId);
  d.AssignFromMem(bytes.constData(), quint32(bytes.size()));
  return d;
}

// Adds a frame, checks it byte by byte, takes it off again, then tries inputs that must be refused
// without changing the bytes.
TEST(BlockConfigFrame, CrcAndFrames) {
  EXPECT_EQ(BcCrc32("abc"), 0xAD13F0CAu);

  TStanConfData d = bc(5, 1, 0, hex("112233"));
  ASSERT_TRUE(d.AddFrame());
  EXPECT_TRUE(d.Framed());
  // The frame is a four-byte head 01000003, whose final 03 matches the three payload bytes, then
  // the payload 112233, then the CRC a22043c1 with its high byte first.
  EXPECT_EQ(d.Bytes(), hex("01000003112233a22043c1"));
  // The CRC agrees with the array's own augmented CRC-32.
  core::TArrayOfByte head;
  // Seven bytes are the head (4) and the payload (3): the CRC covers the head too, but not itself.
  head.AssignFromMem(d.DataPtr(), 7);
  EXPECT_EQ(head.CountCrc32(false), 0xA22043C1u);
  ASSERT_TRUE(d.CutOffFrame());
  EXPECT_FALSE(d.Framed());
  EXPECT_EQ(d.Bytes(), hex("112233"));

  // Refusals leave the bytes as they were.
  TStanConfData section;
  section.SetSection(0x10);
  section.AddString(QByteArray("abc"));
  EXPECT_FALSE(section.AddFrame());
  EXPECT_EQ(section.Bytes(), QByteArray("abc"));
  // 65536 bytes are one more than a 16-bit length can express.
  TStanConfData big = bc(5, 1, 0, QByteArray(65536, '\x07'));
  EXPECT_FALSE(big.AddFrame());
  EXPECT_EQ(big.Count(), 65536);
  // The first input has 7 bytes, fewer than the 8 that head and CRC take alone. The second is as
  // long as a valid frame of three bytes but starts with 02 instead of 01. The third is empty.
  for (const char *bytes : {"01000000aabbcc", "0200000311223344556677", ""}) {
    TStanConfData c = bc(5, 1, 0, hex(bytes));
    EXPECT_FALSE(c.CutOffFrame()) << bytes;
    EXPECT_EQ(c.Bytes(), hex(bytes));
  }
}

// One object is taken through its states: no ids, some ids, a full block configuration, then a
// plain section. The checks depend on this order, as each step builds on the ids set before it.
TEST(BlockConfigFrame, TypeAndSectionName) {
  TStanConfData d;
  QString name;
  EXPECT_FALSE(d.GetDbSecName(name));
  d.SetBcType(3);
  d.SetBcMainId(1);
  // With the type and main id set but no subs id, the kind is still none and BcType() answers
  // 65535 instead of the 3 already given.
  EXPECT_EQ(d.StanConfDataType(), scdNone);
  EXPECT_EQ(d.BcType(), 65535);
  d.SetBcSubsId(2);
  EXPECT_EQ(d.StanConfDataType(), scdBc);
  EXPECT_EQ(d.BcType(), 3);
  ASSERT_TRUE(d.GetDbSecName(name));
  EXPECT_EQ(name, U("P2"));
  // The subs id picks the section: 2 gave P2, while 0 stands for the VF section and not for a P0.
  d.SetBcSubsId(0);
  d.GetDbSecName(name);
  EXPECT_EQ(name, U("VF"));

  // SetSection turns the same object from a block configuration into a section, so BcType() falls
  // back to 65535. For the port the low digit of the section byte gives the number: 0x23 is P3.
  for (auto [section, text] : {std::pair{0x23, "P3"}, {0x10, "VF"}, {0x70, "EX"}}) {
    d.SetSection(quint8(section));
    EXPECT_EQ(d.BcType(), 65535);
    ASSERT_TRUE(d.GetDbSecName(name));
    EXPECT_EQ(name, U(text));
  }
  d.SetFramed(true);
  EXPECT_FALSE(d.Framed());  // only a block configuration carries a frame
}

// Both directions share one TEditPar, so what is set for the first half (the default value above
// all) still holds in the second.
TEST(BlockConfigValues, BytesToTextAndBack) {
  TEditPar p;
  const auto text = [&p](const char *bytes, quint8 format) {
    p.Format = format;
    core::TArrayOfByte b;
    const QByteArray raw = hex(bytes);
    b.AssignFromMem(raw.constData(), quint32(raw.size()));
    QString t;
    // A refused conversion becomes the marker <fail>, so one comparison checks both the result and
    // the text.
    return BcBytesToText(b, 0, b.Count(), t, p) ? t : U("<fail>");
  };
  EXPECT_EQ(text("001f", zH), U("1fH"));
  EXPECT_EQ(text("001f", zD), U("31"));
  // Zero bytes on either side of the characters are left out of the text.
  EXPECT_EQ(text("0000616200", zCharStr), U("ab"));
  EXPECT_EQ(text("01006300", zDLMS), U("1.0.99"));
  EXPECT_EQ(text("01006305", zDLMS), U("1.0.99*5"));
  EXPECT_EQ(text("c0a80101", zIP), U("192.168.1.1"));
  // 3fc00000 is 1.5 as a big-endian IEEE single; the text has four decimals and is padded with
  // blanks to eight characters.
  EXPECT_EQ(text("3fc00000", zFloat), U("  1.5000"));
  EXPECT_EQ(text("0102030405", zD), U("<fail>"));  // more than 4 bytes
  EXPECT_EQ(text("01", zText), U("<fail>"));
  p.ParVycetZobr = {{U("Off"), 0}, {U("On"), 1}};
  // This default also serves the conversions to bytes below: the empty decimal gives 0001 and the
  // malformed IP address 00000001 because Init is 1 here.
  p.Init = 1;
  EXPECT_EQ(text("07", zVycet), U("1"));  // not listed: the default

  // The length goes in twice, as the parameter's own Delka and as the argument; 0 asks for as many
  // bytes as the value needs.
  const auto bytes = [&p](const char *value, quint8 format, int len) {
    p.Format = format;
    p.Delka = quint8(len);
    core::TArrayOfByte b;
    return BcTextToBytes(U(value), p, len, true, b) ? b.Bytes().toHex() : QByteArray("fail");
  };
  // 300 is 0x012c and needs two bytes, so one byte is refused, two hold it exactly, and length 0
  // arrives at the same two. By that rule the value 0 with length 0 yields no byte at all.
  EXPECT_EQ(bytes("300", zD, 1), "fail");
  EXPECT_EQ(bytes("300", zD, 2), "012c");
  EXPECT_EQ(bytes("300", zD, 0), "012c");
  EXPECT_EQ(bytes("0", zD, 0), "");
  EXPECT_EQ(bytes("-1", zD, 2), "fail");
  EXPECT_EQ(bytes("1fH", zH, 2), "001f");
  EXPECT_EQ(bytes("", zD, 2), "0001");  // empty: the default
  EXPECT_EQ(bytes("abc", zCharStr, 5), "6162630000");
  // Unlike a number, a text that is too long is cut to the length, and a shorter one is filled up
  // with zeros.
  EXPECT_EQ(bytes("abcdef", zCharStr, 2), "6162");
  EXPECT_EQ(bytes("10.0.0.254", zIP, 4), "0a0000fe");
  EXPECT_EQ(bytes("10.0.0.-1", zIP, 4), "00000001");  // not an address: the default, never .255
  EXPECT_EQ(bytes("1.5", zFloat, 4), "3fc00000");
  EXPECT_EQ(bytes("x", zFloat, 4), "fail");
  // 1e39 is a valid double but lies past the largest single, about 3.4e38, so it has to fail
  // instead of becoming infinity.
  for (const char *beyond : {"1e39", "-1e39", "99999999999999999999999999999999999999999", "inf", "nan"})
    EXPECT_EQ(bytes(beyond, zFloat, 4), "fail") << beyond;
  // A float is read as a number of the user's locale, its point taken as
  // the locale's separator.
  const QLocale before;
  // The default locale belongs to the whole process. The conversions are therefore collected first
  // and compared only after the old locale is back.
  QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
  const QByteArray comma = bytes("1,5", zFloat, 4), point = bytes("1.5", zFloat, 4);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const QByteArray grouped = bytes("1,500.5", zFloat, 4);
  QLocale::setDefault(before);
  EXPECT_EQ(comma, "3fc00000");
  EXPECT_EQ(point, "3fc00000");
  // Under the US locale the comma is a group separator; a number written with one is refused, not
  // read as 1500.5.
  EXPECT_EQ(grouped, "fail");
}

// A DLMS code is shown without its fourth number when that is 0; the text
// shown reads back to the bytes it came from.
TEST(BlockConfigValues, DlmsCodeReadsBackAsShown) {
  // For 01006300 the text is 1.0.99, and reading it must supply the missing fourth byte as 00. For
  // 01006363 the text carries *99, as 0x63 is 99.
  TEditPar p;
  p.Format = zDLMS;
  p.Delka = 4;
  for (const char *bytes : {"01006300", "01006305", "01006363", "00000000", "ffffffff"}) {
    const QByteArray raw = hex(bytes);
    core::TArrayOfByte b, back;
    b.AssignFromMem(raw.constData(), quint32(raw.size()));
    QString t;
    ASSERT_TRUE(BcBytesToText(b, 0, 4, t, p)) << bytes;
    ASSERT_TRUE(BcTextToBytes(t, p, 4, true, back)) << bytes;
    EXPECT_EQ(back.Bytes().toHex().toStdString(), bytes) << t.toStdString();
  }
}

// A suffix consists of M (main id), S (one per structure level, outermost first) and O (order), in
// that sequence. A name without a suffix parses too and leaves the suffix empty.
TEST(BlockConfigValues, NameSuffixes) {
  QString suffix;
  TPostfixDesc d;
  ASSERT_TRUE(ParsePostfix(U("RATE_M2_S3_S1_O2"), suffix, d));
  EXPECT_EQ(suffix, U("_M2_S3_S1_O2"));
  EXPECT_EQ(d.BcMainId.GetItem(0), 2);
  ASSERT_EQ(d.StructHier.Count(), 2);
  // The hierarchy is counted from 0: item 0 is the outer 3 and item 1 the inner 1.
  EXPECT_EQ(d.StructHier.GetItem(1), 1);
  EXPECT_EQ(d.Order.GetItem(0), 2);
  ASSERT_TRUE(ParsePostfix(U("RATE"), suffix, d));
  EXPECT_TRUE(suffix.isEmpty());
  // The first two have their letters out of sequence, the third has no number after M, and the
  // last has a letter where the number belongs.
  for (const char *bad : {"X_S1_M1", "X_O1_S1", "X_M", "X_M1_Sx"})
    EXPECT_FALSE(ParsePostfix(U(bad), suffix, d)) << bad;
}

class BlockConfigTree : public ParFolder {
 protected:
  // Writes the text as bc.par, loads it and returns the index of the new entry. The index equals
  // the count because entries are numbered from 1. A later call in the same test overwrites the
  // file, so its own returned index must be used.
  int loadFile(const char *text) {
    write(QStringLiteral("bc.par"), text);
    TVlastnostiPar st;
    EXPECT_NE(load(QStringLiteral("bc.par"), &st), nullptr);
    EXPECT_FALSE(st.chyba);
    return ParamFileCount;
  }
};

TEST_F(BlockConfigTree, VariableCharacterStrings) {
  const int ix = loadFile(
      "PARAMETR HDR;\nFUNKCE=BC; BCTYPE=5;\nEND\n"
      "PARAMETR TEL;\nBCTYPE=5; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=1; BCITEMNR=0; BCITEMNRCHRS=1;\nEND\n");
  TStanConfData d = bc(5, 1, 0);
  ASSERT_TRUE(d.PreassignPar(ix, true));
  EXPECT_EQ(d.Bytes(), hex("00"));  // the default: no values
  // The first pair names its section and order. The second is in lower case and has no order, so
  // it takes the next free one and reads back as O2.
  QStringList pairs{U("VF.TEL_M1_O1=ab"), U("tel_m1=c")};
  ASSERT_TRUE(d.SetParam1(U("tel"), true, &pairs));
  EXPECT_TRUE(d.Consistent());
  // 02 is the number of values; then each value follows its own length byte: 02 6162 for ab and 01
  // 63 for c.
  EXPECT_EQ(d.Bytes(), hex("020261620163"));

  TStanConfData back = bc(5, 1, 0, d.Bytes() + hex("ff"));
  ASSERT_TRUE(back.AssignPar(ix, false));
  EXPECT_EQ(back.Bytes(), d.Bytes());  // what follows the block is dropped
  QStringList got;
  ASSERT_TRUE(back.GetParam1(U("TEL"), false, got));
  EXPECT_EQ(got, (QStringList{U("TEL_M1_O1=ab"), U("TEL_M1_O2=c")}));

  // A pair of another instance or a taken order fails.
  QStringList other{U("TEL_M2_O1=x")};
  // Passing false adds to the values already held, which is why an order in use counts as taken;
  // true would clear them first.
  EXPECT_FALSE(back.SetParam1(U("TEL"), false, &other));
  QStringList taken{U("TEL_M1_O2=x")};
  EXPECT_FALSE(back.SetParam1(U("TEL"), false, &taken));
  EXPECT_FALSE(back.SetParam1(U("TEL"), false, nullptr));
  EXPECT_EQ(dialogs_.messages.back().text, U("Error in TStanConfData.SetParam1"));

  // Bytes that end inside a value do not parse.
  TStanConfData broken = bc(5, 1, 0, hex("02026162"));
  // The count promises two values, but the bytes stop after the first one, ab. The bytes are kept
  // as given, and Consistent() tells that no parsed values stand behind them.
  EXPECT_FALSE(broken.AssignPar(ix, false));
  EXPECT_EQ(broken.Bytes(), hex("02026162"));
  EXPECT_FALSE(broken.Consistent());
}

// A length or count past what its bytes hold is refused, never cut to its
// low bytes (the rest would be read as the values after it).
TEST_F(BlockConfigTree, LengthsAndCountsPastTheirBytesAreRefused) {
  const int ix = loadFile(
      "PARAMETR HDR;\nFUNKCE=BC; BCTYPE=5;\nEND\n"
      "PARAMETR R;\nBCTYPE=5; POZICE=1; STRUCTNODE=1; BCITEMNR=0; BCITEMNRCHRS=1;\nEND\n"
      "PARAMETR TEL;\nBCTYPE=5; STRUCTREF=1; FORMAT=CHARSTR; LEN=0; BCITEMLENCHRS=1; BCITEMNR=0; "
      "BCITEMNRCHRS=1;\nEND\n");
  TStanConfData d = bc(5, 1, 1);
  ASSERT_TRUE(d.PreassignPar(ix, true));
  // 255 is the most that one length byte holds. The accepted bytes are 01 (one R), 01 (one TEL),
  // ff and 255 characters, 258 in all.
  QStringList longest{U("TEL_M1_S1_O1=") + QString(255, u'x')};
  ASSERT_TRUE(d.SetParam1(U("TEL"), true, &longest));
  const QByteArray held = d.Bytes();
  QStringList tooMany;
  for (int k = 1; k <= 256; ++k) tooMany << U("TEL_M1_S1_O%1=a").arg(k);
  // Each case passes one of the three one-byte fields by one: the length, the number of values and
  // the number of structures. Cut to its low byte, 256 would read as 0.
  const QStringList refused[] = {{U("TEL_M1_S1_O1=") + QString(256, u'x')}, tooMany, {U("TEL_M1_S256_O1=a")}};
  for (const QStringList &pairs : refused) {
    QStringList copy = pairs;
    EXPECT_FALSE(d.SetParam1(U("TEL"), true, &copy)) << pairs.first().left(20).toStdString();
    // The call asked for the old values to be cleared, yet a refusal must bring them back.
    EXPECT_EQ(d.Bytes(), held);
  }
  EXPECT_FALSE(d.SetStructCount(U("R_M1"), 256));
  EXPECT_TRUE(d.SetStructCount(U("R_M1"), 255));
}

TEST_F(BlockConfigTree, StructuresAndFramesRoundTrip) {
  const int ix = loadFile(
      "PARAMETR ROUTES;\nFUNKCE=BC; BCTYPE=7;\nEND\n"
      "PARAMETR MET;\nBCTYPE=7; STRUCTREF=1; POZICE=2; FORMAT=DEC;\nEND\n"  // before its node: fails
      "PARAMETR R;\nBCTYPE=7; POZICE=1; STRUCTNODE=1; BCITEMNR=0; BCITEMNRCHRS=1;\nEND\n"
      "PARAMETR DST;\nBCTYPE=7; STRUCTREF=1; POZICE=2; FORMAT=IP; LEN=4;\nEND\n"
      "PARAMETR HOPS;\nBCTYPE=7; STRUCTREF=1; POZICE=1; FORMAT=DEC; LEN=1;\nEND\n");
  TStanConfData d = bc(7, 1, 3);
  // The file itself loads without an error; the reference to structure 1 ahead of its node shows
  // only when the tree is built from it.
  EXPECT_FALSE(d.PreassignPar(ix, false));

  const int good = loadFile(
      "PARAMETR ROUTES;\nFUNKCE=BC; BCTYPE=7;\nEND\n"
      "PARAMETR R;\nBCTYPE=7; POZICE=1; STRUCTNODE=1; BCITEMNR=0; BCITEMNRCHRS=1;\nEND\n"
      "PARAMETR DST;\nBCTYPE=7; STRUCTREF=1; POZICE=2; FORMAT=IP; LEN=4;\nEND\n"
      "PARAMETR HOPS;\nBCTYPE=7; STRUCTREF=1; POZICE=1; FORMAT=DEC; LEN=1;\nEND\n");
  ASSERT_TRUE(d.PreassignPar(good, false));
  // Setting S1 and S2 of a member also creates the two structure instances that hold them.
  QStringList dst{U("DST_M1_S1=10.0.0.0"), U("DST_M1_S2=192.168.2.0")};
  ASSERT_TRUE(d.SetParam1(U("DST"), false, &dst));
  // The pairs come in reverse order and one names its section; the S number alone decides which
  // route a value goes to.
  QStringList hops{U("P3.HOPS_M1_S2=5"), U("HOPS_M1_S1=1")};
  ASSERT_TRUE(d.SetParam1(U("HOPS"), false, &hops));
  // Count, then each route's members ordered by position.
  EXPECT_EQ(d.Bytes(), hex("02010a00000005c0a80200"));

  ASSERT_TRUE(d.AddFrame());
  TStanConfData back = bc(7, 1, 3, d.Bytes());
  // The copy was never marked as framed, so the frame is recognised from the bytes. It has to come
  // off before AssignPar, which expects the route count at the start.
  ASSERT_TRUE(back.CutOffFrame());
  ASSERT_TRUE(back.AssignPar(good, false));
  QStringList got;
  ASSERT_TRUE(back.GetParam1(U("DST"), true, got));
  // With true the names carry the section, here P3 from the subs id 3.
  EXPECT_EQ(got, (QStringList{U("P3.DST_M1_S1=10.0.0.0"), U("P3.DST_M1_S2=192.168.2.0")}));
  ASSERT_TRUE(back.GetParam1(U("HOPS"), false, got));
  EXPECT_EQ(got, (QStringList{U("HOPS_M1_S1=1"), U("HOPS_M1_S2=5")}));
}

// A name held inside another one ("ID_M1" in "RID_M1"): each parameter
// takes and gives only its own values.
TEST_F(BlockConfigTree, ANameHeldInAnotherNameKeepsItsOwnValues) {
  const int ix = loadFile(
      "PARAMETR HDR;\nFUNKCE=BC; BCTYPE=7;\nEND\n"
      "PARAMETR RID;\nBCTYPE=7; POZICE=1; FORMAT=DEC; LEN=2;\nEND\n"
      "PARAMETR ID;\nBCTYPE=7; POZICE=2; FORMAT=HEX; LEN=2;\nEND\n");
  TStanConfData d = bc(7, 1, 0);
  ASSERT_TRUE(d.PreassignPar(ix, true));
  QStringList id{U("ID_M1=1aH")}, rid{U("RID_M1=1000")};
  ASSERT_TRUE(d.SetParam1(U("ID_M1"), true, &id));
  ASSERT_TRUE(d.SetParam1(U("RID_M1"), true, &rid));
  // The order follows POZICE, not the order of the calls: 03e8 is RID's 1000, and 001a is ID's
  // 1aH.
  EXPECT_EQ(d.Bytes().toHex(), "03e8001a");
  QStringList got;
  ASSERT_TRUE(d.GetParam1(U("ID_M1"), false, got));
  EXPECT_EQ(got.join(u' ').toStdString(), "ID_M1=1aH");
  ASSERT_TRUE(d.GetParam1(U("RID_M1"), false, got));
  EXPECT_EQ(got.join(u' ').toStdString(), "RID_M1=1000");
}

// The instance counts of the structures of variable count, nested ones
// named by the instance around them, and set back: a structure whose only
// member is an empty list still counts.
TEST_F(BlockConfigTree, StructureCountsNameEveryVariableStructure) {
  const int ix = loadFile(
      "PARAMETR ROUTES;\nFUNKCE=BC; BCTYPE=7;\nEND\n"
      "PARAMETR R;\nBCTYPE=7; POZICE=1; STRUCTNODE=1; BCITEMNR=0; BCITEMNRCHRS=1;\nEND\n"
      "PARAMETR HOPS;\nBCTYPE=7; STRUCTREF=1; POZICE=1; FORMAT=DEC; LEN=1;\nEND\n"
      "PARAMETR VIA;\nBCTYPE=7; STRUCTREF=1; POZICE=2; STRUCTNODE=2; BCITEMNR=0; BCITEMNRCHRS=1;\nEND\n"
      "PARAMETR NUMS;\nBCTYPE=7; STRUCTREF=2; POZICE=1; FORMAT=DEC; LEN=1; BCITEMNR=0; BCITEMNRCHRS=1;\nEND\n"
      "PARAMETR PAIR;\nBCTYPE=7; POZICE=2; STRUCTNODE=3; BCITEMNR=2;\nEND\n"
      "PARAMETR A;\nBCTYPE=7; STRUCTREF=3; POZICE=1; FORMAT=DEC; LEN=1;\nEND\n");
  // Two routes, the first with two empty lists, the second with none; two
  // fixed pairs.
  TStanConfData d = bc(7, 1, 0,
                       hex("02"
                           "01"
                           "02"
                           "00"
                           "00"
                           "02"
                           "00"
                           "0304"));
  ASSERT_TRUE(d.AssignPar(ix, false));
  QStringList counts;
  d.GetStructCounts(counts);
  // VIA is named by its route, so the first has 2 and the second 0. PAIR is absent because its
  // count of 2 is fixed and takes no byte.
  EXPECT_EQ(counts.join(u' ').toStdString(), "R_M1=2 VIA_M1_S1=2 VIA_M1_S2=0");

  TStanConfData built = bc(7, 1, 0);
  ASSERT_TRUE(built.PreassignPar(ix, true));
  QStringList hops{U("HOPS_M1_S1=1"), U("HOPS_M1_S2=2")}, pairs{U("A_M1_S1=3"), U("A_M1_S2=4")};
  ASSERT_TRUE(built.SetParam1(U("HOPS_M1"), true, &hops));
  ASSERT_TRUE(built.SetParam1(U("A_M1"), true, &pairs));
  // The lists in VIA are empty, so no value could bring its two instances into being; the count
  // has to be set directly.
  ASSERT_TRUE(built.SetStructCount(U("VIA_M1_S1"), 2));
  ASSERT_TRUE(built.SetStructCount(U("R_M1"), 2));
  EXPECT_TRUE(built.Consistent());
  EXPECT_EQ(built.Bytes().toHex(), d.Bytes().toHex());
  EXPECT_FALSE(built.SetStructCount(U("PAIR_M1"), 3));    // a fixed count
  EXPECT_FALSE(built.SetStructCount(U("VIA_M1"), 1));     // which route's?
  EXPECT_FALSE(built.SetStructCount(U("VIA_M2_S1"), 1));  // another instance
}

// A refused value gives back what the parameter held, so the values set
// before and after it still reach the bytes.
TEST_F(BlockConfigTree, ARefusedValueLeavesTheOtherValuesToTheBytes) {
  const int ix = loadFile(
      "PARAMETR ROUTES;\nFUNKCE=BC; BCTYPE=7;\nEND\n"
      "PARAMETR R;\nBCTYPE=7; POZICE=1; STRUCTNODE=1; BCITEMNR=0; BCITEMNRCHRS=1;\nEND\n"
      "PARAMETR DST;\nBCTYPE=7; STRUCTREF=1; POZICE=2; FORMAT=IP; LEN=4;\nEND\n"
      "PARAMETR HOPS;\nBCTYPE=7; STRUCTREF=1; POZICE=1; FORMAT=DEC; LEN=1;\nEND\n");
  // Starts with two routes of which only the first has its HOPS, so that a refused value for the
  // second can be told apart from a stored one.
  TStanConfData d = bc(7, 1, 3);
  ASSERT_TRUE(d.PreassignPar(ix, true));
  QStringList dst{U("DST_M1_S1=10.0.0.0"), U("DST_M1_S2=192.168.2.0")};
  ASSERT_TRUE(d.SetParam1(U("DST"), false, &dst));
  QStringList one{U("HOPS_M1_S1=1")};
  ASSERT_TRUE(d.SetParam1(U("HOPS"), false, &one));
  for (const char *refused : {"HOPS_M1_S2=300", "HOPS_M1_S2=x"}) {
    QStringList bad{U(refused)};
    EXPECT_FALSE(d.SetParam1(U("HOPS"), false, &bad)) << refused;
    // The first pair is valid and is taken before the second fails. Both the clearing and that 2
    // must be undone, so S1 still reads 1 below.
    QStringList badAfterClear{U("HOPS_M1_S1=2"), U(refused)};
    EXPECT_FALSE(d.SetParam1(U("HOPS"), true, &badAfterClear)) << refused;
  }
  QStringList got;
  ASSERT_TRUE(d.GetParam1(U("HOPS"), false, got));
  EXPECT_EQ(got, QStringList{U("HOPS_M1_S1=1")});
  QStringList two{U("HOPS_M1_S2=5")};
  ASSERT_TRUE(d.SetParam1(U("HOPS"), false, &two));
  EXPECT_TRUE(d.Consistent());
  EXPECT_EQ(d.Bytes(), hex("02010a00000005c0a80200"));
}

TEST_F(BlockConfigTree, DefaultsOfTheSampleSet) {
  // Reads the real sample folder in place of the temporary one; TearDown puts the setting back to
  // its default.
  core::Settings.Adresare.KONFIG = qxtest::SourcePath("/data/config");
  int ix = 0;
  ASSERT_TRUE(FindOrLoadParFile(ParConfigPath(QStringLiteral("QX300B.PAR")), ModuleParFile, ix));
  ASSERT_FALSE(ParamFile(ix)->Chyba);
  ASSERT_NE(FindParam(ix, U("ALARMTEL_M2")), nullptr);  // two SMS alarm groups

  TStanConfData alarm = bc(5, 2, 0);
  ASSERT_TRUE(alarm.PreassignPar(ix, true));
  EXPECT_EQ(alarm.Bytes(), hex("000001"));  // no numbers, input 1 watched
  QStringList tel{U("ALARMTEL_M2=+420601111222")};
  ASSERT_TRUE(alarm.SetParam1(U("ALARMTEL"), true, &tel));
  // One number, its length 0d (13 characters), the text, and the unchanged 0001 make 17 bytes. The
  // size is given explicitly because the literal contains a zero byte, where a plain C string
  // would end.
  EXPECT_EQ(alarm.Bytes(), QByteArray("\x01\x0d+420601111222\x00\x01", 17));

  TStanConfData routes = bc(7, 1, 0);
  ASSERT_TRUE(routes.PreassignPar(ix, true));
  EXPECT_EQ(routes.Bytes(), hex("00"));
  QStringList dst{U("CILIP_M1_S1=10.1.0.0")};
  // The default has no route at all, so this one address creates the first, and it is read back
  // under the same name.
  ASSERT_TRUE(routes.SetParam1(U("CILIP"), false, &dst));
  QStringList got;
  ASSERT_TRUE(routes.GetParam1(U("CILIP"), false, got));
  EXPECT_EQ(got, QStringList{U("CILIP_M1_S1=10.1.0.0")});
}

}  // namespace
