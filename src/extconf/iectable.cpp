/*
 * Turns a port's table between three forms: the block exchanged with the station, the records and
 * equations in memory, and text for the screen or a file. Received parts go one after another
 * through DecodeIecPart, which collects them in BlockData and fills the table once the last one
 * has come; WriteIecBlock goes the other way. Equations are typed as addresses in brackets but
 * held as record positions, so CompileEquation and PrintEquation need the same table with its
 * records in the same order. Operator codes are positions in kOperators, shared by the compiler,
 * the printer and the stored nibbles.
 */
#include "extconf/iectable.h"

#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/textfile.h"
#include "core/translate.h"
#include "extconf/extconfig.h"

namespace extconf {

namespace {
using core::Tr;

// Big-endian field of N bytes at Pos; a field past the end reads as 0.
quint32 takeBE(const QByteArray &b, qsizetype &pos, int n) {
  // A field that is only partly there gives 0 too, not its leading bytes, and moving Pos to the
  // end makes the reads after it give 0 as well.
  if (pos + n > b.size()) {
    pos = b.size();
    return 0;
  }
  quint32 v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | quint8(b[pos + i]);
  pos += n;
  return v;
}

// Appends the low N bytes of V, highest first, and drops the rest: 0x012345 with N = 2 appends 23
// 45.
void putBE(QByteArray &b, quint32 v, int n) {
  for (int i = n - 1; i >= 0; --i) b.append(char(v >> (8 * i)));
}

struct TOperatorText {
  const char *typed;
  const char *printed;
};
// The position is the code stored in the block, so the order must not change. A code has to fit
// one nibble, which leaves room up to 15.
constexpr TOperatorText kOperators[10] = {{"=", " = "},   {"!", " ! "},   {"&", " & "}, {"&!", " &! "},
                                          {"|", " | "},   {"|!", " |! "}, {"^", " ^ "}, {"^!", " ^! "},
                                          {">>", " >> "}, {"<<", " << "}};
}  // namespace

// These are "!", ">>" and "<<". Another operator follows them where an operand would follow the
// rest; DecodeEquations and CompileEquation both rely on this to know what comes next.
bool IsUnaryOperator(int code) { return code == 1 || code == 8 || code == 9; }

// A part is a format byte, then total, offset and length of 2 bytes each, then the data from byte
// 7. Decoded records are appended to those the table already has, so a table that is read anew
// must be cleared before its first part.
void DecodeIecPart(TIecTable &table, const QByteArray &part, bool &complete, QString *error) {
  complete = false;
  // What a cut part lacks reads as 0, so the check below refuses the block
  // with a word instead of showing an empty table as the station's.
  qsizetype pos = 1;
  const auto field = [&part, &pos] {
    if (pos + 2 > part.size()) return quint16(0);
    pos += 2;
    return quint16(quint8(part[pos - 2]) << 8 | quint8(part[pos - 1]));
  };
  const quint16 total = field();
  const quint16 offset = field();
  const quint16 length = field();
  QByteArray bytes = part.mid(pos, length);
  bytes.resize(length, '\0');
  QByteArray &block = table.BlockData;
  // The first part sets up the stored header. Its length field, bytes 5 and 6, serves from then on
  // as the count of bytes received so far.
  if (block.isEmpty()) {
    block = QByteArray(1, char(0x02));
    putBE(block, total, 2);
    putBE(block, offset, 2);
    putBE(block, length, 2);
    complete = total == length;
  } else {
    qsizetype at = 1;
    const quint16 storedTotal = quint16(takeBE(block, at, 2));
    at = 5;
    const quint16 received = quint16(takeBE(block, at, 2));
    // With a total of 1500 and 1000 bytes stored, only a part with offset 1000 is taken; its 500
    // bytes make the sum 1500 and the block complete. A repeated part still has offset 0 and
    // leaves the table as it was.
    if (storedTotal != total || offset != received) return;
    const quint16 sum = quint16(received + length);
    block[5] = char(sum >> 8);
    block[6] = char(sum);
    complete = sum == total;
  }
  block += bytes;
  if (!complete) return;
  const QByteArray whole = block;
  const QByteArray payload = block.mid(7);
  // Emptying BlockData makes the next part count as a first one, so a failed block can be read
  // again from its start.
  const auto fail = [&](const char *why) {
    complete = false;
    block.clear();
    if (error) *error = Tr(why);
  };
  // The payload ends with its own CRC, and running the check over both gives 0 when they match.
  if (IecCrc32(payload, 1) != 0) return fail("CRC error");
  qsizetype p = 0;
  if (takeBE(payload, p, 4) != IecMagic) return fail("Wrong value for MAGIC");
  const int records = int(takeBE(payload, p, 2));
  const int equations = int(takeBE(payload, p, 2));
  const qsizetype crcAt = payload.size() - 4;
  // Each record takes 8 bytes after the 8 bytes of MAGIC and the two counts, so with 3 records the
  // equations start at byte 32. Records that no longer fit the table are still read, because P has
  // to reach the equations.
  for (int i = 0; i < records; ++i) {
    TIecRecord r;
    r.Type = quint8(takeBE(payload, p, 1));
    const quint8 flags = quint8(takeBE(payload, p, 1));
    r.IC = (flags & 0x80) ? 1 : 0;
    r.IA = (flags & 0x40) ? 1 : 0;
    r.IOA104 = qint32(takeBE(payload, p, 3));
    r.IOA101 = qint32(takeBE(payload, p, 3));
    if (table.PocZaznamu < MaxIecRecords) table.Zaznam[size_t(++table.PocZaznamu)] = r;
  }
  // The count in the header only tells whether there are equations; how many there are follows
  // from decoding. A count of 0 leaves the table's equations as they are.
  if (equations > 0 && p < crcAt) {
    table.Rovnice = DecodeEquations(payload.mid(p, crcAt - p));
    table.PocetRovnic = int(table.Rovnice.size());
  } else if (equations > 0) {
    table.Rovnice.clear();
    table.PocetRovnic = 0;
  }
  table.BlockRecords = records;
  // Here Error is set although the block ends up complete, so a text in Error alone does not mean
  // failure.
  if (records > MaxIecRecords && error)
    *error =
        Tr("The table holds %1 records, of which only the first %2 can be shown. It is stored only as it "
           "came: changed, it would lose the rest.")
            .arg(records)
            .arg(MaxIecRecords);
  block = whole;
  complete = true;
}

// An operand takes two nibbles and an operator one, with no separator between equations: the
// operand after "=" ends one. The bytes 00 20 10 02 read as operand 0, code 2 "&", operand 1, code
// 0 "=", operand 2. An equation cut off by the end of the bytes is not returned.
TDataRovnice DecodeEquations(const QByteArray &bytes) {
  QList<quint8> n;
  n.reserve(bytes.size() * 2);
  for (char c : bytes) n << quint8(quint8(c) >> 4) << quint8(c & 0x0F);
  TDataRovnice out;
  TRovnice1 current;
  qsizetype i = 0;
  bool expectOperand = true;
  while (true) {
    if (expectOperand) {
      if (i + 2 > n.size()) break;
      const quint8 v = quint8(n[i] << 4 | n[i + 1]);
      i += 2;
      // Tested before the new operand is appended, while the last element is still the operator in
      // front of it.
      const bool ends = !current.Data.isEmpty() && current.TypDat.back() == 0 && current.Data.back() == 0;
      current.Data.append(char(v));
      current.TypDat.append(char(1));
      if (ends) {
        out << current;
        current = TRovnice1{};
        // The shortest equation, operand, "=" and target, needs 5 nibbles, and EncodeEquations
        // pads with at most 3, so 4 or fewer cannot hold another one.
        if (n.size() - i <= 4) break;  // padding only
        expectOperand = true;
      } else {
        expectOperand = false;
      }
    } else {
      if (i >= n.size()) break;
      const quint8 code = n[i++];
      current.Data.append(char(code));
      current.TypDat.append(char(0));
      expectOperand = !IsUnaryOperator(code);
    }
  }
  return out;
}

// Encodes at most maxCount equations from position First and reports through Encoded how many it
// took, which may be fewer near the end of the list.
QByteArray EncodeEquations(const TDataRovnice &equations, int first, int maxCount, int *encoded) {
  QList<quint8> n;
  int count = 0;
  for (qsizetype e = qMax(first, 0); e < equations.size() && count < maxCount; ++e, ++count) {
    const TRovnice1 &q = equations[e];
    for (qsizetype i = 0; i < q.Data.size(); ++i) {
      const quint8 v = quint8(q.Data[i]);
      if (i < q.TypDat.size() && q.TypDat[i] == 1)
        n << quint8(v >> 4) << quint8(v & 0x0F);
      else
        n << quint8(v & 0x0F);
    }
  }
  // Zeros fill up first the last byte, then an even number of bytes. A single equation of 5
  // nibbles becomes 6 nibbles, or 3 bytes, and then 4 bytes.
  if (n.size() % 2) n << 0;
  QByteArray out;
  for (qsizetype i = 0; i < n.size(); i += 2) out.append(char(n[i] << 4 | n[i + 1]));
  if (out.size() % 2) out.append('\0');
  if (encoded) *encoded = count;
  return out;
}

// Total and length are equal and the offset is 0, so DecodeIecPart takes the result as complete in
// one part.
QByteArray WriteIecBlock(const QList<TIecRecord> &records, const TDataRovnice &equations) {
  int count = 0;
  const QByteArray eq = EncodeEquations(equations, 0, int(equations.size()), &count);
  QByteArray payload;
  putBE(payload, IecMagic, 4);
  putBE(payload, quint32(records.size()), 2);
  putBE(payload, quint32(count), 2);
  for (const TIecRecord &r : records) {
    payload.append(char(r.Type));
    payload.append(char((r.IC ? 0x80 : 0) | (r.IA ? 0x40 : 0)));
    putBE(payload, quint32(r.IOA104) & 0xFFFFFF, 3);
    putBE(payload, quint32(r.IOA101) & 0xFFFFFF, 3);
  }
  payload += eq;
  // The header's lengths are 16 bits: a longer table would be stored with
  // a wrapped length and never read back.
  if (payload.size() + 4 > 0xFFFF) return {};
  // The CRC goes in last because it covers everything before it, and before the header because the
  // lengths there include its 4 bytes.
  putBE(payload, IecCrc32(payload, 0), 4);
  QByteArray block(1, '\x02');
  putBE(block, quint32(payload.size()), 2);
  putBE(block, 0, 2);
  putBE(block, quint32(payload.size()), 2);
  return block + payload;
}

QString EquationErrorText(int error) {
  switch (error) {
    case eqSourceOpen:
    case eqTargetOpen:
      return Tr("Character missing \"[\"");
    case eqSourceClose:
    case eqTargetClose:
      return Tr("Character missing \"]\"");
    case eqSourceMissing:
      return Tr("Operand missing or not found in IOA 101 list");
    case eqSourceIndex:
      return Tr("Operand index for (IOA101) exceeds 255");
    case eqOperator:
      return Tr("Operator missing or unknown");
    case eqTargetMissing:
      return Tr("Operand missing or not found in IOA 104 list");
    case eqTargetIndex:
      return Tr("Operand index for (IOA104) exceeds 255");
    case eqNoTarget:
      return Tr("Equation must end with \"=\" and its target");
    default:
      return {};
  }
}

// The longest match wins, since "&" is also the start of "&!": for "&![" the code is 3 and the
// length 2. Without a match the result is -1 and the length 0.
int FindEquationOperator(const QString &text, int *length) {
  int best = -1, bestLength = 0;
  for (int code = 0; code < 10; ++code) {
    const QString op = QString::fromLatin1(kOperators[code].typed);
    if (text.startsWith(op) && op.size() > bestLength) {
      best = code;
      bestLength = int(op.size());
    }
  }
  if (length) *length = bestLength;
  return best;
}

// The result counts from 1, and 0 means not found. Of several records with the same address the
// first is taken.
int FindIoa101(const TIecTable &table, qint32 value) {
  for (int i = 1; i <= table.PocZaznamu && i <= MaxIecRecords; ++i)
    if (table.Zaznam[size_t(i)].IOA101 == value) return i;
  return 0;
}

int FindIoa104(const TIecTable &table, qint32 value) {
  for (int i = 1; i <= table.PocZaznamu && i <= MaxIecRecords; ++i)
    if (table.Zaznam[size_t(i)].IOA104 == value) return i;
  return 0;
}

qint32 HexAddress(const QString &text) {
  QString six = text.left(6);
  six = QString(6 - six.size(), u'0') + six;
  qint32 v = 0;
  for (QChar c : six) {
    const char16_t u = c.unicode();
    const int d = u >= u'0' && u <= u'9'   ? u - u'0'
                  : u >= u'a' && u <= u'f' ? u - u'a' + 10
                  : u >= u'A' && u <= u'F' ? u - u'A' + 10
                                           : 0;
    v = v << 4 | d;
  }
  return v;
}

// State 0 expects the "[" of a source, 1 its address and "]", 2 an operator, and 3 the whole
// target. Sources are looked up among the IOA 101 addresses, the target among the IOA 104 ones. On
// an error the result still holds the elements compiled up to there, so Error has to be looked at
// first.
TRovnice1 CompileEquation(const TIecTable &table, const QString &source, int &error) {
  QString text = source;
  text.remove(u' ');
  TRovnice1 q;
  error = eqOk;
  const auto add = [&q](int value, int kind) {
    q.Data.append(char(value));
    q.TypDat.append(char(kind));
  };
  int state = 0;
  bool done = text.isEmpty();
  while (!text.isEmpty() && error == eqOk && !done) {
    switch (state) {
      case 0:
        if (!text.startsWith(u'[')) {
          error = eqSourceOpen;
          break;
        }
        text.remove(0, 1);
        state = 1;
        break;
      case 1: {
        const qsizetype close = text.indexOf(u']');
        if (close < 0) {
          error = eqSourceClose;
          break;
        }
        const int index = FindIoa101(table, HexAddress(text.left(close)));
        if (index == 0) {
          error = eqSourceMissing;
        } else if (index > 255) {
          error = eqSourceIndex;
        } else {
          // Operands count from 0 and table positions from 1, so the first record is stored as 0;
          // PrintEquation adds the 1 back.
          add(index - 1, 1);
          text.remove(0, close + 1);
          state = 2;
        }
        break;
      }
      case 2: {
        int length = 0;
        const int code = FindEquationOperator(text, &length);
        if (code < 0) {
          error = eqOperator;
          break;
        }
        text.remove(0, length);
        add(code, 0);
        // "=" leads to the target, a unary operator to another operator, and the others to the
        // next source.
        state = code == 0 ? 3 : IsUnaryOperator(code) ? 2 : 0;
        break;
      }
      case 3: {
        if (!text.startsWith(u'[')) {
          error = eqTargetOpen;
          break;
        }
        text.remove(0, 1);
        const qsizetype close = text.indexOf(u']');
        if (close < 0) {
          error = eqTargetClose;
          break;
        }
        const int index = FindIoa104(table, HexAddress(text.left(close)));
        if (index == 0) {
          error = eqTargetMissing;
        } else if (index > 255) {
          error = eqTargetIndex;
        } else {
          add(index - 1, 1);
          done = true;
        }
        break;
      }
    }
  }
  // Every stored equation must end with "=" and its target.
  if (error == eqOk && !done) error = eqNoTarget;
  return q;
}

QString PrintEquation(const TIecTable &table, const TRovnice1 &q) {
  QString out;
  for (qsizetype i = 0; i < q.Data.size(); ++i) {
    const int v = quint8(q.Data[i]);
    if (i < q.TypDat.size() && q.TypDat[i] == 1) {
      // This test also keeps the access below within the records that are filled. An equation can
      // refer to a record past the first 220 of a longer block.
      if (v + 1 > table.PocZaznamu) {
        out += QStringLiteral("[?]");  // refers to no record of the table
        continue;
      }
      const TIecRecord &r = table.Zaznam[size_t(v + 1)];
      // The last element is the target and shows its 104 address; the operands before it are
      // sources and show their 101 address.
      out += u'[' + IecAddressText(i == q.Data.size() - 1 ? r.IOA104 : r.IOA101) + u']';
    } else if (v < 10) {
      out += QString::fromLatin1(kOperators[v].printed);
    }
  }
  return out;
}

// A line reads as number, name and hint, parted by blanks; one that lacks any of the three is
// skipped. A first word that is no number gives Id 0, but the entry stays.
QList<TIecTypeInfo> ParseIecTypes(const QByteArray &fileBytes) {
  QList<TIecTypeInfo> out;
  const auto trimSpaces = [](QString s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == u' ') ++a;
    while (b > a && s[b - 1] == u' ') --b;
    return s.mid(a, b - a);
  };
  for (QByteArray raw : fileBytes.split('\n')) {
    if (out.size() >= MaxIecTypes) break;
    if (raw.endsWith('\r')) raw.chop(1);
    QString line = trimSpaces(core::FromCp1250(raw));
    qsizetype blank = line.indexOf(u' ');
    if (blank < 0) continue;
    TIecTypeInfo t;
    bool idOk = false;
    const int id = line.left(blank).toInt(&idOk);
    // Cut to 8 bits, such a number would pass for another type: 300 would become 44.
    if (idOk && (id < 0 || id > 0xFF)) {
      core::CoreLog(QStringLiteral("IEC type out of range: ") + line);
      continue;
    }
    t.Id = idOk ? quint8(id) : 0;
    line = trimSpaces(line.mid(blank + 1));
    blank = line.indexOf(u' ');
    if (blank < 0) continue;
    t.Name = line.left(blank);
    t.Hint = trimSpaces(line.mid(blank + 1));
    out << t;
  }
  return out;
}

