/*
 * Holds the table of meter types, converts addresses and numbers between text and value, and
 * decodes and encodes the meter list block. DecodeMeterBlock keeps each record's bytes in Raw
 * beside the decoded fields. EncodeMeterBlock decodes Raw again and compares: an unchanged record
 * goes out byte for byte, a changed one of the same type keeps its length and tail, and one of
 * another type is built from the type table. Raw must therefore stay with a record while its
 * fields are edited.
 */
#include "extconf/meters.h"

#include "core/translate.h"
#include "extconf/blockcursor.h"

namespace extconf {

namespace {
struct TypeRow {
  const char *Selection;
  const char *Tree;
  quint16 Length;
  quint16 Offset;
};
// Types 1..19 at [0..18]; every default address is 1.
constexpr TypeRow kTypes[MeterTypeCount] = {
    {"HMTR-A", "HMTR-A", 6, 0x0034},       {"HCALC", "HCALC", 18, 0x0100},
    {"GRM A", "GRM A", 6, 0x0040},         {"HMTR-B", "HMTR-B", 6, 0x0020},
    {"EMTR-C", "EMTR-C", 6, 0x0028},       {"TMTR-5", "TMTR-5", 6, 0x0020},
    {"FMTR-50", "FMTR-50", 6, 0x0024},     {"CMTR-8", "Měřič vodivosti", 6, 0x001C},
    {"Vodoměr", "Vodoměr", 10, 0x0004},    {"HMTR-B-kal", "HMTR-B-kal", 6, 0x0020},
    {"GRM B", "GRM B", 6, 0x00AC},         {"HEATCAL", "HEATCAL", 6, 0x002C},
    {"HEATCAL 2", "HEATCAL 2", 6, 0x006C}, {"-", "nedefinován", 6, 0x0040},
    {"-", "nedefinován", 6, 0x0040},       {"-", "nedefinován", 6, 0x0040},
    {"-", "nedefinován", 6, 0x0040},       {"USHEAT", "USHEAT", 6, 0x0052},
    {"USFLOW", "USFLOW", 6, 0x0014},
};
constexpr const char *kHcalcCaptions[6] = {"User address",   "Number of user var.", "Address of sums",
                                           "Number of sums", "Address of maxs",     "Number of maxs"};
// Stored counts are these multiples of the shown ones (the addresses 1).
constexpr quint16 kHcalcFactor[6] = {1, 4, 1, 20, 1, 12};

bool validType(int type) { return type >= 1 && type <= MeterTypeCount; }
}  // namespace

TMeterType MeterTypeTable(int type) {
  // Guards the index type - 1 below; a type outside 1..19 gives a default-constructed result.
  if (!validType(type)) return {};
  const TypeRow &r = kTypes[type - 1];
  return {r.Length, quint16(type), 1, r.Offset};
}

QString MeterTypeNames(int type) {
  return validType(type) ? QString::fromUtf8(kTypes[type - 1].Selection) : QString();
}

QString MeterTreeTypeName(int type) {
  return QString::fromUtf8(validType(type) ? kTypes[type - 1].Tree : "nedefinován");
}

const char *HcalcValueCaption(int index) { return index >= 0 && index < 6 ? kHcalcCaptions[index] : ""; }

QString MeterHexText(quint32 value) {
  // At least four digits, padded with zeros: 0x34 gives 0034H.
  return QStringLiteral("%1H").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

QString MeterAddressText(int type, quint16 address) {
  if (IsGrmMeter(type)) return QStringLiteral("%1-%2").arg(address >> 8).arg(address & 0xFF);
  return QString::number(address);
}

// Undoes MeterAddressText: for a GRM type, 1-2 gives 0x0102. Text that does not parse, a part
// above 255 or a missing dash gives 0.
quint16 ParseMeterAddress(const QString &text, int type) {
  // A number in 0..Max, else -1.
  const auto part = [](const QString &t, int max) {
    bool ok = false;
    const uint v = t.trimmed().toUInt(&ok);
    return ok && v <= uint(max) ? int(v) : -1;
  };
  if (IsGrmMeter(type)) {
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0) return 0;
    const int group = part(text.left(dash), 0xFF), address = part(text.mid(dash + 1), 0xFF);
    return group < 0 || address < 0 ? 0 : quint16(group << 8 | address);
  }
  return quint16(qMax(0, part(text, 0xFFFF)));
}

quint32 MeterHexValue(const QString &text) {
  QString t = text.trimmed();
  // One closing H is taken off, so the output of MeterHexText reads back.
  if (t.endsWith(u'H') || t.endsWith(u'h')) t.chop(1);
  bool ok = false;
  const quint32 v = t.toUInt(&ok, 16);
  return ok ? v : 0;
}

qint64 MeterDecimalValue(const QString &text) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok);
  return ok ? v : 0;
}

TMeterRecord DefaultMeterRecord(int type) {
  const TMeterType t = MeterTypeTable(type);
  TMeterRecord r;
  r.Length = t.Length;
  r.Type = t.Type;
  r.Address = t.Address;
  r.Offset = t.Offset;
  if (type == MeterHcalc) r.Hcalc = HcalcDefaultConfig;
  if (type == MeterWater) r.Counter = WaterMeterDefaultCount;
  return r;
}

