/*
 * Converts a dBASE station table into a network database. CheckOldDbfFormat validates the table
 * and rewrites an older layout on disk; ConvertDbfNetwork then loads it and walks its records, and
 * DecodeOldStationBlocks turns a record's binary fields into a TOldBlocks, which the current
 * OldParamsView saves into the TDBXML. The database is built in a temporary folder and copied to
 * its place at the end. Decoding also repairs damaged frames in the loaded table, which goes back
 * to disk once the new file is in place. The view is shared state, so a special one has to be
 * installed before converting.
 */
#include "network/dbfconvert.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cctype>
#include <cmath>

#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/networkview.h"
#include "core/translate.h"
#include "core/waits.h"
#include "network/dbarchive.h"
#include "network/networkfiles.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"

namespace network {

namespace {

OldParamsView defaultView;
OldParamsView *installedView = nullptr;

// Marker, length and check byte take three bytes of a frame, so a field of 254 holds at most 251
// data bytes; the tests for a length below 252 come from this.
constexpr int BinaryWidth = 254;
const QString InvalidFormat = QStringLiteral("Invalid database format.");

void Fail(QString *error, const QString &why) {
  if (error) *error = why;
}

// Adds modulo 256. A frame or record is valid when all its bytes, the check byte included, sum to
// 0: AA 02 10 20 gives DC, so its check byte is 24. The caller keeps from + count within b.
quint8 Sum(const QByteArray &b, int from, int count) {
  quint8 s = 0;
  for (int i = from; i < from + count; ++i) s = quint8(s + quint8(b[i]));
  return s;
}

// Delphi's Trim: every character up to the blank goes at both ends.
QByteArray TrimLow(const QByteArray &t) {
  int a = 0, b = int(t.size());
  while (a < b && quint8(t[a]) <= ' ') ++a;
  while (b > a && quint8(t[b - 1]) <= ' ') --b;
  return t.mid(a, b - a);
}

// Leading blanks skipped, digits up to the first other character.
quint32 LeadingNumber(const QByteArray &t) {
  int i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  quint64 v = 0;
  // Masking at every digit keeps the low 32 bits of a long number and stops v from overflowing.
  // Text without leading digits gives 0.
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = (v * 10 + quint64(t[i] - '0')) & 0xFFFFFFFFu;
  return quint32(v);
}

QByteArray HexUpper(const QByteArray &b) { return b.toHex().toUpper(); }

// An unknown id still yields a module, the view's first, because the caller needs port and address
// counts to go on; found tells it not to trust the layout for merging text fields.
TOldModule ModuleOf(quint8 id, bool *found) {
  OldParamsView &view = CurrentOldParamsView();
  if (auto m = view.FindModule(id)) {
    if (found) *found = true;
    return *m;
  }
  if (found) *found = false;
  return view.FirstModule();
}

QByteArray Field(const TDbfTable &t, int rec, const char *name) { return t.Text(rec, t.FieldIndex(name)); }

// A field's text as the station record keeps it. A date field stores
// "YYYYMMDD"; the record holds a date in the form the station data page
// reads and writes, so a date it cannot be read as is left empty.
QByteArray StationFieldText(const TDbfTable &t, int rec, const char *name) {
  const int field = t.FieldIndex(name);
  const QByteArray text = TrimLow(t.Text(rec, field));
  // The index is tested before Fields() is used, as a column the table lacks has index -1.
  if (field < 0 || t.Fields()[field].Type != 'D' || text.isEmpty()) return text;
  const QDate date = QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd"));
  if (!date.isValid()) {
    core::CoreLog(QStringLiteral("DBF conversion: record %1: %2 is not a date: %3")
                      .arg(rec + 1)
                      .arg(QString::fromLatin1(name), QString::fromLatin1(text)));
    return {};
  }
  return RecordDateText(date).toLatin1();
}

}  // namespace

// The view is not owned: it has to outlive its use here, and passing null brings the default view
// back.
void SetOldParamsView(OldParamsView *view) { installedView = view; }
OldParamsView &CurrentOldParamsView() { return installedView ? *installedView : defaultView; }

// ---------------------------------------------------------------- layout

QList<TDbfField> CurrentDbfLayout() {
  // The order matters to the callers: indexes 0 to 30 are copied by RestructureOldTable, 31 is ID,
  // and 32 is PARAM2, the one column CheckOldDbfFormat lets a table lack.
  struct Row {
    const char *name;
    char type;
    int width;
  };
  static const Row rows[] = {
      {"UNI_ADR", 'C', 8},    {"NAZEV", 'C', 30},      {"ZKRATKA", 'C', 7},    {"ADR1", 'C', 12},
      {"ADR2", 'C', 12},      {"ADR3", 'C', 12},       {"ADR4", 'C', 12},      {"ADR5", 'C', 12},
      {"ADR6", 'C', 12},      {"ADR7", 'C', 12},       {"ADR8", 'C', 12},      {"ADR9", 'C', 12},
      {"KABSPOJE", 'C', 3},   {"KMITOCET", 'C', 10},   {"POLOHA_VD", 'C', 9},  {"POLOHA_SS", 'C', 9},
      {"NADM_VYSKA", 'C', 4}, {"TYP_ANTENY", 'C', 10}, {"VYS_ANTENY", 'C', 2}, {"SMER_ANTEN", 'C', 7},
      {"DATUM", 'D', 8},      {"PARAM_ANO", 'L', 1},   {"PARAM", 'C', 254},    {"PARCOM1", 'C', 254},
      {"PARCOM2", 'C', 254},  {"PARCOM3", 'C', 254},   {"PARCIO", 'C', 128},   {"SMERTAB", 'C', 254},
      {"RETRTAB", 'C', 254},  {"POSUN", 'C', 9},       {"POZNAMKA", 'C', 30},  {"ID", 'N', 8},
      {"PARAM2", 'C', 254},
  };
  QList<TDbfField> out;
  for (const Row &r : rows) {
    TDbfField f;
    f.Name = r.name;
    f.Type = r.type;
    f.Width = r.width;
    out.append(f);
  }
  return out;
}

QByteArray EmptyCurrentDbfImage() {
  TDbfTable t = TDbfTable::WithFields(CurrentDbfLayout());
  // A fixed date keeps the image the same from one day to the next.
  t.SetDate(4, 8, 25);
  return t.Image();
}

TDbfTable RestructureOldTable(const TDbfTable &old) {
  TDbfTable t = TDbfTable::WithFields(CurrentDbfLayout());
  t.SetDate(4, 8, 25);
  // The first 31 fields by name: a table another tool wrote may hold them in
  // another order, and the check has found every one of them.
  const QList<TDbfField> layout = CurrentDbfLayout();
  int from[31];
  // The old positions are looked up once, before the record loop; -1 marks a column the old table
  // lacks, and the copy skips it.
  for (int f = 0; f < 31; ++f) from[f] = old.FieldIndex(layout[f].Name);
  const int oldId = old.FieldIndex("ID");
  for (int r = 0; r < old.RecordCount(); ++r) {
    t.AppendRecord();
    const int n = t.RecordCount() - 1;
    for (int f = 0; f < 31; ++f)
      if (from[f] >= 0) t.SetText(n, f, old.Raw(r, from[f]));
    // An ID has to read as a number after trimming and cutting to 8 characters. "42" becomes "
    // 42", "123456789" becomes "12345678", and "12A" or an empty ID becomes "00000000".
    QByteArray id = TrimLow(old.Text(r, oldId)).left(8);
    bool ok = false;
    id.toLongLong(&ok);
    t.SetText(n, t.FieldIndex("ID"), ok ? id.rightJustified(8, ' ') : QByteArray("00000000"));
    // These columns hold bytes, not text, so they are written again raw over what the text loop
    // stored; changed bytes would break the check sums.
    for (const char *name : {"PARAM", "PARCOM1", "PARCOM2", "PARCOM3", "PARCIO", "SMERTAB", "RETRTAB"}) {
      const int from = old.FieldIndex(name);
      if (from >= 0) t.SetRaw(n, t.FieldIndex(name), old.Raw(r, from), ' ');
    }
  }
  return t;
}

// ----------------------------------------------------------------- check

bool CopyDbfFile(const QString &source, const QString &dest, QString *error) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) {
    Fail(error, QStringLiteral("%1: %2").arg(source, in.errorString()));
    return false;
  }
  // Data goes to a temporary file until commit(), so every early return below leaves dest as it
  // was.
  QSaveFile out(dest);
  // A file it replaces keeps its mode; a new one holds the stations'
  // configurations, their passwords among them, and is the owner's alone.
  const bool fresh = !QFileInfo(dest).isFile();
  // The mode is set before the first byte is written, so a new file does not hold the data under
  // wider permissions even briefly.
  if (!out.open(QIODevice::WriteOnly) ||
      (fresh && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))) {
    Fail(error, QStringLiteral("%1: %2").arg(dest, out.errorString()));
    return false;
  }
  char buf[2048];
  for (;;) {
    const qint64 n = in.read(buf, sizeof buf);
    if (n < 0) {
      Fail(error, QStringLiteral("%1: %2").arg(source, in.errorString()));
      return false;
    }
    if (n == 0) break;
    if (out.write(buf, n) != n) {
      Fail(error, QStringLiteral("%1: %2").arg(dest, out.errorString()));
      return false;
    }
  }
  if (!out.commit()) {
    Fail(error, QStringLiteral("%1: %2").arg(dest, out.errorString()));
    return false;
  }
  return true;
}

