// The IEC 101/104 table block: the golden blocks, assembling parts, the
// CRC and MAGIC checks, the equation nibble stream, the compiler with its
// errors, the printer, the type list and the table's text file.
#include "extconf/iectable.h"

#include <gtest/gtest.h>

#include <QSet>

#include "extconf/extconfig.h"
#include "support/testutil.h"

using namespace extconf;

namespace {

using testsupport::H;

// Record slots count from 1, so slot 0 stays unused, while equations refer to records from 0. The
// third field is the address an equation reads from and the second the one it writes to: 1001 and
// 1002 can be sources, 1100 a target.
TIecTable sampleTable() {
  TIecTable t;
  t.PocZaznamu = 3;
  t.Zaznam[1] = {1, 0x000064, 0x001001, 0, 0};
  t.Zaznam[2] = {1, 0x000065, 0x001002, 1, 0};
  t.Zaznam[3] = {1, 0x001100, 0x000003, 0, 1};
  return t;
}

// Data and kinds run in parallel, one byte per element. Kind 01 marks a zero-based record index,
// kind 00 an operator code. "0002010002" with "0100010001" thus reads record 0, operator 2 (&),
// record 1, operator 0 (=), record 2.
TRovnice1 Eq(const char *data, const char *kinds) { return {H(data), H(kinds)}; }

// Copies just the used slots, 1 to PocZaznamu, so comparisons don't depend on what the slots
// behind them hold.
QList<TIecRecord> records(const TIecTable &t) {
  QList<TIecRecord> r;
  for (int i = 1; i <= t.PocZaznamu; ++i) r << t.Zaznam[size_t(i)];
  return r;
}

// Header: 02, payload length 0028, offset 0000, part length 0028. Payload: magic 20080729, 3
// records, 1 equation, then 8 bytes per record (type, flags, two 3-byte addresses), the equation
// stream and the CRC. The fourth record field becomes flag 80, the fifth 40. 8 + 24 + 4 + 4 bytes
// make 40, which is 0x28.
const char kGolden[] =
    "020028000000282008072900030001"
    "0100000064001001"
    "0180000065001002"
    "0140001100000003"
    "00201002"
    "64072432";

TEST(IecBlock, GoldenBlocksWrittenAndDecoded) {
  EXPECT_EQ(WriteIecBlock({}, {}), H("02000C0000000C20080729000000006F8C3EAA"));
  const TIecTable t = sampleTable();
  const TDataRovnice eqs{Eq("0002010002", "0100010001")};
  EXPECT_EQ(EncodeEquations(eqs, 0, 1), H("00201002"));
  const QByteArray block = WriteIecBlock(records(t), eqs);
  EXPECT_EQ(block, H(kGolden));

  TIecTable back;
  bool complete = false;
  QString error;
  DecodeIecPart(back, block, complete, &error);
  ASSERT_TRUE(complete) << error.toStdString();
  EXPECT_EQ(records(back), records(t));
  EXPECT_EQ(back.Rovnice, eqs);
  EXPECT_EQ(back.PocetRovnic, 1);
  EXPECT_EQ(back.BlockData, block);
}

// The header's lengths are 16 bits: a payload past 65535 bytes is refused,
// not written with a wrapped length. One equation of k unary operators.
TEST(IecBlock, PayloadPastSixteenBitsRefused) {
  // Builds operand, the unary operators, "=" and target. Operands take two nibbles and operators
  // one, so the stream has unary + 5 nibbles.
  const auto longEquation = [](int unary) {
    TRovnice1 q{QByteArray(1, '\0'), QByteArray(1, '\1')};
    q.Data += QByteArray(unary, '\1') + QByteArray(1, '\0') + QByteArray(1, '\0');
    q.TypDat += QByteArray(unary + 1, '\0') + QByteArray(1, '\1');
    return q;
  };
  // 131036 + 5 nibbles fill 65521 bytes, padded to an even 65522; magic, counts and CRC add 12,
  // giving 65534. Four more operators push the padded payload to 65536, one step past the 16-bit
  // limit.
  const QByteArray fits = WriteIecBlock({}, {longEquation(131036)});  // payload 65534
  ASSERT_EQ(fits.size(), 7 + 65534);
  EXPECT_EQ(fits.mid(1, 6), H("fffe0000fffe"));
  EXPECT_TRUE(WriteIecBlock({}, {longEquation(131040)}).isEmpty());  // payload 65536
}

// Equations follow each other with no separator and can start in the middle of a 16-bit word; only
// the end of the whole stream is padded with zeros to an even number of bytes.
TEST(IecBlock, NibbleStream) {
  const TDataRovnice eqs{Eq("00010002", "01000001"), Eq("0002010002", "0100010001")};
  EXPECT_EQ(EncodeEquations(eqs, 0, 1), H("00100200"));
  const QByteArray both = EncodeEquations(eqs, 0, 2);
  // Splits as 00 1 0 02, then 00 2 01 0 02, then padding 00. When decoded, the padding looks like
  // the first operand of a third equation, which is dropped because the stream ends there.
  EXPECT_EQ(both, H("0010020020100200"));
  EXPECT_EQ(DecodeEquations(both), eqs);
  int n = 0;
  // Asks for five equations from index 1 when one is left: the count is cut to what exists and
  // reported through n.
  EncodeEquations(eqs, 1, 5, &n);
  EXPECT_EQ(n, 1);
  // Codes 10..15 are kept; a stream cut inside an equation stores nothing of it.
  EXPECT_EQ(DecodeEquations(H("00a0")).size(), 0);
  EXPECT_EQ(DecodeEquations(H("")).size(), 0);
  // Code 10 is followed by an operand, as with a binary operator: 00 a 01 0 00.
  EXPECT_EQ(DecodeEquations(H("00a01000")).value(0), Eq("000a010000", "0100010001"));
}

TEST(IecBlock, PartsAndChecks) {
  // Both counts are zero, so the bytes between them and the CRC are filler that just makes the
  // block long enough to need two parts.
  QByteArray payload(1496, '\0');
  for (int i = 0; i < payload.size(); ++i) payload[i] = char(i);
  payload.replace(0, 8, H("2008072900000000"));
  // The CRC covers the payload without the 7-byte header and is appended high byte first.
  const quint32 crc = IecCrc32(payload, 0);
  for (int s = 24; s >= 0; s -= 8) payload.append(char(crc >> s));
  ASSERT_EQ(payload.size(), 1500);
  TIecTable t;
  // Starts as true to show that the call itself clears it while parts are outstanding.
  bool complete = true;
  DecodeIecPart(t, H("0205dc00000400") + payload.left(1024), complete);
  EXPECT_FALSE(complete);
  // The next part must start exactly where the collected bytes end, here at 1024. This one
  // overlaps them and leaves BlockData unchanged, so the proper part can still follow.
  DecodeIecPart(t, H("0205dc03e801dc") + payload.mid(1000, 476), complete);  // offset 1000: ignored
  EXPECT_FALSE(complete);
  EXPECT_EQ(t.BlockData.size(), 7 + 1024);
  DecodeIecPart(t, H("0205dc040001dc") + payload.mid(1024), complete);
  EXPECT_TRUE(complete);
  EXPECT_EQ(t.BlockData.mid(7), payload);

  struct Bad {
    const char *name;
    QByteArray block;
    const char *message;
  } bad[] = {
      {"wrong last byte", H("02000C0000000C20080729000000006F8C3EAB"), "CRC error"},
      {"magic", QByteArray(), "Wrong value for MAGIC"},
  };
  // The magic differs in its first byte, but the CRC is computed over the changed bytes. Otherwise
  // the CRC check would fail first and the magic check would not be reached.
  QByteArray p = H("2108072900000000");
  const quint32 c2 = IecCrc32(p, 0);
  for (int s = 24; s >= 0; s -= 8) p.append(char(c2 >> s));
  bad[1].block = H("02000C0000000C") + p;
  for (const Bad &b : bad) {
    TIecTable x;
    QString error;
    DecodeIecPart(x, b.block, complete, &error);
    EXPECT_FALSE(complete) << b.name;
    EXPECT_EQ(error, QString::fromLatin1(b.message)) << b.name;
    EXPECT_EQ(x.PocZaznamu, 0) << b.name;
  }
  // A part cut short (a damaged stored block, an entry shorter than its
  // part) is refused with a word, never read past nor taken for an empty table.
  const QByteArray golden = H(kGolden);
  // The cuts fall before and inside the header, inside the payload and inside the CRC. Some
  // declare more bytes than they carry, such as ff with one byte present.
  for (const QByteArray &cut : {QByteArray(), H("02"), H("0200ff000000ff00"), H("02000c0000000c2008"),
                                golden.left(golden.size() - 2), golden.left(9)}) {
    TIecTable x;
    QString error;
    DecodeIecPart(x, cut, complete, &error);
    EXPECT_FALSE(complete) << cut.toHex().constData();
    EXPECT_EQ(error, QStringLiteral("CRC error")) << cut.toHex().constData();
    EXPECT_EQ(x.PocZaznamu, 0) << cut.toHex().constData();
  }
  // Equation count 0 with equation bytes present: none read.
  TIecTable e;
  // A marker entry: if the decoder read or cleared equations despite the zero count, it would be
  // replaced or gone.
  e.Rovnice = {Eq("00", "01")};
  QByteArray q = H("200807290000000000201002");
  const quint32 c3 = IecCrc32(q, 0);
  for (int s = 24; s >= 0; s -= 8) q.append(char(c3 >> s));
  DecodeIecPart(e, H("02001000000010") + q, complete);
  ASSERT_TRUE(complete);
  EXPECT_EQ(e.Rovnice.size(), 1);  // untouched
}

// On an error the result keeps the elements compiled up to that point, so "[1001] = 1100" still
// yields source and "=". Text after a complete equation is ignored, and an empty line is a valid
// empty equation.
TEST(EquationCompiler, LinesAndErrors) {
  const TIecTable t = sampleTable();
  struct Case {
    const char *text;
    int error;
    const char *data;
    const char *kinds;
  } cases[] = {
      {"[1001] & [1002] = [1100]", 0, "0002010002", "0100010001"},
      {"[1001]&[1002]=[1100]", 0, "0002010002", "0100010001"},
      {"[1001] &! [1002] = [1100]", 0, "0003010002", "0100010001"},
      {"[1001] ! = [1100]", 0, "00010002", "01000001"},
      {"[1001] >> << = [1100] extra", 0, "0008090002", "0100000001"},
      {"[0003] = [0065]", 0, "020001", "010001"},
      {"1001 = [1100]", 1, "", ""},
      {"[1001 & [1002] = [1100]", 3, "", ""},
      {"[1001] + [1002] = [1100]", 5, "00", "01"},
      {"[1001] = 1100", 6, "0000", "0100"},
      {"[1001] = [1100", 9, "0000", "0100"},
      {"[0064] = [0065]", 3, "", ""},
      {"[1001] = [9999]", 7, "0000", "0100"},
      {"[1001", 2, "", ""},
      {"[1001] & [1002]", 10, "000201", "010001"},
      {"", 0, "", ""},
  };
  for (const Case &c : cases) {
    int error = -1;
    // In "[1001 & [1002]" the missing bracket isn't noticed as such: the address text runs to the
    // next "]", its first six characters read as 100100, and no record has that source address,
    // hence error 3 and not 2.
    const TRovnice1 q = CompileEquation(t, QString::fromLatin1(c.text), error);
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(q.Data, H(c.data)) << c.text;
    EXPECT_EQ(q.TypDat, H(c.kinds)) << c.text;
    if (error) {
      EXPECT_FALSE(EquationErrorText(error).isEmpty()) << c.text;
    }
  }
  int error = 0;
  // Printing is normalised rather than verbatim: addresses come back with six digits, so 1001
  // becomes 001001.
  EXPECT_EQ(PrintEquation(t, CompileEquation(t, u"[1001] & [1002] = [1100]"_qs, error)),
            u"[001001] & [001002] = [001100]"_qs);
  // Index fa (250) lies past the three records and prints as "?".
  EXPECT_EQ(PrintEquation(t, Eq("fa0002", "010001")), u"[?] = [001100]"_qs);
  // An address that two records share refers to the first.
  TIecTable twice = t;
  twice.Zaznam[3].IOA101 = 0x001001;
  EXPECT_EQ(FindIoa101(twice, 0x001001), 1);
  // The operator is matched at the start of the text, and the longer one must win: "&" alone is 2,
  // "&!" is 3.
  EXPECT_EQ(FindEquationOperator(u"&!x"_qs), 3);
  EXPECT_EQ(FindEquationOperator(u">>"_qs), 8);
  EXPECT_EQ(FindEquationOperator(u"+"_qs), -1);
  EXPECT_EQ(HexAddress(u"1001&[1002"_qs), 0x100100);
  EXPECT_EQ(HexAddress(u"a1"_qs), 0xA1);
}

TEST(IecTypes, ListAndCells) {
  // An entry needs a number, a name and a hint, so "3 onlyword" and "noblank" are dropped. "#"
  // does not start a remark here: it is read as a number with value 0, giving type 0 named x.
  const QList<TIecTypeInfo> types =
      ParseIecTypes("1 M_SP_NA Single point information\r\n3 onlyword\r\n# x y\r\nnoblank\r\n257 Wide z\r\n");
  ASSERT_EQ(types.size(), 2);
  EXPECT_EQ(types[0].Id, 1);
  EXPECT_EQ(types[0].Name, u"M_SP_NA"_qs);
  EXPECT_EQ(types[0].Hint, u"Single point information"_qs);
  EXPECT_EQ(types[1].Id, 0);
  EXPECT_EQ(types[1].Name, u"x"_qs);
  EXPECT_EQ(IecTypeCellText(types, 1), u"M_SP_NA (1)"_qs);
  // A type absent from the list still shows its number, so the cell can be read back without loss.
  EXPECT_EQ(IecTypeCellText(types, 9), u" (9)"_qs);
  EXPECT_EQ(IecTypeFromCellText(u"M_SP_NA (1)"_qs), 1);
  EXPECT_EQ(IecTypeFromCellText(u" (9)"_qs), 9);
  EXPECT_EQ(IecFlagsText(false, false), u"[]"_qs);
  EXPECT_EQ(IecFlagsText(true, true), u"[IC, IA]"_qs);
  QByteArray many;
  // Types 0 to 255 once, then 0 to 43 again; no more than 256 entries may come back.
  for (int i = 0; i < 300; ++i) many += QByteArray::number(i % 256) + " T" + QByteArray::number(i) + " h\n";
  EXPECT_EQ(ParseIecTypes(many).size(), 256);
}

// The type list a fresh install ships: every line an entry, each type once,
// and each cell text read back as its type.
TEST(IecTypes, ShippedListReadsWhole) {
  const QByteArray file = testsupport::ReadAll(qxtest::SourcePath("/data/config/IEC10XDB.PAR"));
  const QList<TIecTypeInfo> types = ParseIecTypes(file);
  // Compares with the number of line ends, so the shipped file must end its last line with one.
  EXPECT_EQ(types.size(), file.count('\n'));
  QSet<int> ids;
  for (const TIecTypeInfo &t : types) {
    EXPECT_TRUE(t.Id > 0 && !ids.contains(t.Id)) << t.Name.toStdString();
    ids.insert(t.Id);
    EXPECT_FALSE(t.Hint.isEmpty()) << t.Name.toStdString();
    EXPECT_EQ(IecTypeFromCellText(IecTypeCellText(types, t.Id)), t.Id);
  }
  EXPECT_EQ(IecTypeCellText(types, 1), u"M_SP_NA_1 (1)"_qs);
}

TEST(IecTextFile, ExportImportAndErrors) {
  TIecTable t = sampleTable();
  // The empty second row checks that a blank equation keeps its place through export and import.
  const QStringList rows{u"[1001] & [1002] = [1100]"_qs, QString()};
  const QByteArray file = WriteIecTableText(t, rows);
  EXPECT_TRUE(file.startsWith("1,000064,001001,0,0\r\n1,000065,001002,1,0\r\n"));
  TIecTable back;
  QStringList eqs;
  QString error;
  ASSERT_TRUE(ReadIecTableText(file, back, eqs, &error));
  EXPECT_EQ(records(back), records(t));
  EXPECT_EQ(eqs, rows);

  ASSERT_TRUE(ReadIecTableText("# header\r\n\r\n5,00A1,1B,1,0 # comment\r\n   [1] = [2]\r\n  raw line \r\n",
                               back, eqs, &error));
  // The table still held three records from the previous read, so a count of 1 shows that reading
  // replaces its contents.
  EXPECT_EQ(back.PocZaznamu, 1);
  EXPECT_EQ(back.Zaznam[1], (TIecRecord{5, 0xA1, 0x1B, 1, 0}));
  // An equation in brackets loses its leading blanks, while other text is kept as it stands,
  // blanks included.
  EXPECT_EQ(eqs, (QStringList{u"[1] = [2]"_qs, u"  raw line "_qs}));

  TIecTable kept = t;
  // The first line is valid, yet the table must stay as it was: nothing is stored unless the whole
  // text reads. Lines in the message count from 1.
  EXPECT_FALSE(ReadIecTableText("1,1,1,0,0\r\n5,00A1,1B\r\n", kept, eqs, &error));
  EXPECT_EQ(error, u"Line 2 - missing delimiter."_qs);
  EXPECT_EQ(records(kept), records(t));

  // A type keeps its low 8 bits; one that is no number is 0.
  ASSERT_TRUE(ReadIecTableText("300,1,2,0,0\r\n-1,1,2,0,0\r\nx,1,2,0,0\r\n", back, eqs, &error));
  // 300 - 256 = 44, and -1 has 255 in its low 8 bits.
  EXPECT_EQ(back.Zaznam[1].Type, 44);
  EXPECT_EQ(back.Zaznam[2].Type, 255);
  EXPECT_EQ(back.Zaznam[3].Type, 0);

  // Addresses are six hex digits: padded on the left, a longer text read by
  // its first six, a character that is no hex digit counting as 0.
  ASSERT_TRUE(ReadIecTableText("1,12G4,1234567,0,0\r\n", back, eqs, &error));
  EXPECT_EQ(back.Zaznam[1], (TIecRecord{1, 0x1204, 0x123456, 0, 0}));

  // A file saved with a byte order mark by another editor: the mark is no
  // part of the first record's type.
  ASSERT_TRUE(
      ReadIecTableText("\xEF\xBB\xBF"
                       "5,00A1,1B,1,0\r\n",
                       back, eqs, &error));
  EXPECT_EQ(back.Zaznam[1], (TIecRecord{5, 0xA1, 0x1B, 1, 0}));
  // UTF-16 little-endian text with its mark. The length 20 is given because the zero bytes would
  // otherwise end the string early, and the literal is split so that a digit after \0 or \xFE
  // isn't taken into the escape.
  ASSERT_TRUE(ReadIecTableText(QByteArray("\xFF\xFE"
                                          "5\0,\0"
                                          "1\0,\0"
                                          "2\0,\0"
                                          "0\0,\0"
                                          "1\0",
                                          20),
                               back, eqs, &error));
  EXPECT_EQ(back.Zaznam[1], (TIecRecord{5, 1, 2, 0, 1}));

  QByteArray many;
  for (int i = 1; i <= 230; ++i) many += QByteArray::number(i) + ",1,2,0,0\n";
  ASSERT_TRUE(ReadIecTableText(many, back, eqs, &error));
  // The table holds 220 records. Further lines are no error: the count stays and the last slot
  // ends up with the final line's record, type 230.
  EXPECT_EQ(back.PocZaznamu, 220);
  EXPECT_EQ(back.Zaznam[220].Type, 230);
}

}  // namespace
