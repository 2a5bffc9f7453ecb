/*
 * Turns station journal bytes into tab-separated text lines and then works on those lines. A live
 * answer and a stored raw copy take the same path: each record is measured, its time and code are
 * read, and the code is looked up in the description lists to name the event and lay out its data.
 * Load the lists before parsing, because with empty ones a line shows just the bare code and hex
 * data. Merging, sorting and filtering rely on the column order index, time, type, data.
 */
#include "diag/journal.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/fileutils.h"
#include "core/textformats.h"
#include "core/textliterals.h"
#include "diag/statistics.h"

namespace diag {

namespace {

using core::S;

// The most bytes one field of a record can cover: the length byte counts
// itself and at most 254 data bytes.
constexpr int MaxJournalFieldBytes = 255;

// A description file holds a few hundred lines; a larger one is not one.
constexpr qint64 MaxDescriptionFileSize = 4 * 1024 * 1024;

QStringList ReadLines(const QString &folder, const QString &name) {
  const QString path = core::FindPathCaseInsensitive(QDir(folder).filePath(name));
  QFile f(path);
  if (f.size() > MaxDescriptionFileSize || !f.open(QIODevice::ReadOnly)) return {};
  QStringList lines = core::FromCp1250(f.readAll()).split(u'\n');
  for (QString &l : lines)
    if (l.endsWith(u'\r')) l.chop(1);
  // Splitting text that ends in a line break yields an extra empty string, which is not a line of
  // the file.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QString Hex2(quint8 b) { return QString::number(b, 16).toUpper().rightJustified(2, u'0'); }

QString HexText(const QByteArray &data) {
  QString out;
  for (char c : data) out += Hex2(quint8(c)) + u' ';
  return out;
}

// Upper case and four digits, because FindJournalName compares by case: type 0x81 with subtype 5
// gives "8105".
QString CodeText(quint8 type, quint8 subtype) {
  return QString::number(type * 256 + subtype, 16).toUpper().rightJustified(4, u'0');
}

// The leading decimal number of Text (blanks trimmed), 0 when none.
int LeadingNumber(const QString &text) {
  const QString t = text.trimmed();
  int n = 0, i = 0;
  // The test below 128 keeps out other scripts' digits, which isDigit accepts but the subtraction
  // of '0' would turn into wrong values.
  while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128 && n < 100000)
    n = n * 10 + (t[i++].unicode() - '0');
  return n;
}

// The first two hex digits of a description line with bit 7 cleared; -1
// when they are not hex.
int GroupOfLine(const QString &line) {
  // Bit 7 of a type byte says that a length byte follows (see RecordLength), so 01 and 81 belong
  // to the same group.
  bool ok = false;
  const int v = line.left(2).toInt(&ok, 16);
  return ok && line.size() >= 2 ? (v & 0x7F) : -1;
}

// One record at Pos of Bytes: its length, or 0 when it does not fit.
int RecordLength(const QByteArray &bytes, int pos, int end) {
  if (pos + 6 > end) return 0;
  int len = 6;
  if (quint8(bytes[pos + 4]) & 0x80) {
    if (pos + 7 > end) return 0;
    // The length byte counts itself: 5 means four data bytes and a record of 11 bytes, while 0 and
    // 1 both mean no data and a record of 7.
    const int l = quint8(bytes[pos + 6]);
    len = 7 + (l < 2 ? 0 : l - 1);
  }
  return pos + len > end ? 0 : len;
}

// Checks no bounds itself, so Len must come from RecordLength for the same Pos.
QString LineOfRecord(const QByteArray &bytes, int pos, int len, int index, const TJournalDescriptions &d) {
  const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + pos);
  const quint32 time = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
  return JournalLine(index, time, p[4], p[5], len > 7 ? bytes.mid(pos + 7, len - 7) : QByteArray(), d);
}

}  // namespace

void TJournalDescriptions::Load(const QString &folder, bool english) {
  ListKod = ReadLines(folder, S(JournalFileNames[english ? 1 : 0]));
  // A tab separates the fields of a journal line: one kept in a name would
  // move the name into the data column. Edited with tabs, a line still
  // means what it would with blanks.
  for (QString &l : ListKod) l.replace(u'\t', u' ');
  SetFormatLines(ReadLines(folder, S(JournalFormatFileName)));
}