bool CheckOldDbfFormat(const QString &path, QString *error) {
  TDbfTable table;
  QString why;
  if (!table.Load(path, &why)) {
    Fail(error, InvalidFormat + u' ' + why);
    return false;
  }
  const QList<TDbfField> layout = CurrentDbfLayout();
  // The first 32 names are required; the missing PARAM2 alone makes a table old rather than
  // invalid. The width test below relies on this loop, since it indexes Fields() without checking
  // for -1.
  for (int i = 0; i < 32; ++i) {
    if (table.FieldIndex(layout[i].Name) < 0) {
      Fail(error, InvalidFormat);
      return false;
    }
  }
  bool older = table.FieldIndex("PARAM2") < 0;
  for (const char *name : {"PARCOM1", "PARCOM2", "PARCOM3"})
    older = older || table.Fields()[table.FieldIndex(name)].Width != BinaryWidth;
  if (!older) return true;

  // The original stays beside the restructured table.
  const QFileInfo fi(path);
  // For example "net.dbf" is kept as "net_OLD.dbf" in the same folder.
  const QString keep = fi.dir().filePath(fi.completeBaseName() + QStringLiteral("_OLD.") + fi.suffix());
  const TDbfTable restructured = RestructureOldTable(table);
  // The copy has to come first: Save overwrites the original, and the short circuit skips it when
  // the copy failed.
  if (!CopyDbfFile(path, keep, &why) || !restructured.Save(path, &why)) {
    Fail(error, InvalidFormat + u' ' + why);
    return false;
  }
  return true;
}

