/*
 * Turns the text of a variable file into TParam rows, groups their addresses into memory areas,
 * builds read and write frames, and puts the bytes of an answer back into the rows. ParseSbxText
 * fills the list and PlcnetAreas derives the areas from it. The same area list must go to
 * PlcnetReadFrame and DecodePlcnetRead, because the answer is cut up by the order and sizes of the
 * areas alone. A row of type pNeznam stays in the list but is passed over when areas are built and
 * values decoded.
 */
#include "extconf/plcnet.h"

#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/cp1250.h"
#include "core/textfile.h"
#include "core/translate.h"

namespace extconf {

namespace {
using core::Tr;

struct PlcTypeRow {
  TTypProm Typ;
  const char *Name;
  int Size;
};
// Name and size lookups all search this one table, so a new type needs one row here. pNeznam has
// no row, which is what sends it to each lookup's fallback. A BIT counts as one byte because the
// whole byte holding it is transferred.
constexpr PlcTypeRow kPlcTypes[] = {{TTypProm::pBit, "BIT", 1},   {TTypProm::pByte, "BYTE", 1},
                                    {TTypProm::pWord, "WORD", 2}, {TTypProm::pDINT, "DINT", 4},
                                    {TTypProm::pInt, "INT", 2},   {TTypProm::pFloat, "FLOAT", 4}};

// A decimal field: Def when the text is no number; false when it is a
// number outside Lo..Hi (also one too long for any integer).
bool rangedNumber(const QString &text, int def, int lo, int hi, int &out) {
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok);
  if (ok) {
    out = int(std::clamp<qlonglong>(v, lo, hi));
    return v >= lo && v <= hi;
  }
  // toLongLong fails both for "abc" and for a number of thirty digits. The pattern tells them
  // apart: the first takes Def and passes, the second takes Def but is reported as out of range.
  static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
  out = def;
  return !digits.match(text).hasMatch();
}

// A "FILE=..." field. A number beyond 32 bits is left out (Why), not
// taken as another.
void readFileValue(const QString &field, TParam &p, QString *why) {
  // Set even when no value follows, so a bare "FILE" still marks the variable; JeHodnota says
  // whether HodnotaFile was given.
  p.toFile = true;
  const qsizetype eq = field.indexOf(u'=');
  if (eq < 0) return;
  const QString value = field.mid(eq + 1).trimmed();
  if (value.isEmpty()) return;
  int v = 0;
  if (!rangedNumber(value, 0, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), v)) {
    if (why && why->isEmpty()) *why = Tr("the file value %1 is not a 32-bit number").arg(value);
    return;
  }
  p.HodnotaFile = v;
  p.JeHodnota = true;
}

bool isFileField(const QString &f) { return f.left(4).toUpper() == u"FILE"; }
}  // namespace

QString TypPromName(TTypProm t) {
  for (const PlcTypeRow &r : kPlcTypes)
    if (r.Typ == t) return QString::fromLatin1(r.Name);
  return QStringLiteral("Neznamy");
}

TTypProm TypPromFromName(const QString &name) {
  const QString n = name.toUpper();
  for (const PlcTypeRow &r : kPlcTypes)
    if (n == QLatin1String(r.Name)) return r.Typ;
  return TTypProm::pNeznam;
}

int TypPromSize(TTypProm t) {
  for (const PlcTypeRow &r : kPlcTypes)
    if (r.Typ == t) return r.Size;
  return 1;
}

QString DescribePlcnetParam(const TParam &p) {
  QString s = p.Jmeno + QStringLiteral(": Offset=") + QString::number(p.Offset) + QStringLiteral(", Typ=") +
              TypPromName(p.Typ);
  if (p.Typ == TTypProm::pBit) s += QStringLiteral(", Poradi=") + QString::number(p.CisBitu);
  return s;
}

QStringList SplitSbxLine(const QString &text) {
  QStringList fields = text.split(u',');
  // Fields past the eleventh are dropped; ParseSbxLine reads no further than index 8.
  if (fields.size() > 11) fields = fields.mid(0, 11);
  for (QString &f : fields) {
    qsizetype a = 0, b = f.size();
    while (a < b && (f[a] == u' ' || f[a] == u'\t')) ++a;
    while (b > a && (f[b - 1] == u' ' || f[b - 1] == u'\t')) --b;
    f = f.mid(a, b - a);
  }
  return fields;
}