// Both lists get one entry per accepted line, so one row number serves both. The character after
// the four-character code is skipped as a separator, whatever it is.
void TJournalDescriptions::SetFormatLines(const QStringList &lines) {
  ListFormatKod.clear();
  ListFormatPopis.clear();
  for (const QString &raw : lines) {
    const QString l = raw.trimmed();
    if (l.size() < 5) continue;
    ListFormatKod << l.left(4);
    ListFormatPopis << l.mid(5);
  }
}

bool FindJournalName(const QStringList &listKod, const QString &code, QString &name) {
  for (const QString &raw : listKod) {
    const QString l = raw.trimmed();
    if (l.size() >= 4 && l.startsWith(code)) {
      name = l.mid(4);
      return true;
    }
  }
  return false;
}

bool FormatJournalField(const QString &spec, QByteArray &data, QString &value) {
  const QString s = spec.trimmed();
  const qsizetype colon = s.indexOf(u':');
  const QString key = (colon < 0 ? s : s.left(colon)).trimmed().toUpper();
  // Without a count the field covers all the data left; an unreadable or negative count covers
  // none.
  int n = int(data.size());
  if (colon >= 0) {
    bool ok = false;
    n = s.mid(colon + 1).trimmed().toInt(&ok);
    if (!ok || n < 0) n = 0;
    // A record's data part has at most 254 bytes: a larger count in the
    // file would only add question marks, millions of them for a stray
    // digit, and hold the window while they are built.
    n = qMin(n, MaxJournalFieldBytes);
  }
  // N is what the field asks for, Have what the record still holds. HEX and ASCII show a "?" for
  // each missing byte: HEX:3 over 0A 1F gives "0x0A1F?".
  const int have = int(qMin<qsizetype>(n, data.size()));
  value.clear();
  if (key == u"HEX") {
    value = S(u"0x");
    for (int i = 0; i < n; ++i) value += i < have ? Hex2(quint8(data[i])) : S(u"?");
    data.remove(0, have);
  } else if (key == u"ASCII") {
    for (int i = 0; i < n; ++i) {
      if (i >= have) {
        value += u'?';
        continue;
      }
      // A tab or a line break from the station would split the journal
      // line: the grid would cut the text there and the log file would
      // hold a broken record.
      const quint8 b = quint8(data[i]);
      value += b == '\t' || b == '\r' || b == '\n' ? QChar(u' ') : QChar(core::Cp1250ToUnicode(b));
    }
    data.remove(0, have);
  } else if (key == u"DEC") {
    quint64 v = 0;
    // Big-endian, then shown as a signed 32-bit number: FF FF FF FF gives -1, but FF FF gives
    // 65535.
    for (int i = 0; i < have && v < (quint64(1) << 28); ++i) v = v * 256 + quint8(data[i]);
    value = QString::number(qint32(quint32(v)));
    data.remove(0, have);
  } else if (key == u"IP" || key == u"UNIXTIME") {
    // Both keys take four bytes whatever the count says. With fewer left they consume nothing, so
    // the next field starts at the same byte.
    if (data.size() < 4) {
      value = S(u"?");
    } else {
      const auto *p = reinterpret_cast<const uchar *>(data.constData());
      if (key == u"IP")
        value = QStringLiteral("%1.%2.%3.%4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
      else
        value = core::UnixTimeToText(quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]);
      data.remove(0, 4);
    }
  } else if (key == u"DATA") {
    value = HexText(data);
    data.clear();
  } else if (key == u"RES") {
    // Reserved bytes are consumed, but the False keeps DecodeJournalData from using up a parameter
    // name for them.
    data.remove(0, have);
    return false;
  } else {
    value = S(u"?");
  }
  return true;
}

QString DecodeJournalData(const TJournalDescriptions &d, const QString &code, const QByteArray &data,
                          QString &name) {
  const QString hex = HexText(data);
  qsizetype row = -1;
  for (qsizetype i = 0; i < d.ListFormatKod.size() && row < 0; ++i)
    if (d.ListFormatKod[i].compare(code, Qt::CaseInsensitive) == 0) row = i;
  if (row < 0) return hex;
  const qsizetype open = name.indexOf(u'(');
  if (open < 0) return hex;
  QString params = name.mid(open + 1);
  const qsizetype close = params.indexOf(u')');
  if (close >= 0) params.remove(close, 1);
  name = name.left(open);
  QByteArray rest = data;
  QString result;
  for (const QString &spec : d.ListFormatPopis[row].split(u',')) {
    QString value;
    if (!FormatJournalField(spec, rest, value)) continue;
    const qsizetype comma = params.indexOf(u',');
    const QString pname = comma < 0 ? params : params.left(comma);
    params = comma < 0 ? QString() : params.mid(comma + 1);
    if (!result.isEmpty()) result += u',';
    result += pname + u'=' + value;
  }
  return result.isEmpty() ? hex : result;
}