// -------------------------------------------------------------- decoding

bool CheckOldBlock(const QByteArray &field, QByteArray *data) {
  // The length is checked against the field before summing, so Sum does not read past the end.
  // Bytes after the check byte are ignored, and data is left alone when the frame is invalid. A
  // frame with n = 0 can be valid and gives empty data.
  if (field.size() < 3 || quint8(field[0]) != 0xAA) return false;
  const int n = quint8(field[1]);
  if (n + 3 > field.size()) return false;
  if (Sum(field, 0, n + 3) != 0) return false;
  if (data) *data = field.mid(2, n);
  return true;
}

QByteArray OldBlockFrame(const quint8 *block, int n) {
  // The result fills the whole field, with zeros after the check byte. With n = 251 the check byte
  // lands on index 253, the last one; a larger n would write past the end.
  QByteArray f(BinaryWidth, '\0');
  f[0] = char(0xAA);
  f[1] = char(n);
  for (int i = 0; i < n; ++i) f[2 + i] = char(block[i]);
  f[2 + n] = char(quint8(0 - Sum(f, 0, n + 2)));
  return f;
}

TOldAddrText ParseOldAddrText(const QByteArray &text) {
  // Positions count from the dash: the route digit follows it, then one separator that is not
  // checked, then four hex digits. "123-2/8200*0" gives IA 123, Route 1 and NA 0x8200. Text
  // without a dash returns the defaults and is not marked unreadable, so the caller still takes NA
  // 0x8200 from it.
  TOldAddrText a;
  const int dash = text.indexOf('-');
  if (dash < 0) return a;
  a.HasDash = true;
  // The IA as a whole number; one past 16 bits is out of range, never its
  // low bits (another station's IA).
  const QByteArray ia = text.left(dash).trimmed();
  quint32 v = 0;
  // Stopping at the first value past 0xFFFF keeps v from wrapping back into range: "70000" stops
  // at its fifth digit. A character that is no digit ends the loop as unreadable.
  for (qsizetype i = 0; i < ia.size() && !a.IaOutOfRange; ++i) {
    if (ia[i] < '0' || ia[i] > '9') {
      a.Unreadable = true;
      break;
    }
    v = v * 10 + quint32(ia[i] - '0');
    a.IaOutOfRange = v > 0xFFFF;
  }
  a.Unreadable = a.Unreadable || ia.isEmpty();
  a.Ia = a.IaOutOfRange || a.Unreadable ? 0 : quint16(v);
  const char d = dash + 1 < text.size() ? text[dash + 1] : ' ';
  // Digits '0' and '1' both give route 0, and '9' gives 8.
  if (d >= '0' && d <= '9')
    a.Route = quint8(d > '0' ? d - '1' : 0);
  else
    a.Unreadable = true;
  // Garbled hex is not NA 0: the entry would name another network.
  const auto hexPair = [&](qsizetype at, uint &out) {
    const QByteArray pair = text.mid(at, 2);
    // The digits are tested one by one because toUInt would also accept a sign or a blank, as in
    // "+8".
    bool ok = pair.size() == 2 && std::isxdigit(quint8(pair[0])) && std::isxdigit(quint8(pair[1]));
    out = ok ? pair.toUInt(&ok, 16) : 0;
    return ok;
  };
  uint hi = 0, lo = 0;
  if (!hexPair(dash + 3, hi) || !hexPair(dash + 5, lo)) a.Unreadable = true;
  a.Na = quint16(hi << 8 | lo);
  return a;
}

