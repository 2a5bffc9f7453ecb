// PLCNET: the variable file (fixtures converted to Windows-1250 by iconv),
// the areas and frames of a read, the bytes of a write and the decoding of
// a read answer, against the description's tables and Python's struct.
#include "extconf/plcnet.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <limits>

#include "support/testutil.h"

using namespace extconf;
using namespace Qt::StringLiterals;

namespace {

using testsupport::H;

// The text in Windows-1250, as iconv makes it.
QByteArray Cp1250(const QByteArray &utf8) {
  QProcess p;
  p.start(u"iconv"_s, {u"-f"_s, u"UTF-8"_s, u"-t"_s, u"WINDOWS-1250"_s});
  p.write(utf8);
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(30000));
  return p.readAllStandardOutput();
}

// Little-endian bytes as Python's struct packs them.
QByteArray Pack(const char *format, const QString &value) {
  QProcess p;
  p.start(u"python3"_s, {u"-c"_s, u"import struct,sys;sys.stdout.write(struct.pack('%1',%2).hex())"_s.arg(
                                      QLatin1String(format), value)});
  EXPECT_TRUE(p.waitForFinished(30000));
  return QByteArray::fromHex(p.readAllStandardOutput());
}

TEST(PlcnetFile, LinesBecomeVariables) {
  const QByteArray text = Cp1250(
      "Pump1, O, 1, 2, 10, WORD, 1, FILE=300 ; čerpadlo\n"
      "Valve, I, 1, 3, 4, BIT, 5\n"
      "Valve, I, 1, 3, 4, BIT, 5;\n"
      "Teplota vody,\tI , x, y, z, float ,1,,FILE = 7;\r\n"
      "Něco, O, 1, 2, 12, word32, 1;\n"
      "Flag, O, 1, 2, 13, bit, 2, 1, FILE;\n"
      ";only a comment\n");
  QList<TParam> p;
  ASSERT_TRUE(ParseSbxText(text, p));
  ASSERT_EQ(p.size(), 7);
  EXPECT_EQ(p[0].Jmeno, u"Pump1"_s);
  EXPECT_EQ(p[0].Smer, TSmer::sOut);
  EXPECT_EQ(p[0].Oblast, 2);
  EXPECT_EQ(p[0].Offset, 10);
  EXPECT_EQ(p[0].Typ, TTypProm::pWord);
  EXPECT_TRUE(p[0].toFile);
  EXPECT_TRUE(p[0].JeHodnota);
  EXPECT_EQ(p[0].HodnotaFile, 300);
  EXPECT_EQ(p[0].Poznamka, u" čerpadlo"_s);
  EXPECT_EQ(p[1].Typ, TTypProm::pNeznam);  // no ";"
  EXPECT_EQ(p[2].Typ, TTypProm::pBit);
  EXPECT_EQ(p[2].Smer, TSmer::sIn);
  EXPECT_EQ(p[2].Oblast, 3);
  EXPECT_EQ(p[2].Offset, 4);
  EXPECT_EQ(p[2].CisBitu, 5);
  EXPECT_EQ(p[3].Jmeno, u"Teplota vody"_s);
  EXPECT_EQ(p[3].Typ, TTypProm::pFloat);  // any case
  EXPECT_EQ(p[3].DestAddr, 1);            // not numbers: the defaults
  EXPECT_EQ(p[3].Oblast, 2);
  EXPECT_EQ(p[3].Offset, 0);
  EXPECT_EQ(p[3].HodnotaFile, 7);
  EXPECT_EQ(p[4].Jmeno, u"Něco"_s);
  EXPECT_EQ(p[4].Typ, TTypProm::pNeznam);
  EXPECT_EQ(p[5].CisBitu, 2);
  EXPECT_TRUE(p[5].toFile);
  EXPECT_FALSE(p[5].JeHodnota);
  EXPECT_EQ(p[6].Typ, TTypProm::pNeznam);
  EXPECT_EQ(DescribePlcnetParam(p[2]), u"Valve: Offset=4, Typ=BIT, Poradi=5"_s);
  EXPECT_EQ(TypPromName(TTypProm::pNeznam), u"Neznamy"_s);
}

