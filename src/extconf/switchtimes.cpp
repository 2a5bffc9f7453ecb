/*
 * Moves a year of switching times, the source file's name and the register codes between a
 * TOsvetlExtCFG, a block of tagged entries and a text file. The block stores day 1 as clock times
 * and each later day as a signed change in minutes, so DecodeSwitchingConfig adds up what
 * EncodeSwitchingConfig subtracts. ParseSwitchingTimesText fills the name and the times from text,
 * using DayOfDateText to find the day and ParseTimeOfDay for each time. Days and registers are
 * counted from 1, and index 0 of their arrays is not used.
 */
#include "extconf/switchtimes.h"

#include <QList>
#include <QStringList>
#include <algorithm>

#include "core/cp1250.h"
#include "core/textfile.h"
#include "core/translate.h"
#include "extconf/blockcursor.h"

namespace extconf {

namespace {
using core::Tr;
}  // namespace

QString SwitchRegisterLabel(int i) {
  static const char *const labels[SwitchRegisters] = {
      "Doba čít. dod+odb v Tx",     "Odběr + dodávka v Tx",
      "Momentální činný výkon L1",  "Momentální činný výkon L2",
      "Momentální činný výkon L3",  "Maximum činného výkonu",
      "Maximální výkon ve fázi L1", "Maximální výkon ve fázi L2",
      "Maximální výkon ve fázi L3", "Maximální proud",
      "Maximální proud ve fázi L1", "Maximální proud ve fázi L2",
      "Maximální proud ve fázi L3", "Efektivní napětí L1",
      "Efektivní napětí L2",        "Efektivní napětí L3",
      "Ief L1+L2+L3 se znaménky",   "Efektivní proud L1",
      "Efektivní proud L2",         "Efektivní proud L3",
      "Okamžitý účiník L1",         "Okamžitý účiník L2",
      "Okamžitý účiník L3"};
  // The labels contain accented letters in UTF-8, so they need fromUtf8; a number outside the
  // range gives an empty string.
  return i >= 1 && i <= SwitchRegisters ? QString::fromUtf8(labels[i - 1]) : QString();
}

void SplitMinutes(quint16 minutes, quint8 &hour, quint8 &minute) {
  hour = quint8(minutes / 60);
  minute = quint8(minutes % 60);
}

void DecodeSwitchingConfig(const QByteArray &data, TOsvetlExtCFG &record) {
  record = TOsvetlExtCFG{};
  QByteArray copy = data;
  TBlockCursor c = BlockCursor(copy);
  while (c.Remaining > 0) {
    const quint8 tag = BufGetByte(c);
    const quint16 length = BufGetWord(c);
    if (tag == 1) {
      BufGetText(c, length, record.JmenoSouboru);
    } else if (tag == 2 && length == SwitchTimesLength) {
      TCasOsvetl &d1 = record.Casy[1];
      d1.HodZap = BufGetByte(c);
      d1.MinZap = BufGetByte(c);
      d1.HodVyp = BufGetByte(c);
      d1.MinVyp = BufGetByte(c);
      // Running switch-on and switch-off times in minutes since midnight, carried from day to day.
      quint16 a = quint16(d1.HodZap * 60 + d1.MinZap), b = quint16(d1.HodVyp * 60 + d1.MinVyp);
      for (int d = 2; d <= SwitchDays; ++d) {
        // The byte is signed: after 16:30 (990 minutes) a byte FE means -2 and gives 988, which is
        // 16:28.
        a = quint16(a + qint8(BufGetByte(c)));
        b = quint16(b + qint8(BufGetByte(c)));
        TCasOsvetl &day = record.Casy[size_t(d)];
        SplitMinutes(a, day.HodZap, day.MinZap);
        SplitMinutes(b, day.HodVyp, day.MinVyp);
      }
    } else if (tag >= 3 && tag <= 25) {
      // Tags 3 to 25 are registers 1 to 23.
      BufGetText(c, length, record.ParamAlarm[size_t(tag - 2)]);
    } else {
      if (tag == 2) record.Casy = TPoleCasuOSVETL{};
      // Step over data this reader does not know.
      if (length > c.Remaining) break;
      c.Pos += length;
      c.Remaining = quint16(c.Remaining - length);
    }
  }
}

bool EncodeSwitchingConfig(const TOsvetlExtCFG &record, QByteArray &block, QString *error, int capacity) {
  const auto refuse = [error](const QString &why) {
    if (error) *error = why;
    return false;
  };
  // Lengths are checked on the Windows-1250 bytes that are written, not on characters. The limit
  // is 255 because the high byte of these length words is always written as 0.
  const QByteArray name = core::ToCp1250(record.JmenoSouboru);
  if (name.size() > 255) return refuse(Tr("File name is too long."));
  for (int i = 1; i <= SwitchRegisters; ++i)
    if (core::ToCp1250(record.ParamAlarm[size_t(i)]).size() > 255)
      return refuse(Tr("Register code is too long: ") + SwitchRegisterLabel(i));
  QByteArray b;
  b.append('\x01').append('\0').append(char(name.size())).append(name);
  // Tag 2 and the length 02DC, high byte first: 732 = 4 bytes for day 1 + 364 days of 2 bytes.
  b.append('\x02').append('\x02').append('\xDC');
  const TCasOsvetl &d1 = record.Casy[1];
  b.append(char(d1.HodZap)).append(char(d1.MinZap)).append(char(d1.HodVyp)).append(char(d1.MinVyp));
  for (int d = 2; d <= SwitchDays; ++d) {
    const TCasOsvetl &p = record.Casy[size_t(d - 1)], &n = record.Casy[size_t(d)];
    // Differences do not wrap at midnight: going from 23:50 to 0:10 counts as -1420 minutes and is
    // refused.
    const int da = (n.HodZap * 60 + n.MinZap) - (p.HodZap * 60 + p.MinZap);
    const int db = (n.HodVyp * 60 + n.MinVyp) - (p.HodVyp * 60 + p.MinVyp);
    if (da < -128 || da > 127 || db < -128 || db > 127)
      return refuse(Tr("Switching times of day ") + DayOfYearText(d) +
                    Tr(" differ from the day before by more than 127 minutes."));
    b.append(char(da)).append(char(db));
  }
  for (int i = 1; i <= SwitchRegisters; ++i) {
    const QByteArray code = core::ToCp1250(record.ParamAlarm[size_t(i)]);
    b.append(char(i + 2)).append('\0').append(char(code.size())).append(code);
  }
  if (b.size() > capacity) return refuse(Tr("Extended configuration is too long."));
  // The result is handed over only here, so a refusal leaves the caller's block unchanged.
  block = b;
  return true;
}

bool ParseTimeOfDay(const QString &text, quint8 &hour, quint8 &minute) {
  const qsizetype colon = text.indexOf(u':');
  if (colon < 0) return false;
  // Stored as bytes without a range test, as the files of earlier versions
  // are read: a number keeps its low 8 bits.
  hour = quint8(text.left(colon).trimmed().toInt());
  minute = quint8(text.mid(colon + 1).trimmed().toInt());
  return true;
}

QString DayOfYearText(int day) {
  static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Day 60 loses 31, then 28, and ends as day 1 of month index 2: "1.3.". The loop stops at
  // December, so the table is not overrun.
  int m = 0;
  while (m < 11 && day > lengths[m]) day -= lengths[m++];
  return QStringLiteral("%1.%2.").arg(day).arg(m + 1);
}

int DayOfDateText(const QString &text) {
  // "d.m." as the grid shows it; a leading zero, a missing last point or a
  // year after it ("1.1.2025") are the same date.
  const QStringList parts = text.split(u'.');
  // "1.1." splits into three parts with an empty last one, "1.1" into two.
  if (parts.size() < 2 || parts.size() > 3) return 0;
  // Only plain digits of limited length pass, so the toInt calls below cannot meet a sign or
  // overflow.
  const auto digits = [](const QString &s, int most) {
    return !s.isEmpty() && s.size() <= most &&
           std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  };
  if (!digits(parts[0], 2) || !digits(parts[1], 2) ||
      (parts.size() == 3 && !parts[2].isEmpty() && !digits(parts[2], 4)))
    return 0;
  static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int day = parts[0].toInt(), month = parts[1].toInt();
  if (month < 1 || month > 12 || day < 1 || day > lengths[month - 1]) return -1;
  // Reverses DayOfYearText: "1.3." gives 1 + 31 + 28 = 60.
  int d = day;
  for (int m = 0; m < month - 1; ++m) d += lengths[m];
  return d;
}

// Days the text does not name keep the times already in the record, and the register codes are not
// touched. Empty input changes nothing and returns 0.
int ParseSwitchingTimesText(const QByteArray &fileBytes, TOsvetlExtCFG &record) {
  QList<QByteArray> lines = core::Cp1250OfTextFile(fileBytes).split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (lines.isEmpty()) return 0;
  QString first = core::FromCp1250(lines[0]);
  if (first.endsWith(u'\r')) first.chop(1);
  record.JmenoSouboru = first;
  const auto separator = [](const QString &s) {
    qsizetype at = s.indexOf(u' ');
    return at >= 0 ? at : s.indexOf(u'\t');
  };
  // d is the day an undated line would go to; unread holds the first line with a bad time.
  int d = 1, unread = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString line = core::FromCp1250(lines[i]).trimmed();
    qsizetype at = separator(line);
    const QString dateField = at < 0 ? line : line.left(at);
    QString rest = at < 0 ? QString() : line.mid(at + 1).trimmed();
    // A line goes to the day its date names, else to the day after the
    // line before. A line with neither a date nor a time (a heading, a
    // comment, a blank line) is no day; nor is a date the year lacks.
    const int dated = DayOfDateText(dateField);
    if (dated < 0 || (dated == 0 && !rest.contains(u':'))) continue;
    if (dated > 0) d = dated;
    at = separator(rest);
    // A day's line without both times keeps that day's times.
    if (at >= 0) {
      TCasOsvetl &day = record.Casy[size_t(d)];
      // A time without ":" keeps the day's time as it was.
      const bool on = ParseTimeOfDay(rest.left(at), day.HodZap, day.MinZap);
      const bool off = ParseTimeOfDay(rest.mid(at + 1).trimmed(), day.HodVyp, day.MinVyp);
      // i counts from 0 and the reported line from 1; later bad lines do not replace the first.
      if ((!on || !off) && unread == 0) unread = int(i) + 1;
    }
    // Moves on even when the line had no times: after a line dated "3.1." an undated one goes to
    // day 4.
    if (d < SwitchDays) ++d;
  }
  return unread;
}

}  // namespace extconf