QByteArray FormatOldAddrText(const TOldAddr &addr) {
  // The result is at most 12 characters, the width of an ADR column. IA 5 with route byte 0x0A and
  // NA 0x8200 gives "  5-3/8200*1": the low three bits plus 1, then the next four bits after the
  // star. An IA from 256 up takes five places and leaves no room for the star part.
  QByteArray t = QByteArray::number(addr.Ia).rightJustified(addr.Ia >= 256 ? 5 : 3, ' ');
  t += '-' + QByteArray::number((addr.Route & 7) + 1) + '/' +
       QByteArray::number(addr.Na, 16).toUpper().rightJustified(4, '0');
  if (addr.Ia < 256) t += '*' + QByteArray::number((addr.Route & 0x78) / 8);
  return t.left(12);
}

bool OldFrequencyBytes(const QByteArray &text, quint8 out[3]) {
  bool ok = false;
  const double mhz = TrimLow(text).toDouble(&ok);
  if (!ok || mhz < 0 || mhz >= 1e9) return false;
  // Below 100 MHz the number is padded with "0", not a blank.
  const QByteArray digits = QByteArray::number(qint64(std::llround(mhz * 1000))).rightJustified(6, '0');
  // Reading two decimal digits as hex packs them as BCD: 447.125 becomes "447125" and the bytes 44
  // 71 25, and 50.5 becomes "050500" and 05 05 00.
  for (int i = 0; i < 3; ++i) out[i] = quint8(digits.mid(2 * i, 2).toUInt(nullptr, 16));
  return true;
}

// A record is a length byte L, a flag byte, a two-byte NA, the table ending in FF 80, and a check
// byte, L + 5 bytes in all. The end is found by the FF 80 pair and has to agree with L.
QList<QByteArray> ParseOldRelayRecords(const QByteArray &field) {
  QList<QByteArray> out;
  int p = 0;
  while (out.size() < 20 && p + 4 < field.size()) {
    int end = -1;  // index of the 0x80 after a 0xFF
    for (int i = p + 5; i < field.size(); ++i) {
      if (quint8(field[i]) == 0x80 && quint8(field[i - 1]) == 0xFF) {
        end = i;
        break;
      }
    }
    // The check byte behind the end pair must lie in the field too. Without it the next record's
    // start would be unknown, so reading stops here.
    if (end < 0 || end + 1 >= field.size()) break;
    const int length = end + 2 - p;
    if (length != quint8(field[p]) + 5 || Sum(field, p, length) != 0) break;
    out.append(field.mid(p, length));
    p += length;
  }
  return out;
}

// A record is L, the port, L table bytes and a check byte, so the next one starts L + 3 further
// on. Since that is at least 3, the loop ends even when L is 0.
QList<QByteArray> ParseOldRoutingRecords(const QByteArray &field) {
  QList<QByteArray> out;
  int p = 0;
  while (out.size() < 3 && p + 1 < field.size()) {
    const int l = quint8(field[p]);
    const int port = quint8(field[p + 1]);
    // The length test comes before Sum, which does no range check of its own.
    if (port < 1 || port > 15 || p + l + 3 > field.size() || Sum(field, p, l + 3) != 0) break;
    out.append(field.mid(p, l + 3));
    p += l + 3;
  }
  return out;
}

void ListOldRelayTables(const QByteArray &data, QStringList &names, QStringList &values) {
  // Entries are appended to what the lists already hold, one name for one value, numbered from 1
  // in field order.
  const QList<QByteArray> recs = ParseOldRelayRecords(data);
  for (int i = 0; i < recs.size(); ++i) {
    names << QStringLiteral("RT.RT%1").arg(i + 1);
    values << QString::fromLatin1(HexUpper(recs[i]));
  }
}

void ListOldRoutingTables(const QByteArray &data, QStringList &names, QStringList &values) {
  const QList<QByteArray> recs = ParseOldRoutingRecords(data);
  for (int i = 0; i < recs.size(); ++i) {
    names << QStringLiteral("ST.ST%1").arg(i + 1);
    values << QString::fromLatin1(HexUpper(recs[i]));
  }
}