QByteArray BuildJournalRequest(quint16 start, quint16 count) {
  QByteArray r(6, '\0');
  r[0] = 0x01;
  r[1] = 0x27;
  r[2] = char(start >> 8);
  r[3] = char(start);
  r[4] = char(count >> 8);
  r[5] = char(count);
  return r;
}

// The type column must begin with the four-digit code, which PassesGroupFilter reads back. The
// padded index makes text order equal index order up to 99999.
QString JournalLine(int index, quint32 time, quint8 type, quint8 subtype, const QByteArray &data,
                    const TJournalDescriptions &d) {
  const QString code = CodeText(type, subtype);
  QString typeColumn = code, dataColumn = HexText(data), name;
  if (FindJournalName(d.ListKod, code, name)) {
    // Must come before the type column is built, since it may cut the parameter list off the name.
    dataColumn = DecodeJournalData(d, code, data, name);
    typeColumn = code + u' ' + name;
  }
  return QString::number(index).rightJustified(5, u'0') + u'\t' + PackedTimeToText(time) + u'\t' +
         typeColumn + u'\t' + dataColumn;
}

// Out is reset on each call, but Raw is only appended to, so successive pages collect in it and
// the caller must clear it to begin a new copy.
TJournalParse ParseJournalAnswer(const QByteArray &answer, const TJournalDescriptions &d, TJournalAnswer &out,
                                 QByteArray &raw) {
  out = {};
  const QByteArray a = answer.left(JournalAnswerLimit);
  if (a.size() < 10 || quint8(a[0]) != 0x01 || quint8(a[1]) != 0x27) return TJournalParse::Bad;
  auto word = [&](int at) { return quint16(quint8(a[at]) << 8 | quint8(a[at + 1])); };
  out.Total = word(2);
  out.UsedMemory = word(4);
  out.First = word(6);
  out.Count = word(8);
  int pos = 10;
  for (int k = 0; k < out.Count; ++k) {
    const int len = RecordLength(a, pos, int(a.size()));
    // Tested before anything is stored, so neither Raw nor the lines receive part of a record.
    if (len == 0 || raw.size() + len > JournalRawCapacity) return TJournalParse::Incomplete;
    raw += a.mid(pos, len);
    out.Lines << LineOfRecord(a, pos, len, out.First + k, d);
    ++out.Parsed;
    pos += len;
  }
  return TJournalParse::Complete;
}

QStringList ParseRawJournal(const QByteArray &raw, const TJournalDescriptions &d) {
  QStringList lines;
  const int end = int(qMin<qsizetype>(raw.size(), JournalRawCapacity));
  int pos = 0;
  while (pos < end) {
    const int len = RecordLength(raw, pos, end);
    if (len == 0) break;
    lines << LineOfRecord(raw, pos, len, int(lines.size()), d);
    pos += len;
  }
  return lines;
}

QString MemoryUseText(int bytes) {
  const int pct = int(std::nearbyint(bytes * 100.0 / 65536.0));
  return QString::number(bytes) + S(u" (") + QString::number(pct) + S(u" %)");
}

QString UsedMemoryText(quint16 used) { return MemoryUseText(used == 0 ? 65336 : used); }

int JournalLineIndex(const QString &line) {
  bool ok = false;
  const int v = line.section(u'\t', 0, 0).trimmed().toInt(&ok);
  return ok ? v : 0;
}

// List must already be ordered by text, as the binary search depends on it. Only identical lines
// are repeats: two with the same index but different data both stay.
void AddSortedUnique(QStringList &list, const QStringList &lines) {
  for (const QString &l : lines) {
    auto it = std::lower_bound(list.begin(), list.end(), l);
    if (it == list.end() || *it != l) list.insert(it, l);
  }
}