bool DecodeMeterBlock(const QByteArray &block, quint16 &count, QList<TMeterRecord> &meters, QString *error) {
  // A failure further down leaves the meters decoded up to then in the list, so the caller has to
  // look at the return value.
  meters.clear();
  count = 0;
  QByteArray bytes = block.left(0xFFFF);
  TBlockCursor c = BlockCursor(bytes);
  BufGetByte(c);  // structure byte
  count = BufGetWord(c);
  const auto fail = [&](const QString &why) {
    if (error) *error = why;
    return false;
  };
  // The three head bytes alone, with a count of 0, are a valid empty list; fewer are an error.
  if (c.Remaining == 0 && bytes.size() < 3)
    return fail(core::TranslateText(QStringLiteral("The meter list is cut short.")));
  for (int i = 1; i <= count; ++i) {
    if (c.Remaining < 8)
      return fail(
          core::TranslateText(QStringLiteral("The meter list holds fewer meters than its count says.")));
    TMeterRecord r;
    r.Length = BufGetWord(c);
    r.Type = BufGetWord(c);
    r.Address = BufGetWord(c);
    r.Offset = BufGetWord(c);
    // Length counts what follows its own word, and Type, Address and Offset take 6 of that. A
    // length of 18 leaves 12 bytes for the six HCALC words, a length of 10 leaves 4 for the water
    // meter's counter.
    if (r.Length < 6)
      return fail(core::TranslateText(QStringLiteral("A meter record of the list is malformed.")));
    // The record's own length says where the next one starts.
    const int rest = r.Length - 6;
    if (c.Remaining < rest)
      return fail(
          core::TranslateText(QStringLiteral("The meter list holds fewer meters than its count says.")));
    // Fixed before the reads below move c.Pos; Raw starts 8 back to include the four words already
    // read.
    const qsizetype next = c.Pos + rest;
    r.Raw = bytes.mid(c.Pos - 8, 8 + rest);
    if (r.Type == MeterHcalc && rest >= 12) {
      // The division drops a remainder: 45 at factor 20 becomes 2, while Raw still has the stored
      // 45.
      for (int k = 0; k < 6; ++k) r.Hcalc[size_t(k)] = quint16(BufGetWord(c) / kHcalcFactor[k]);
    } else if (r.Type == MeterWater && rest >= 4) {
      // Read in a statement of its own, as two reads within one expression would have no fixed
      // order.
      const quint32 high = BufGetWord(c);
      r.Counter = high << 16 | BufGetWord(c);
    }
    // Skips what the record holds past the known fields. Remaining must be reduced while c.Pos
    // still shows where reading stopped.
    c.Remaining = quint16(c.Remaining - (next - c.Pos));
    c.Pos = next;
    meters << r;
  }
  return true;
}

namespace {
// The record's fields as decoded from Raw alone.
bool rawFields(const QByteArray &raw, TMeterRecord &r) {
  // Wraps Raw as a block of one meter so that DecodeMeterBlock does the work; the explicit 3 is
  // needed because the literal holds a zero byte.
  QByteArray block("\x01\x00\x01", 3);
  block += raw;
  quint16 count = 0;
  QList<TMeterRecord> one;
  if (!DecodeMeterBlock(block, count, one) || one.size() != 1) return false;
  r = one[0];
  return true;
}

// Length is not compared: for a record that has Raw, a change of Length alone does not reach the
// block.
bool sameFields(const TMeterRecord &a, const TMeterRecord &b) {
  return a.Type == b.Type && a.Address == b.Address && a.Offset == b.Offset && a.Hcalc == b.Hcalc &&
         a.Counter == b.Counter;
}

quint16 rawWord(const QByteArray &raw, qsizetype at) {
  return quint16(quint8(raw[at]) << 8 | quint8(raw[at + 1]));
}
}  // namespace

bool EncodeMeterBlock(const QList<TMeterRecord> &meters, QByteArray &block, QString *error) {
  block.clear();
  block.append(char(0x01));
  block.append(char(meters.size() >> 8)).append(char(meters.size()));
  const auto word = [&block](quint32 v) { block.append(char(v >> 8)).append(char(v)); };
  for (const TMeterRecord &r : meters) {
    TMeterRecord was;
    const bool read = !r.Raw.isEmpty() && rawFields(r.Raw, was);
    if (read && sameFields(r, was)) {
      block += r.Raw;
      continue;
    }
    // A record of the same type as read keeps its length and what lies
    // past the fields written here.
    const bool keep = read && was.Type == r.Type;
    const qsizetype start = block.size();
    word(keep ? rawWord(r.Raw, 0) : MeterTypeTable(r.Type).Length);
    word(r.Type);
    word(r.Address);
    word(r.Offset);
    const int rest = keep ? int(r.Raw.size()) - 8
                          : (r.Type == MeterHcalc   ? 12
                             : r.Type == MeterWater ? 4
                                                    : 0);
    if (r.Type == MeterHcalc && rest >= 12) {
      for (int k = 0; k < 6; ++k) {
        const size_t i = size_t(k);
        // An unchanged count stays as stored, also when it is no multiple of its factor.
        const quint32 stored = keep && r.Hcalc[i] == was.Hcalc[i] ? rawWord(r.Raw, 8 + 2 * k)
                                                                  : quint32(r.Hcalc[i]) * kHcalcFactor[k];
        // The product is formed in 32 bits so that an overflow shows: at factor 20, 3276 gives
        // 65520 and fits, 3277 gives 65540 and fails. The block is then left partly filled.
        if (stored > 0xFFFF) {
          if (error)
            *error = core::TranslateText(QString::fromUtf8(kHcalcCaptions[k])) +
                     core::TranslateText(QStringLiteral(" is too large for the meter list."));
          return false;
        }
        word(stored);
      }
    } else if (r.Type == MeterWater && rest >= 4) {
      word(r.Counter >> 16);
      word(r.Counter & 0xFFFF);
    }
    // Copies from Raw what lies past the bytes written since start: of a kept HCALC record of 22
    // bytes, 20 are written above and the last 2 come from here.
    if (keep) block += r.Raw.mid(block.size() - start);
  }
  return true;
}

}  // namespace extconf