namespace {

// Writes the text columns over the matching bytes of the basic block, since they may differ from
// it. It has to run before DecodeOldAddressTable, which reads the same bytes back.
void MergeOldAddressFields(const TDbfTable &t, int rec, TOldBlocks &b, const TOldModule &m) {
  auto &blk = b.Basic;
  // The low 24 bits are stored high byte first: 123456 is 0x01E240 and becomes 01 E2 40.
  const quint32 serial = LeadingNumber(Field(t, rec, "UNI_ADR").left(8)) & 0xFFFFFF;
  blk[8] = quint8(serial >> 16), blk[9] = quint8(serial >> 8), blk[10] = quint8(serial);
  // start is a position counted from 1, so 12 means index 11; DecodeOldAddressTable has to use the
  // same starts and sizes for each type.
  int entries = 0, size = 0, start = 12;
  quint8 routeBits = 3;  // the bits of the route byte the text replaces
  switch (m.typaddr) {
    case 1:
      entries = 9, size = 4;
      break;
    case 2:
      entries = 3, size = 5;
      break;
    case 4:
      // Entries of this type lie where the address table reads them, in
      // the same order (NA, IA big-endian, route); the text carries the
      // route digit, so its three bits are replaced.
      entries = 9, size = 5, start = 177, routeBits = 7;
      break;
    default:
      entries = 1, size = 4;
      break;
  }
  for (int i = 0; i < entries; ++i) {
    const QByteArray text = Field(t, rec, ("ADR" + QByteArray::number(i + 1)).constData());
    const TOldAddrText a = ParseOldAddrText(text);
    if (a.IaOutOfRange) {  // the entry stays as the block has it
      core::CoreLog(QStringLiteral("DBF conversion: IA out of range: ") + QString::fromLatin1(text));
      continue;
    }
    if (a.Unreadable) {
      core::CoreLog(QStringLiteral("DBF conversion: address not readable: ") + QString::fromLatin1(text));
      continue;
    }
    // For type 4 the second entry starts at 177 - 1 + 5, index 181.
    const int at = start - 1 + i * size;  // index of position start + i * size
    blk[at] = quint8(a.Na >> 8);
    blk[at + 1] = quint8(a.Na);
    if (!a.HasDash) continue;  // IA and route stay as the block has them
    if (m.typaddr == 1) {
      blk[at + 2] = quint8(a.Ia);
      // Bits outside the mask have no counterpart taken from the text and stay: with mask 3, route
      // 1 over 0x7E gives 0x7D.
      blk[at + 3] = quint8((blk[at + 3] & ~routeBits) | (a.Route & routeBits));
    } else {
      blk[at + 2] = quint8(a.Ia >> 8);
      blk[at + 3] = quint8(a.Ia);
      if (size == 5) blk[at + 4] = quint8((blk[at + 4] & ~routeBits) | (a.Route & routeBits));
    }
  }
}

void DecodeOldAddressTable(TOldBlocks &b, const TOldModule &m) {
  // The count comes from the module and is capped at 20, so it can exceed the nine ADR columns;
  // later entries exist in the block alone.
  b.AddressCount = qMin<int>(m.numaddr, 20);
  const auto &blk = b.Basic;
  const int start = (m.typaddr == 4 ? 177 : 12) - 1;
  const int size = (m.typaddr == 2 || m.typaddr == 4) ? 5 : 4;
  for (int i = 0; i < b.AddressCount; ++i) {
    const int at = start + i * size;
    TOldAddr &a = b.Addresses[i];
    a.Na = quint16(blk[at] << 8 | blk[at + 1]);
    switch (m.typaddr) {
      case 1:
        a.Ia = blk[at + 2], a.Route = blk[at + 3];
        break;
      case 2:
      case 4:
        a.Ia = quint16(blk[at + 2] << 8 | blk[at + 3]), a.Route = blk[at + 4];
        break;
      // These entries are four bytes with a 16-bit IA, which leaves no byte for a route.
      default:
        a.Ia = quint16(blk[at + 2] << 8 | blk[at + 3]), a.Route = 0;
        break;
    }
  }
}

void SetDefaultRelayTable(TOldBlocks &b, const TOldModule &m) {
  b.RelayLength = 0;
  b.RelayTable = QByteArray::fromHex("FF86FF80");
  b.RelayFlags = m.AutoRelay ? 0x10 : 0;
}

// Uses the first record whose NA is the active one. With no such record, or one too short to hold
// a table, the module's default table is set instead.
void DecodeOldRelayTable(const QByteArray &field, TOldBlocks &b, const TOldModule &m, quint16 activeNa) {
  for (const QByteArray &r : ParseOldRelayRecords(field)) {
    if ((quint8(r[2]) << 8 | quint8(r[3])) != activeNa) continue;
    if (r.size() >= 9) {
      b.RelayFlags = r[1] ? 0x10 : 0;
      // The table keeps its check byte, but RelayLength leaves it out: a record of 9 bytes gives 5
      // table bytes and a length of 4.
      b.RelayTable = r.mid(4);
      b.RelayLength = int(r.size()) - 5;
      return;
    }
    break;
  }
  if (b.RelayLength < 4) SetDefaultRelayTable(b, m);
}

quint16 ProtocolIdOfPort(const QByteArray &param, int port) {
  // The offset counts from the start of the raw PARAM field, frame bytes included: port 1 is at
  // 100 and port 2 at 109. A field too short gives protocol 0.
  const int at = 100 + 9 * (port - 1);
  if (at + 1 >= param.size()) return 0;
  return quint16(quint8(param[at]) << 8 | quint8(param[at + 1]));
}

// Fills a slot for every port. The first record for a port wins and later duplicates are skipped;
// a port without one gets a default table.
void DecodeOldRoutingTables(const QByteArray &param, const QByteArray &smertab, TOldBlocks &b) {
  OldParamsView &view = CurrentOldParamsView();
  std::array<bool, TOldBlocks::PortCount> filled{};
  for (QByteArray &slot : b.RoutingTables) slot.clear();
  for (const QByteArray &r : ParseOldRoutingRecords(smertab)) {
    const int port = quint8(r[1]) - 1;
    if (filled[port]) continue;
    b.RoutingTables[port] = r.mid(2, quint8(r[0]));
    filled[port] = true;
  }
  for (int p = 0; p < TOldBlocks::PortCount; ++p) {
    const char need = view.ProtocolNeedsRoutingTable(ProtocolIdOfPort(param, p + 1)) ? 1 : 0;
    QByteArray &slot = b.RoutingTables[p];
    // The last byte tells whether the port's protocol needs a table. A default gets it here, and a
    // stored table that stops at FF 90 gets it in the next line; the default no longer ends in FF
    // 90, so it is not added twice.
    if (!filled[p]) slot = QByteArray::fromHex("01FF90") + need;
    if (slot.endsWith(QByteArray::fromHex("FF90"))) slot += need;
  }
}

QByteArray DefaultRoutingField() {
  // Three records of 7 bytes, 21 in all. For port 1 the bytes 04 01 01 FF 90 00 sum to 95, so the
  // check byte is 6B.
  QByteArray f;
  for (int port = 1; port <= 3; ++port) {
    QByteArray rec;
    rec += char(4);
    rec += char(port);
    rec += QByteArray::fromHex("01FF9000");
    rec += char(quint8(0 - Sum(rec, 0, int(rec.size()))));
    f += rec;
  }
  return f.left(BinaryWidth);
}

}  // namespace