void MergeJournalPage(QStringList &list, const QStringList &page) {
  if (page.isEmpty()) return;
  const int a = JournalLineIndex(page.first()), b = JournalLineIndex(page.last());
  qsizetype i = 0;
  while (i < list.size()) {
    const int idx = JournalLineIndex(list[i]);
    if (idx >= a && idx <= b) break;
    ++i;
  }
  while (i < list.size() && JournalLineIndex(list[i]) <= b) list.removeAt(i);
  AddSortedUnique(list, page);
}

QStringList StoredJournalLines(const QStringList &logLines, const QString &name) {
  const QString prefix = S(u"Station journal ") + name.trimmed();
  QStringList out;
  bool inBlock = false;
  for (const QString &line : logLines) {
    // Each heading switches the block on or off until the next, so several blocks of the same name
    // are joined.
    if (line.startsWith(u"Station journal ")) {
      // The name ends at the ", " before the shortcut: "A1" is not "A10".
      inBlock = line == prefix || line.startsWith(prefix + S(u", "));
      continue;
    }
    if (inBlock && !line.isEmpty()) out << line;
  }
  return out;
}

QByteArray JournalLogBlock(const QString &caption, const QStringList &list) {
  QByteArray out = "\r\n" + core::ToCp1250(caption) + "\r\n";
  for (const QString &l : list) out += core::ToCp1250(l) + "\r\n";
  return out;
}

namespace {

// One part of the date filter over the defaults in D, M, Y.
bool ParseFilterDate(const QString &part, int &d, int &m, int &y) {
  const QString t = part.trimmed();
  const qsizetype dot = t.indexOf(u'.');
  // Without a dot the text is a year, and day and month keep the caller's defaults: "2015-2016"
  // runs from 20150101 to 20161231.
  if (dot < 0) {
    y = LeadingNumber(t);
    return true;
  }
  bool ok = false;
  const int day = t.left(dot).trimmed().toInt(&ok);
  if (!ok) return false;
  const qsizetype dot2 = t.indexOf(u'.', dot + 1);
  const QString month = dot2 < 0 ? t.mid(dot + 1) : t.mid(dot + 1, dot2 - dot - 1);
  d = day;
  m = month.trimmed().toInt();
  y = dot2 < 0 ? 0 : LeadingNumber(t.mid(dot2 + 1));
  return true;
}

// year * 10000 + month * 100 + day of a time text; "---" gives 0.
int DateValue(const QString &timeText) {
  const QString date = timeText.trimmed().section(u' ', 0, 0);
  const QStringList f = date.split(u'.');
  if (f.size() < 3) return 0;
  return LeadingNumber(f[2]) * 10000 + LeadingNumber(f[1]) * 100 + LeadingNumber(f[0]);
}

}  // namespace

// Empty text succeeds with Active false. The limits are stored only after parsing has succeeded,
// so a failure also leaves the filter inactive. "5.3.2015" gives 20150305 for both From and To.
bool ParseDateFilter(const QString &text, TDateFilter &out) {
  out = {};
  const QString t = text.trimmed();
  if (t.isEmpty()) return true;
  int d1 = 1, m1 = 1, y1 = 2000, d2 = 31, m2 = 12, y2 = 2099;
  const qsizetype dash = t.indexOf(u'-');
  if (dash >= 0) {
    if (!ParseFilterDate(t.left(dash), d1, m1, y1) || !ParseFilterDate(t.mid(dash + 1), d2, m2, y2))
      return false;
  } else {
    if (!ParseFilterDate(t, d1, m1, y1)) return false;
    d2 = d1, m2 = m1, y2 = y1;
  }
  out.Active = true;
  out.From = y1 * 10000 + m1 * 100 + d1;
  out.To = y2 * 10000 + m2 * 100 + d2;
  return true;
}

std::vector<TJournalGroup> BuildGroupTable(const QStringList &listKod) {
  std::vector<TJournalGroup> out{{0, S(u"All")}};
  for (const QString &raw : listKod) {
    const QString l = raw.trimmed();
    const qsizetype blank = l.indexOf(u' ');
    if (blank < 0) continue;
    const QString code = l.left(blank);
    // The size test comes first because it guards the two index reads. "8100 Access" passes as
    // group 1, "8105 Login" does not.
    if (code.size() < 4 || code[2] != u'0' || code[3] != u'0' || GroupOfLine(code) < 0) continue;
    if (int(out.size()) > MaxJournalGroups) break;
    out.push_back({quint8(GroupOfLine(code)), l.mid(blank + 1).left(80)});
  }
  return out;
}