TParam ParseSbxLine(const QString &line, QString *error) {
  TParam p;
  if (error) error->clear();
  const qsizetype semi = line.indexOf(u';');
  // A line without ";" is no variable: an empty row.
  if (semi < 0) return p;
  // Stored before the field count is checked, so a line with too few fields still keeps its
  // remark.
  p.Poznamka = line.mid(semi + 1);
  const QStringList f = SplitSbxLine(line.left(semi));
  if (f.size() < 6) return p;
  p.Jmeno = f[0];
  p.Smer = f[1].compare(u"I", Qt::CaseInsensitive) == 0 ? TSmer::sIn : TSmer::sOut;
  p.Typ = TypPromFromName(f[5]);
  // A variable of known type is read and written at these numbers, so one
  // out of its range is not cut to another address: the variable is left
  // out (an empty row). The destination address is only kept: it takes its
  // default.
  const bool known = p.Typ != TTypProm::pNeznam;
  bool leftOut = false;
  // Reads one number from 0 to hi. For a known type a bad number falls back to def, and only the
  // first reason is kept in Error. For an unknown type the number is just clamped, without a
  // message, as the row is not used for transfers.
  const auto field = [&](const QString &text, int def, int hi, const char *what, bool address = true) {
    int v = def;
    if (!rangedNumber(text, def, 0, hi, v) && known) {
      v = def;
      leftOut = leftOut || address;
      if (error && error->isEmpty()) *error = Tr(what).arg(text).arg(hi);
    }
    return v;
  };
  p.DestAddr = quint8(field(f[2], 1, 255, "the destination address %1 is not within 0 to %2", false));
  p.Oblast = quint8(field(f[3], 2, 255, "the area %1 is not within 0 to %2"));
  // The last byte of the variable must still lie within 65535, so the limit depends on the type: a
  // DINT may start at 65532 at most, a BYTE at 65535. Typ therefore has to be set before this
  // line.
  p.Offset = quint16(field(f[4], 0, 0x10000 - TypPromSize(p.Typ), "the offset %1 is not within 0 to %2"));
  // The type is cleared only at the end, because the branch below still needs the real type to
  // know where the fields stand.
  const auto done = [&] {
    if (leftOut) p.Typ = TTypProm::pNeznam;
    return p;
  };
  // A BIT has its bit number in field 6, which moves the visibility flag to field 7. The other
  // types have the flag in field 6 and may carry the FILE field in 7 or 8.
  if (p.Typ == TTypProm::pBit) {
    p.CisBitu = quint8(field(f.value(6), 0, 7, "the bit number %1 is not within 0 to %2"));
    p.Viditelnost = f.value(7) == u"1";
    if (isFileField(f.value(8))) readFileValue(f.value(8), p, error);
  } else {
    p.Viditelnost = f.value(6) == u"1";
    if (isFileField(f.value(7))) readFileValue(f.value(7), p, error);
    if (isFileField(f.value(8))) readFileValue(f.value(8), p, error);
  }
  return done();
}

bool ParseSbxText(const QByteArray &bytes, QList<TParam> &params, QString *error, QString *warning) {
  QList<TParam> out;
  QList<QByteArray> lines = core::Cp1250OfTextFile(bytes).split('\n');
  // A final line break leaves an empty piece after the split, which would otherwise become an
  // extra empty row.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  int dropped = 0;
  QStringList warnings;
  for (QByteArray line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    if (out.size() >= MaxPlcnetParams) {
      ++dropped;
      continue;
    }
    QString why;
    // Each line taken adds exactly one row, even an empty one, so out.size() is the line's number
    // in the warning below.
    out << ParseSbxLine(core::FromCp1250(line), &why);
    if (!why.isEmpty())
      warnings << Tr("Line %1 of the variable file (%2): %3.").arg(out.size()).arg(out.last().Jmeno, why);
  }
  QList<quint8> areas;
  for (const TParam &p : out)
    if (p.Typ != TTypProm::pNeznam && !areas.contains(p.Oblast)) areas << p.Oblast;
  if (areas.size() > MaxPlcnetAreas) {
    if (error)
      *error =
          Tr("The variable file uses more than 10 memory areas; PLCNET reads at most 10 in one request.");
    return false;
  }
  if (dropped)
    warnings << Tr("The variable file holds more than 255 variables; the lines after the 255th are ignored.");
  if (warning) *warning = warnings.join(u'\n');
  // Assigned only after the area check has passed; a refused file leaves the caller's list as it
  // was.
  params = out;
  return true;
}