// The record in t is changed in the write-back part alone, after the last early return, so a false
// result leaves it as it was.
bool DecodeOldStationBlocks(TDbfTable &t, int rec, TOldBlocks &b, quint16 activeNa, bool *repaired) {
  OldParamsView &view = CurrentOldParamsView();
  b = TOldBlocks();  // a record never inherits the previous one's tables
  b.Shortcut = core::FromCp1250(TrimLow(Field(t, rec, "ZKRATKA")));
  bool writeBack = false;
  std::array<bool, TOldBlocks::PortCount> writePort{};
  if (repaired) *repaired = false;

  const QByteArray param = t.Raw(rec, t.FieldIndex("PARAM"));
  QByteArray data;
  const bool paramValid = CheckOldBlock(param, &data);
  if (paramValid) {
    std::copy(data.begin(), data.end(), b.Basic.begin());
    b.BasicLength = quint16(data.size());
  } else {
    // Without a valid frame the defaults stand in, and the text columns are then merged over them
    // if the module is known.
    if (!view.LoadBlockDefaults(b, false, true)) return false;
    writeBack = true;
  }
  bool found = false;
  // The module id is read from the basic block, so the block has to be loaded first.
  const TOldModule m = ModuleOf(b.ModuleId(), &found);
  // Where the addresses lie depends on the module type, so for an unknown module the block is not
  // touched by the text columns.
  if (found) MergeOldAddressFields(t, rec, b, m);
  if (found ? m.TypNet == 1 : true) {
    quint8 f[3];
    if (OldFrequencyBytes(Field(t, rec, "KMITOCET"), f)) std::copy(f, f + 3, b.Basic.begin() + 51);
  }
  // A valid frame is written back as well when merging the text changed any of its bytes, so that
  // field and columns agree.
  if (paramValid &&
      !std::equal(data.begin(), data.end(), b.Basic.begin(), [](char c, quint8 v) { return quint8(c) == v; }))
    writeBack = true;
  DecodeOldAddressTable(b, m);

  if (CheckOldBlock(t.Raw(rec, t.FieldIndex("PARAM2")), &data)) {
    std::copy(data.begin(), data.end(), b.Extended.begin());
    b.ExtendedLength = quint16(data.size());
  } else {
    writeBack = true;
    view.LoadBlockDefaults(b, true, false);
  }

  // The table has PARCOM columns for three ports; a module with more takes the defaults for the
  // rest, and these have nowhere to be written back.
  const int com = qMin<int>(m.com, TOldBlocks::PortCount);
  for (int j = 1; j <= com; ++j) {
    const int field = t.FieldIndex("PARCOM" + QByteArray::number(j));
    if (field >= 0 && CheckOldBlock(t.Raw(rec, field), &data) && data.size() <= TOldBlocks::PortSize) {
      std::copy(data.begin(), data.end(), b.Ports[j - 1].begin());
      b.PortLength[j - 1] = quint16(data.size());
      continue;
    }
    if (!view.LoadPortDefaults(b, j)) return false;
    // Marks just the ports whose own frame was damaged, so intact PARCOM fields are not rewritten.
    writePort[j - 1] = field >= 0;
    writeBack = true;
  }

  if (writeBack) {
    for (int j = 1; j <= qMin(3, com); ++j) {
      if (!writePort[j - 1]) continue;
      if (b.PortLength[j - 1] >= 252) {
        core::ShowError(core::TranslateText(QStringLiteral("Invalid length of COM configuration")));
        continue;
      }
      t.SetRaw(rec, t.FieldIndex("PARCOM" + QByteArray::number(j)),
               OldBlockFrame(b.Ports[j - 1].data(), b.PortLength[j - 1]));
    }
    // All nine columns are written from the decoded table; those past the module's address count
    // get a fixed filler text.
    for (int i = 1; i <= 9; ++i) {
      const QByteArray text = i <= qMin(b.AddressCount, int(m.numaddr))
                                  ? FormatOldAddrText(b.Addresses[i - 1])
                                  : QByteArray("001-1/8200*0");
      t.SetText(rec, t.FieldIndex("ADR" + QByteArray::number(i)), text);
    }
    // A block that does not fit a frame keeps its old field.
    if (b.BasicLength < 252)
      t.SetRaw(rec, t.FieldIndex("PARAM"), OldBlockFrame(b.Basic.data(), b.BasicLength));
    if (b.ExtendedLength < 252)
      t.SetRaw(rec, t.FieldIndex("PARAM2"), OldBlockFrame(b.Extended.data(), b.ExtendedLength));
    // With PARAM damaged, the routing records are replaced by defaults too, while a valid PARAM
    // leaves SMERTAB alone.
    if (!paramValid) t.SetRaw(rec, t.FieldIndex("SMERTAB"), DefaultRoutingField());
    if (repaired) *repaired = true;
  }

  // These fields are read from t again, after the write-back, so that protocol ids and routing
  // records come from the repaired record.
  DecodeOldRelayTable(t.Raw(rec, t.FieldIndex("RETRTAB")), b, m, activeNa);
  DecodeOldRoutingTables(t.Raw(rec, t.FieldIndex("PARAM")), t.Raw(rec, t.FieldIndex("SMERTAB")), b);
  return true;
}