// A line of another group, or an empty one, ends the table. "8105 Login" below the heading of
// group 1 gives code 5 and the name "Login"; a group that is not found leaves just "All".
std::vector<TJournalGroup> BuildSubgroupTable(const QStringList &listKod, quint8 groupCode) {
  std::vector<TJournalGroup> out{{0, S(u"All")}};
  qsizetype i = 0;
  while (i < listKod.size() && GroupOfLine(listKod[i].trimmed()) != groupCode) ++i;
  for (++i; i < listKod.size() && out.size() < 256; ++i) {
    const QString l = listKod[i].trimmed();
    if (GroupOfLine(l) != groupCode) break;
    const qsizetype blank = l.indexOf(u' ');
    out.push_back({quint8(l.mid(2, 2).toInt(nullptr, 16)), (blank < 0 ? l : l.mid(blank + 1)).left(80)});
  }
  return out;
}

// Bit 7 of the type is masked off as in GroupOfLine: "8105" becomes 0x0105, high 1 and low 5.
// Group 3 is a case apart and takes a range of high values, so "C105" (high 0x41) passes it.
bool PassesGroupFilter(const QString &code, const TJournalGroup *group, const TJournalGroup *subgroup) {
  const int value = code.left(4).toInt(nullptr, 16) & 0x7FFF;
  const int high = value >> 8, low = value & 0xFF;
  if (group) {
    const bool pass = group->Code == 3 ? high >= 0x40 && high <= 0x75 : high == group->Code;
    if (!pass) return false;
  }
  return !subgroup || low == subgroup->Code;
}

// Text order equals time order only with the year first, so each line is rebuilt around such a key
// and turned back afterwards: "5.3.2015 7:08:09" sorts as "20150305 07:08:09" and returns as
// "05.03.2015 07:08:09". A time without a blank is its own key.
void SortJournalByTime(QStringList &list) {
  QStringList keyed;
  for (const QString &line : std::as_const(list)) {
    const QStringList f = line.split(u'\t');
    const QString t = f.value(1).trimmed();
    QString key = t;
    const qsizetype blank = t.indexOf(u' ');
    if (blank >= 0) {
      const QStringList dmy = t.left(blank).split(u'.');
      key = dmy.value(2).rightJustified(4, u'0') + dmy.value(1).rightJustified(2, u'0') +
            dmy.value(0).rightJustified(2, u'0') + u' ' + t.mid(blank + 1).trimmed().rightJustified(8, u'0');
    }
    // The index follows the key, so records with equal times stay in index order.
    AddSortedUnique(keyed, {key + u'\t' + f.value(0) + u'\t' + f.value(2) + u'\t' + f.mid(3).join(u'\t')});
  }
  list.clear();
  for (const QString &k : std::as_const(keyed)) {
    const QStringList f = k.split(u'\t');
    QString time = f[0];
    const qsizetype blank = time.indexOf(u' ');
    if (blank >= 0 && blank == 8)
      time = time.mid(6, 2) + u'.' + time.mid(4, 2) + u'.' + time.left(4) + u' ' + time.mid(9);
    list << f.value(1) + u'\t' + time + u'\t' + f.value(2) + u'\t' + f.mid(3).join(u'\t');
  }
}

// Sorting changes the caller's list, while filtering just leaves rows out of the result. A
// subgroup counts only together with a group.
std::vector<TJournalRow> FilterJournal(QStringList &list, const TJournalView &view) {
  if (view.Order == 1) SortJournalByTime(list);
  if (view.Order == 2) std::sort(list.begin(), list.end());
  const bool filtered = view.Date.Active || view.Group;
  std::vector<TJournalRow> rows;
  for (const QString &line : std::as_const(list)) {
    const QStringList f = line.split(u'\t');
    // Stored indexes start at 0, shown ones at 1. A column missing from the line comes out empty.
    TJournalRow row{QString::number(JournalLineIndex(line) + 1).rightJustified(5, u'0'), f.value(1),
                    f.value(2), f.value(3)};
    if (filtered) {
      if (view.Date.Active) {
        // A record without a date has the value 0, so a lower limit such as 20150101 drops it.
        const int date = DateValue(row[1]);
        if (date < view.Date.From || date > view.Date.To) continue;
      }
      if (view.Group && !PassesGroupFilter(row[2], view.Group, view.Subgroup)) continue;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace diag