QList<TPlcnetArea> PlcnetAreas(const QList<TParam> &params) {
  QList<TPlcnetArea> areas;
  QList<int> ends;  // end offset (exclusive) of each area, in int: it may be 65536
  for (const TParam &p : params) {
    if (p.Typ == TTypProm::pNeznam) continue;
    qsizetype i = 0;
    while (i < areas.size() && areas[i].Oblast != p.Oblast) ++i;
    if (i == areas.size()) {
      if (areas.size() >= MaxPlcnetAreas) continue;  // files with more are refused when loaded
      // MinOffset starts at the highest offset and the end at 0, so the first variable of the area
      // sets both.
      areas << TPlcnetArea{p.Oblast, 0xFFFF, 0};
      ends << 0;
    }
    areas[i].MinOffset = qMin(areas[i].MinOffset, p.Offset);
    ends[i] = qMax(ends[i], p.Offset + TypPromSize(p.Typ));
  }
  // The span includes gaps between variables. A DINT at offset 100 and a WORD at 110 give
  // MinOffset 100, end 112 and 12 bytes.
  for (qsizetype i = 0; i < areas.size(); ++i) areas[i].PocetByte = ends[i] - areas[i].MinOffset;
  return areas;
}

int PlcnetTotalBytes(const QList<TPlcnetArea> &areas) {
  int n = 0;
  for (const TPlcnetArea &a : areas) n += a.PocetByte;
  return n;
}

namespace {
// L counts dest, src and the body, and the sum runs over those same bytes, from index 4. A read of
// one area has a 6-byte body, so L is 8 and the frame is 14 bytes long. L is a single byte, which
// limits the body to 253 bytes.
QByteArray longFrame(quint8 dest, quint8 src, const QByteArray &body) {
  const int l = 2 + int(body.size());
  QByteArray f;
  f.append(char(0x68)).append(char(l)).append(char(l)).append(char(0x68));
  f.append(char(dest)).append(char(src)).append(body);
  quint8 sum = 0;
  for (qsizetype i = 4; i < f.size(); ++i) sum = quint8(sum + quint8(f[i]));
  f.append(char(sum)).append(char(0x16));
  return f;
}
}  // namespace

QByteArray PlcnetReadFrame(quint8 dest, quint8 src, const QList<TPlcnetArea> &areas) {
  QByteArray body("\x6C\x0B", 2);
  // Four bytes describe an area: its number, the offset with the low byte first, and the byte
  // count. The count has one byte, so PocetByte must not exceed 255.
  for (const TPlcnetArea &a : areas)
    body.append(char(a.Oblast))
        .append(char(a.MinOffset & 0xFF))
        .append(char(a.MinOffset >> 8))
        .append(char(a.PocetByte));
  return longFrame(dest, src, body);
}

QByteArray PlcnetWriteFrame(quint8 dest, quint8 src, quint8 area, quint16 offset, const QByteArray &value) {
  QByteArray body("\x63\x0C", 2);
  body.append(char(area)).append(char(offset & 0xFF)).append(char(offset >> 8)).append(char(value.size()));
  body.append(value);
  return longFrame(dest, src, body);
}

bool PlcnetValueFits(const TParam &p, double value) {
  if (std::isnan(value)) return false;
  switch (p.Typ) {
    case TTypProm::pBit:
      return true;
    case TTypProm::pByte:
      return value >= 0 && value <= 0xFF;
    case TTypProm::pWord:
      return value >= 0 && value <= 0xFFFF;
    case TTypProm::pInt:
      return value >= -32768 && value <= 32767;
    case TTypProm::pDINT:
      return value >= -2147483648.0 && value <= 2147483647.0;
    case TTypProm::pFloat:
      // Compared as a double, before any narrowing, so infinity and numbers too large for a single
      // are refused.
      return std::fabs(value) <= double(std::numeric_limits<float>::max());
    default:
      return false;
  }
}