// ------------------------------------------------------------ conversion

namespace {

// Appends exactly five items, which the caller indexes without checking. An item counts when a
// semicolon follows it: "A;B;C" gives A, B and three empty items, and returns "C".
QByteArray MapItemsText(const QByteArray &parcio, QList<QByteArray> &items) {
  QByteArray rest = parcio;
  for (int i = 0; i < 5; ++i) {
    const int semi = rest.indexOf(';');
    if (semi < 0) {
      items.append(QByteArray());
      continue;
    }
    items.append(rest.left(semi));
    rest.remove(0, semi + 1);
  }
  return rest;
}

QByteArray GlobalFlag(const QByteArray &parcio) {
  if (!parcio.contains("GlobalSmerTab")) return "0";
  // The character after the first equals sign decides: "GlobalSmerTab=1" gives "1", and a field
  // without the name gives "0".
  const int eq = parcio.indexOf('=');
  const QByteArray rest = eq < 0 ? parcio : parcio.mid(eq + 1);
  return rest.startsWith('1') ? "1" : "0";
}

// A guard object, so the flag is set again on every way out, exceptions included. It sets true and
// does not restore the former value.
struct StampOff {
  StampOff() { DbStampOnChange = false; }
  ~StampOff() { DbStampOnChange = true; }
};

}  // namespace