// Positions count from 0 here, so -1 means not found, unlike the 0 of FindIoa101.
int FindIecType(const QList<TIecTypeInfo> &types, quint8 type) {
  for (qsizetype i = 0; i < types.size(); ++i)
    if (types[i].Id == type) return int(i);
  return -1;
}

QString IecTypeCellText(const QList<TIecTypeInfo> &types, quint8 type) {
  const int i = FindIecType(types, type);
  return (i >= 0 ? types[i].Name : QString()) + QStringLiteral(" (%1)").arg(type);
}

// Undoes IecTypeCellText: in "X (9)" the blank is at 1, the text from 3 on is "9)", and without
// its last character 9 is left. It needs a name without blanks, which ParseIecTypes ensures by
// ending the name at the first one.
quint8 IecTypeFromCellText(const QString &text) {
  const qsizetype blank = text.indexOf(u' ');
  if (blank < 0) return 0;
  QString rest = text.mid(blank + 2);
  rest.chop(1);
  return quint8(rest.toInt());
}

QString IecFlagsText(bool ic, bool ia) {
  return u'[' + QString(ic ? QStringLiteral("IC") : QString()) +
         QString(ic && ia ? QStringLiteral(", ") : QString()) +
         QString(ia ? QStringLiteral("IA") : QString()) + u']';
}