QByteArray PlcnetValueBytes(const TParam &p, double value, quint8 original) {
  QByteArray out;
  // N bytes of the value, which is first brought into what N bytes hold
  // signed or unsigned (a value that is no number as 0).
  const auto le = [&out, value](int n) {
    // For one byte the limits are -128 and 255, so 300 is sent as FF and -200 as 80. Clamping
    // comes before the cast because converting a double outside the integer's range is undefined.
    const double lo = -std::ldexp(1.0, 8 * n - 1), hi = std::ldexp(1.0, 8 * n) - 1;
    const qint64 whole = std::isnan(value) ? 0 : qint64(std::clamp(value, lo, hi));
    for (int i = 0; i < n; ++i) out.append(char(quint64(whole) >> (8 * i)));
  };
  switch (p.Typ) {
    case TTypProm::pBit: {
      // The other seven bits go out as they are in original, so it has to be the current byte.
      // With original 05 and bit 1, a nonzero value gives 07.
      const quint8 mask = quint8(1u << (p.CisBitu & 7));
      out.append(char(value != 0 ? (original | mask) : (original & ~mask)));
      break;
    }
    case TTypProm::pByte:
      le(1);
      break;
    case TTypProm::pWord:
    case TTypProm::pInt:
      le(2);
      break;
    case TTypProm::pDINT:
      le(4);
      break;
    case TTypProm::pFloat: {
      const float f = float(value);
      quint32 bits = 0;
      // Copies the bit pattern rather than converting the number; the shifts then fix the byte
      // order on every host. 1.0 goes out as 00 00 80 3F.
      std::memcpy(&bits, &f, 4);
      for (int i = 0; i < 4; ++i) out.append(char(bits >> (8 * i)));
      break;
    }
    default:
      break;
  }
  return out;
}

bool IsPlcnetFrame(const QByteArray &f) {
  if (f.size() < 6 || quint8(f[0]) != 0x68 || quint8(f[3]) != 0x68 || f[1] != f[2]) return false;
  const int l = quint8(f[1]);
  // The length is compared first, so the index l + 5 exists when it is read. With L = 8 the frame
  // has 14 bytes, the sum at index 12 and the end byte at 13.
  if (f.size() != l + 6 || quint8(f[l + 5]) != 0x16) return false;
  quint8 sum = 0;
  for (int i = 4; i < 4 + l; ++i) sum = quint8(sum + quint8(f[i]));
  return sum == quint8(f[4 + l]);
}

void DecodePlcnetRead(const QByteArray &answer, const QList<TPlcnetArea> &areas, QList<TParam> &params) {
  if (areas.isEmpty()) return;
  // Each area's bytes, dealt out in order from byte 7.
  QList<QByteArray> data;
  // Four header bytes, dest, src and the function code come before the data. With areas of 12 and
  // 4 bytes the first starts at 7 and the second at 19.
  qsizetype at = 7;
  for (qsizetype i = 0; i < areas.size(); ++i) {
    const qsizetype n = i + 1 == areas.size() ? qMax<qsizetype>(0, answer.size() - at) : areas[i].PocetByte;
    data << answer.mid(at, n);
    at += n;
  }
  for (TParam &p : params) {
    if (p.Typ == TTypProm::pNeznam) continue;
    qsizetype a = 0;
    while (a < areas.size() && areas[a].Oblast != p.Oblast) ++a;
    if (a == areas.size()) a = 0;
    // Position of the variable inside its area's bytes: offset 110 in an area starting at 100
    // gives 10, and a WORD there needs bytes 10 and 11.
    const int d = p.Offset - areas[a].MinOffset;
    const int size = TypPromSize(p.Typ);
    // This test guards all the reads below; without it a short answer would be read past its end.
    if (d < 0 || d + size > data[a].size()) continue;
    const uchar *b = reinterpret_cast<const uchar *>(data[a].constData()) + d;
    switch (p.Typ) {
      case TTypProm::pBit:
        p.HodnotaCOP2 = (b[0] >> (p.CisBitu & 7)) & 1;
        break;
      case TTypProm::pByte:
        p.HodnotaCOP2 = b[0];
        break;
      case TTypProm::pWord:
        p.HodnotaCOP2 = qFromLittleEndian<quint16>(b);
        break;
      case TTypProm::pInt:
        // The same two bytes as a WORD but signed: FE FF gives -2 here and 65534 there.
        p.HodnotaCOP2 = qFromLittleEndian<qint16>(b);
        break;
      case TTypProm::pDINT:
        p.HodnotaCOP2 = qFromLittleEndian<qint32>(b);
        break;
      case TTypProm::pFloat: {
        const quint32 bits = qFromLittleEndian<quint32>(b);
        float f = 0;
        std::memcpy(&f, &bits, 4);
        p.HodnotaCOP2 = f;
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace extconf