bool ConvertDbfNetwork(const QString &dbfPath, QString *dbrPath, QString *error) {
  const QFileInfo fi(dbfPath);
  if (fi.suffix().toUpper() != QStringLiteral("DBF")) {
    if (dbrPath) *dbrPath = dbfPath;
    return true;
  }
  const QString caption = core::TranslateText(QStringLiteral("Converting XML database.."));
  // The wait window goes away on every way out, failures included.
  struct WaitHidden {
    ~WaitHidden() { core::HideWait(); }
  } waitHidden;
  // Every failure is shown once and logged; error keeps the reason.
  const auto failed = [error](const QString &shown, const QString &why) {
    // The wait window goes before ShowError, so the two are not up together.
    core::HideWait();
    Fail(error, why);
    core::CoreLog(QStringLiteral("DBF conversion: ") + why);
    core::ShowError(shown);
    return false;
  };
  QString why;
  if (!CheckOldDbfFormat(dbfPath, &why)) return failed(core::TranslateText(InvalidFormat), why);
  // Loaded from disk again, as the check may just have rewritten the file in the current layout.
  TDbfTable table;
  if (!table.Load(dbfPath, &why)) return failed(why, why);
  const QString target = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".DBR"));
  // A network made from this table earlier may have been edited since: it
  // is replaced only when the user says so, and kept as ".BAK" then.
  const bool replacing = QFileInfo::exists(target);
  if (replacing &&
      !core::AskYesNo(core::TranslateText(QStringLiteral("The network file %1 exists already. "
                                                         "Replace it by a new conversion of %2?"))
                          .arg(QFileInfo(target).fileName(), fi.fileName()))) {
    // Declining is no failure: the caller is given the existing network and opens that.
    if (dbrPath) *dbrPath = target;
    return true;
  }
  QTemporaryDir temp;
  if (!temp.isValid()) {
    why = QStringLiteral("No temporary folder: %1").arg(temp.errorString());
    return failed(why, why);
  }
  // Until the final copy the target is not touched; the folder and the half-built file vanish with
  // temp.
  const QString built = temp.filePath(QFileInfo(target).fileName());
  // Declared outside the try block, so it outlives db and stamping stays off until the database is
  // gone.
  StampOff stampOff;
  try {
    TDBXML db;
    db.SetTableName(built);
    db.SetActive(true);
    db.Clear();

    const int parcio = table.FieldIndex("PARCIO");
    QList<QByteArray> items;
    MapItemsText(table.Text(0, parcio), items);  // empty when there is no record
    const char *keys[] = {"Jmeno", "Mapa1", "Mapa2", "Mapa3", "Mapa4"};
    for (int i = 0; i < 5; ++i) db.SetGlob("MAPA", keys[i], core::FromCp1250(items[i]));
    // The flag comes from the second record, or from the first when there is no other; the map
    // names above come from the first.
    const QByteArray flag =
        table.RecordCount() > 0 ? GlobalFlag(table.Text(qMin(1, table.RecordCount() - 1), parcio)) : "0";
    db.SetGlob("PARAM_STAB", "GLOBAL", QString::fromLatin1(flag));

    const quint16 activeNa = core::CurrentNetworkView().ActiveNa();
    bool tableChanged = false;
    OldParamsView &view = CurrentOldParamsView();
    static const char *const fields[][3] = {
        {"NAZEV", "ZM", "NAZEV"},           {"ZKRATKA", "ZM", "ZKRATKA"},
        {"POLOHA_VD", "ZM", "POLOHA_VD"},   {"POLOHA_SS", "ZM", "POLOHA_SS"},
        {"NADM_VYSKA", "ZM", "NADM_VYSKA"}, {"TYP_ANTENY", "ZM", "TYP_ANTENY"},
        {"VYS_ANTENY", "ZM", "VYS_ANTENY"}, {"SMER_ANTEN", "ZM", "SMER_ANTEN"},
        {"DATUM", "ZM", "DATUM"},           {"POSUN", "ZM", "POSUN"},
        {"POZNAMKA", "ZM", "POZNAMKA"},     {"ZAR_PORT", "ZP", "ZARIZENI"},
    };
    for (int r = 0; r < table.RecordCount(); ++r) {
      db.Add();
      core::ShowWait(caption + u'\n' + QString::number(r + 1));
      // Lets the wait window repaint but holds back clicks and keys, so the user cannot start
      // something else in the middle of the conversion.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      for (const auto &f : fields) db.SetPol(f[1], f[2], StationFieldText(table, r, f[0]));
      db.SetID(int(TrimLow(Field(table, r, "ID")).toLongLong()));

      TOldBlocks blocks;
      bool repaired = false;
      // A record whose defaults could not be read gets no parameter sections.
      if (DecodeOldStationBlocks(table, r, blocks, activeNa, &repaired)) {
        // A station whose blocks cannot be saved is logged, and the conversion goes on with the
        // other sections.
        if (!view.SaveBlocks(db, blocks, &why)) core::CoreLog(QStringLiteral("DBF conversion: ") + why);
      }
      tableChanged = tableChanged || repaired;

      const QList<QByteArray> relay = ParseOldRelayRecords(table.Raw(r, table.FieldIndex("RETRTAB")));
      for (int i = 0; i < relay.size(); ++i)
        db.SetPol("RT", "RT" + QByteArray::number(i + 1), HexUpper(relay[i]));
      // Read after the decoding, so a SMERTAB replaced during the repair is stored in its new
      // form. Relay records of all networks are kept above, not just the active one.
      const QList<QByteArray> routing = ParseOldRoutingRecords(table.Raw(r, table.FieldIndex("SMERTAB")));
      for (int i = 0; i < routing.size(); ++i)
        db.SetPol("ST", "ST" + QByteArray::number(i + 1), HexUpper(routing[i]));
    }
    if (!db.Save()) {  // shown and logged by the database
      Fail(error, db.LastError());
      return false;
    }
    if (replacing) {
      // The built file is copied into a temporary beside the target and not moved there, since the
      // temporary folder may be on another file system.
      if (!ReplaceFileKeepingBackup(
              target, ChangeFileExt(target, QStringLiteral(".BAK")),
              [&built](const QString &tmp, QString &err) { return CopyDbfFile(built, tmp, &err); }, why))
        return failed(why, why);
    } else if (!CopyDbfFile(built, target, &why)) {
      return failed(why, why);
    }
    // The repaired source is saved last, when the new network is already in place; a failure here
    // is logged and does not undo the conversion.
    if (tableChanged && !table.Save(dbfPath, &why)) core::CoreLog(QStringLiteral("DBF not repaired: ") + why);
  } catch (const std::exception &e) {
    why = QString::fromUtf8(e.what());
    return failed(why, why);
  }
  if (dbrPath) *dbrPath = target;
  return true;
}

}  // namespace network