// Always at least six digits in capitals, so 0x1A2B gives "001A2B", which HexAddress reads back to
// the same number.
QString IecAddressText(qint32 address) {
  return QStringLiteral("%1").arg(quint32(address) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// A record line holds type, 104 address, 101 address, IC and IA, for example
// "9,000102,000001,1,0". The equations come from the rows passed in, not from table.Rovnice, and
// follow the records because ReadIecTableText stops looking for records at the first "[".
QByteArray WriteIecTableText(const TIecTable &table, const QStringList &equationRows) {
  QString text;
  for (int i = 1; i <= table.PocZaznamu && i <= MaxIecRecords; ++i) {
    const TIecRecord &r = table.Zaznam[size_t(i)];
    text += QStringLiteral("%1,%2,%3,%4,%5\r\n")
                .arg(r.Type)
                .arg(IecAddressText(r.IOA104), IecAddressText(r.IOA101))
                .arg(r.IC ? 1 : 0)
                .arg(r.IA ? 1 : 0);
  }
  for (const QString &row : equationRows) text += row + QStringLiteral("\r\n");
  return core::ToCp1250(text);
}

bool ReadIecTableText(const QByteArray &fileBytes, TIecTable &table, QStringList &equationRows,
                      QString *error) {
  QList<QByteArray> lines = core::Cp1250OfTextFile(fileBytes).split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // Everything is read into a copy, so returning at a faulty line leaves the caller's table
  // untouched. The equations and BlockData carried over in the copy stay the old ones; the new
  // equations are returned only as rows of text.
  TIecTable read = table;
  read.PocZaznamu = 0;
  int record = 0;
  qsizetype i = 0;
  QString firstEquation;
  bool equations = false;
  const auto cut = [](QString s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a].unicode() < 0x21) ++a;
    while (b > a && s[b - 1].unicode() < 0x21) --b;
    s = s.mid(a, b - a);
    const qsizetype hash = s.indexOf(u'#');
    if (hash >= 0) s.truncate(hash);
    return s.trimmed();
  };
  for (; i < lines.size(); ++i) {
    const QString line = cut(core::FromCp1250(lines[i]));
    if (line.isEmpty()) continue;  // blank, or a comment only
    // The first equation has passed through cut and lost its comment; the rows after it are taken
    // as they stand, blank ones included, without their line end.
    if (line.startsWith(u'[')) {
      equations = true;
      firstEquation = line;
      ++i;
      break;
    }
    QStringList fields;
    QString rest = line;
    for (int f = 0; f < 4; ++f) {
      const qsizetype comma = rest.indexOf(u',');
      if (comma < 0) {
        if (error) *error = Tr("Line ") + QString::number(i + 1) + Tr(" - missing delimiter.");
        return false;
      }
      fields << rest.left(comma).trimmed();
      rest = rest.mid(comma + 1);
    }
    fields << rest.trimmed();
    if (record < MaxIecRecords) ++record;
    TIecRecord &r = read.Zaznam[size_t(record)];
    r.Type = quint8(fields[0].toInt());  // its low 8 bits, as files of earlier versions have it
    r.IOA104 = HexAddress(fields[1]) & 0xFFFFFF;
    r.IOA101 = HexAddress(fields[2]) & 0xFFFFFF;
    r.IC = fields[3].toInt() != 0 ? 1 : 0;
    r.IA = fields[4].toInt() != 0 ? 1 : 0;
    read.PocZaznamu = record;
  }
  table = read;
  // There is at least one row in the result, an empty one when the file has no equations.
  equationRows = QStringList{firstEquation};
  if (equations)
    for (; i < lines.size(); ++i) {
      QByteArray raw = lines[i];
      if (raw.endsWith('\r')) raw.chop(1);
      equationRows << core::FromCp1250(raw);
    }
  return true;
}

}  // namespace extconf