TEST(PlcnetFile, ElevenAreasRefusedAndLongFilesCut) {
  QByteArray ten, eleven;
  for (int a = 1; a <= 11; ++a) {
    const QByteArray line =
        "V" + QByteArray::number(a) + ", O, 1, " + QByteArray::number(a) + ", 0, BYTE, 1;\n";
    if (a <= 10) ten += line;
    eleven += line;
  }
  QList<TParam> p;
  QString why;
  ASSERT_TRUE(ParseSbxText(Cp1250(ten), p, &why));
  EXPECT_EQ(PlcnetAreas(p).size(), 10);
  const QList<TParam> before = p;
  EXPECT_FALSE(ParseSbxText(Cp1250(eleven), p, &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_EQ(p.size(), before.size());  // left as it was

  QByteArray many;
  for (int i = 0; i < 300; ++i) many += "V, O, 1, 2, " + QByteArray::number(i) + ", BYTE, 1;\n";
  QString warning;
  ASSERT_TRUE(ParseSbxText(many, p, &why, &warning));
  EXPECT_EQ(p.size(), MaxPlcnetParams);
  EXPECT_FALSE(warning.isEmpty());

  // Saved by an editor that marks UTF-8: the mark is no part of the first name.
  ASSERT_TRUE(ParseSbxText("\xEF\xBB\xBFPump, O, 1, 2, 10, WORD, 1;\n", p, &why, &warning));
  ASSERT_EQ(p.size(), 1);
  EXPECT_EQ(p[0].Jmeno, u"Pump"_s);
  EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
}

TEST(PlcnetFrames, ReadOfAllVariables) {
  QList<TParam> p;
  ASSERT_TRUE(
      ParseSbxText("A, O, 1, 2, 10, WORD, 1;\nB, I, 1, 2, 12, BYTE, 1;\nC, I, 1, 2, 20, DINT, 1;\n", p));
  QList<TPlcnetArea> areas = PlcnetAreas(p);
  ASSERT_EQ(areas.size(), 1);
  EXPECT_EQ(areas[0].MinOffset, 10);
  EXPECT_EQ(areas[0].PocetByte, 14);
  const QByteArray f = PlcnetReadFrame(5, 127, areas);
  // 68 L L 68 dest src 6C 0B area offset(lo hi) count sum 16
  quint8 sum = 0;
  for (quint8 b : H("057f6c0b020a000e")) sum = quint8(sum + b);
  EXPECT_EQ(f.toHex(), (H("68080868057f6c0b020a000e") + char(sum) + H("16")).toHex());
  EXPECT_TRUE(IsPlcnetFrame(f));

  // A variable at offset 0 and one reaching past the last one are covered.
  ASSERT_TRUE(ParseSbxText("A, O, 1, 4, 0, FLOAT, 1;\nB, I, 1, 4, 2, BYTE, 1;\nC, I, 1, 7, 0, BIT, 3;\n", p));
  areas = PlcnetAreas(p);
  ASSERT_EQ(areas.size(), 2);
  EXPECT_EQ(areas[0].PocetByte, 4);
  EXPECT_EQ(areas[1].PocetByte, 1);
}

TEST(PlcnetFrames, WritesLittleEndianAndBitsReadModifyWrite) {
  TParam bit;
  bit.Typ = TTypProm::pBit;
  bit.CisBitu = 3;
  EXPECT_EQ(PlcnetValueBytes(bit, 1, 0x81), H("89"));
  bit.CisBitu = 0;
  EXPECT_EQ(PlcnetValueBytes(bit, 0, 0x81), H("80"));
  TParam v;
  const struct {
    TTypProm typ;
    const char *format;
    const char *value;
  } cases[] = {{TTypProm::pInt, "<h", "-2"},          {TTypProm::pWord, "<H", "65000"},
               {TTypProm::pDINT, "<i", "-123456789"}, {TTypProm::pByte, "<B", "200"},
               {TTypProm::pFloat, "<f", "1.5"},       {TTypProm::pFloat, "<f", "-300"}};
  for (const auto &c : cases) {
    v.Typ = c.typ;
    EXPECT_EQ(PlcnetValueBytes(v, QString::fromLatin1(c.value).toDouble(), 0).toHex(),
              Pack(c.format, QString::fromLatin1(c.value)).toHex())
        << c.value;
  }
  EXPECT_EQ(PlcnetValueBytes(v, 0, 0).size(), 4);
  const QByteArray w = PlcnetWriteFrame(5, 127, 2, 0x0110, H("feff"));
  quint8 sum = 0;
  for (quint8 b : H("057f630c02100102feff")) sum = quint8(sum + b);
  EXPECT_EQ(w.toHex(), (H("680a0a68057f630c02100102feff") + char(sum) + H("16")).toHex());
}

TEST(PlcnetFrames, ReadAnswerDealtToTheAreas) {
  QList<TParam> p;
  ASSERT_TRUE(
      ParseSbxText("W, O, 1, 2, 10, WORD, 1;\nB, I, 1, 2, 12, BIT, 1;\nD, I, 1, 2, 20, DINT, 1;\n"
                   "I, I, 1, 5, 0, INT, 1;\nF, I, 1, 5, 2, FLOAT, 1;\n",
                   p));
  const QList<TPlcnetArea> areas = PlcnetAreas(p);
  ASSERT_EQ(areas.size(), 2);
  ASSERT_EQ(PlcnetTotalBytes(areas), 14 + 6);
  QByteArray data = Pack("<H", u"4660"_s) + H("02") + QByteArray(7, '\0') + Pack("<i", u"-5"_s);
  data += Pack("<h", u"-300"_s) + Pack("<f", u"2.25"_s);
  const QByteArray answer = H("68171768"
                              "7f05"
                              "08") +
                            data + H("0016");
  DecodePlcnetRead(answer, areas, p);
  EXPECT_EQ(p[0].HodnotaCOP2, 4660);
  EXPECT_EQ(p[1].HodnotaCOP2, 1);
  EXPECT_EQ(p[2].HodnotaCOP2, -5);
  EXPECT_EQ(p[3].HodnotaCOP2, -300);
  EXPECT_EQ(p[4].HodnotaCOP2, 2.25);
  // A cut answer leaves what did not arrive.
  p[4].HodnotaCOP2 = 9;
  DecodePlcnetRead(answer.left(20), areas, p);
  EXPECT_EQ(p[4].HodnotaCOP2, 9);
}

// A number outside its field (area 0..255, a variable inside the 64 KiB
// area, bit 0..7) would address another variable: that variable is left out
// as an empty row, the rest of the file loads, and the warning names the
// line. An unused destination address out of range takes its default, a
// file value beyond 32 bits is no value. Texts that are no number keep
// their defaults; lines of no known type are never read nor written.
TEST(PlcnetFile, OutOfRangeNumbersLeaveTheVariableOutNamingTheLine) {
  enum Result { Kept, LeftOut, DefaultAddress, NoFileValue };
  const struct {
    const char *line;
    Result result;
  } cases[] = {
      {"X, O, 256, 2, 0, WORD, 1;", DefaultAddress},
      {"X, O, 99999999999, 2, 0, WORD, 1;", DefaultAddress},
      {"X, O, 1, -5, 0, WORD, 1;", LeftOut},
      {"X, O, 1, 256, 0, WORD, 1;", LeftOut},
      {"X, O, 1, 2, 70000, WORD, 1;", LeftOut},
      {"X, O, 1, 2, -1, BYTE, 1;", LeftOut},
      {"X, O, 1, 2, 65535, WORD, 1;", LeftOut},
      {"X, O, 1, 2, 65533, DINT, 1;", LeftOut},
      {"X, O, 1, 2, 0, BIT, 8;", LeftOut},
      {"X, O, 1, 2, 0, BIT, 300;", LeftOut},
      {"X, O, 1, 2, 0, BIT, -1;", LeftOut},
      {"X, O, 1, 2, 0, WORD, 1, FILE=4294967296;", NoFileValue},
      {"X, O, 255, 255, 65534, WORD, 1;", Kept},
      {"X, O, 0, 0, 65535, BYTE, 1;", Kept},
      {"X, O, 1, 2, 65532, DINT, 1;", Kept},
      {"X, O, 1, 2, 0, BIT, 7;", Kept},
      {"X, O, 1, 2, 0, DINT, 1, FILE=-2147483648;", Kept},
      {"X, O, 256, 300, 70000, WORD32, 1;", Kept},  // unknown type: an empty row
  };
  for (const auto &c : cases) {
    QList<TParam> p;
    QString why, warning;
    const QByteArray text = "A, I, 1, 2, 0, BYTE, 1;\n" + QByteArray(c.line) + "\nB, O, 1, 2, 1, BYTE, 1;\n";
    ASSERT_TRUE(ParseSbxText(text, p, &why, &warning)) << c.line;
    ASSERT_EQ(p.size(), 3) << c.line;
    EXPECT_EQ(p[0].Typ, TTypProm::pByte);
    EXPECT_EQ(p[2].Typ, TTypProm::pByte) << c.line;
    if (c.result == Kept) {
      EXPECT_TRUE(warning.isEmpty()) << c.line << " " << warning.toStdString();
      continue;
    }
    EXPECT_TRUE(warning.contains(u"Line 2"_s) && warning.contains(u"(X)"_s)) << warning.toStdString();
    EXPECT_EQ(p[1].Typ == TTypProm::pNeznam, c.result == LeftOut) << c.line;
    if (c.result == DefaultAddress) EXPECT_EQ(p[1].DestAddr, 1) << c.line;
    if (c.result == NoFileValue) EXPECT_TRUE(p[1].toFile && !p[1].JeHodnota && p[1].HodnotaFile == 0);
  }
}

// The bytes of an area are counted in int: a variable at the area's start
// and one at its end need the whole area, far beyond one request.
TEST(PlcnetFrames, AreaSpanningTheWholeRangeIsTooLargeToRead) {
  QList<TParam> p;
  ASSERT_TRUE(ParseSbxText("A, I, 1, 2, 0, BYTE, 1;\nB, I, 1, 2, 65532, DINT, 1;\n", p));
  const QList<TPlcnetArea> areas = PlcnetAreas(p);
  ASSERT_EQ(areas.size(), 1);
  EXPECT_EQ(areas[0].PocetByte, 65536);
  EXPECT_GT(PlcnetTotalBytes(areas), MaxPlcnetBytes);
}

// Values beyond a type's range (also far beyond any integer, and not a
// number) give the nearest value the type holds.
TEST(PlcnetFrames, ValuesOutsideTheTypeSaturate) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    TTypProm typ;
    double value;
    const char *hex;
  } cases[] = {
      {TTypProm::pByte, 1e300, "ff"},
      {TTypProm::pByte, -1e300, "80"},
      {TTypProm::pByte, 300, "ff"},
      {TTypProm::pByte, -1, "ff"},
      {TTypProm::pWord, 1e19, "ffff"},
      {TTypProm::pInt, -inf, "0080"},
      {TTypProm::pWord, 65535, "ffff"},
      {TTypProm::pInt, -32768, "0080"},
      {TTypProm::pDINT, 1e300, "ffffffff"},
      {TTypProm::pDINT, -1e300, "00000080"},
      {TTypProm::pDINT, nan, "00000000"},
      {TTypProm::pDINT, -2, "feffffff"},
      {TTypProm::pDINT, 4294967295.0, "ffffffff"},
  };
  for (const auto &c : cases) {
    TParam v;
    v.Typ = c.typ;
    EXPECT_EQ(PlcnetValueBytes(v, c.value, 0).toHex(), QByteArray(c.hex)) << c.value;
  }
}

}  // namespace
