/*
 * Moves the station clock between StationClock in the shared image, the editor's texts and seven
 * BCD configuration bytes. Both setters fill StationClock first and then call
 * WriteStationClockBytes, which encodes from there and not from their arguments. They do no range
 * check themselves, so ClockTextsInRange has to run before SetStationClockFromTexts if bad texts
 * are to be refused.
 */
#include "params/stationtime.h"

#include <algorithm>

#include "params/paramconversions.h"
#include "params/stationimage.h"

namespace params {

namespace {
// Keeps the last two decimal digits: 59 gives 0x59 and 123 gives 0x23.
quint8 toBcd(int v) { return quint8(((v / 10) % 10) << 4 | (v % 10)); }

// The number before the first non-digit; 0 for none.
int leadingNumber(const QString &text) {
  int n = 0;
  for (QChar c : text) {
    if (!c.isDigit()) break;
    // The callers pass at most four characters, so n cannot overflow.
    n = n * 10 + c.digitValue();
  }
  return n;
}
QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
}  // namespace

QString StationClockDateText() {
  const auto &c = StationImage.StationClock;
  return two(c[2]) + u'.' + two(c[1]) + u'.' + QString::number(ClockYear(c[0]));
}

QString StationClockTimeText() {
  const auto &c = StationImage.StationClock;
  return two(c[4]) + u':' + two(c[5]) + u':' + two(c[6]);
}

bool WriteStationClockBytes(const TEditPar &par) {
  quint8 *b = ConfigBytes(AdjustedParamPos(par), 7);
  if (!b) return false;
  const auto &c = StationImage.StationClock;
  const quint8 bytes[7] = {toBcd(c[0]), toBcd(c[1]), toBcd(c[2]), 0xFF,
                           toBcd(c[4]), toBcd(c[5]), toBcd(c[6])};
  std::copy(std::begin(bytes), std::end(bytes), b);
  return true;
}

bool ClockTextsInRange(const QString &date, const QString &time, int &field) {
  struct Part {
    QString text;
    int min, max, field;
  };
  // The clock keeps two digits of the year, shown as 1990..2089: 1985
  // would come back as 2085, a three-digit 202 as 2002.
  const Part parts[] = {{date.mid(0, 2), 1, 31, 0},      {date.mid(3, 2), 1, 12, 0},
                        {date.mid(6, 4), 1990, 2089, 0}, {time.mid(0, 2), 0, 23, 1},
                        {time.mid(3, 2), 0, 59, 1},      {time.mid(6, 2), 0, 59, 1}};
  for (const Part &p : parts) {
    // A part without a digit skips the check: a blank day passes, while 00 reads as 0 and is
    // refused for being below 1.
    const bool typed = std::any_of(p.text.cbegin(), p.text.cend(), [](QChar c) { return c.isDigit(); });
    const int v = leadingNumber(p.text.trimmed());
    if (typed && (v < p.min || v > p.max)) {
      field = p.field;
      return false;
    }
  }
  return true;
}

void SetStationClockFromTexts(const TEditPar &par, const QString &date, const QString &time) {
  // A leading zero deleted leaves " 8": it is the 8 shown, as the range
  // check reads it, not 0.
  const auto at = [](const QString &text, int from, int n) {
    return leadingNumber(text.mid(from, n).trimmed());
  };
  auto &c = StationImage.StationClock;
  // Keeps the two digits the clock has room for: 2024 is stored as 24.
  c[0] = quint8(at(date, 6, 4) % 100);
  c[1] = quint8(at(date, 3, 2));
  c[2] = quint8(at(date, 0, 2));
  c[4] = quint8(at(time, 0, 2));
  c[5] = quint8(at(time, 3, 2));
  c[6] = quint8(at(time, 6, 2));
  WriteStationClockBytes(par);
}

// Takes the date and time parts as the QDateTime holds them, without converting the time zone, so
// the caller decides which time the station gets.
void SetStationClockFrom(const TEditPar &par, const QDateTime &utc) {
  auto &c = StationImage.StationClock;
  const QDate d = utc.date();
  const QTime t = utc.time();
  c[0] = quint8(d.year() % 100);
  c[1] = quint8(d.month());
  c[2] = quint8(d.day());
  c[4] = quint8(t.hour());
  c[5] = quint8(t.minute());
  c[6] = quint8(t.second());
  WriteStationClockBytes(par);
}

}  // namespace params
