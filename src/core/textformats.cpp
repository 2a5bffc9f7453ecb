/*
 * Converts between the program's values and the texts it shows or reads: times, coordinates,
 * paired and named values, hexadecimal numbers and the program version. Coordinates are read by
 * position, two characters each for degrees, minutes and seconds with one separator between,
 * whatever that separator is. The functions keep no state of their own, but UnixTimeToText follows
 * ProgramSwitches and the map grid comes from Settings.
 */
#include "core/textformats.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/obecstrings.h"

namespace core {

namespace {

// Characters Pos..Pos+Len-1 counted from 1, as much of them as exists.
QString copy(const QString &s, int pos, int len) { return s.mid(pos - 1, len); }

// Only 0 to 9, unlike QChar::isDigit, which also accepts digits of other scripts; shownDms
// subtracts '0' and relies on this.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The locale's long time form without the time-zone name.
QString longTimeFormat(const QLocale &locale = QLocale::system()) {
  // Takes out each run of "t" with the blanks before it, so "HH:mm:ss t" becomes "HH:mm:ss".
  static const QRegularExpression zone(QStringLiteral("\\s*t+"));
  return locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
}

}  // namespace

// The time is given in UTC. In the fixed form day and month are not padded but the time is: 0
// gives "1.1.1970 00:00:00".
QString UnixTimeToText(qint64 seconds) {
  const QDateTime dt = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
  const QDate d = dt.date();
  const QTime t = dt.time();
  if (!ProgramSwitches.RespektovatFormatCasu) {
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
  }
  const QLocale locale = QLocale::system();
  QString text = locale.toString(d, QLocale::ShortFormat);
  // In the system's format a time of exactly midnight is left out and the date stands alone.
  if (t != QTime(0, 0)) text += u' ' + locale.toString(t, longTimeFormat());
  return text;
}

// Uses the program's default locale, while UnixTimeToText asks for the system's.
QString LongTimeText(const QTime &time) {
  const QLocale locale;
  return locale.toString(time, longTimeFormat(locale));
}

QString DateTimeText(const QDateTime &when) {
  return QLocale().toString(when.date(), QLocale::ShortFormat) + u' ' + LongTimeText(when.time());
}

// A last character that is not a digit is taken as the hemisphere and put before the seconds mark:
// "50.12.34N" gives "50°12'34N''".
QString FormatCoordDms(const QString &coord) {
  QString hemisphere;
  if (!coord.isEmpty() && !isDigit(coord.back())) hemisphere = coord.back();
  const QString text = copy(coord, 1, 2) + u'°' + copy(coord, 4, 2) + u'\'' + copy(coord, 7, 2) + hemisphere +
                       QStringLiteral("''");
  return text.left(255);
}

QString FormatCoordDots(const QString &coord) {
  return copy(coord, 1, 2) + u'.' + copy(coord, 4, 2) + u'.' + copy(coord, 7, 2);
}

bool ParseDmsBytes(QStringView coord, std::array<quint8, 3> &parts) {
  // Views, not copies: a network's thousands of positions are read at its
  // opening.
  const QStringView c = coord.left(20);
  bool fit = true;
  for (int i = 0; i < 3; ++i) {
    // Parts start at offsets 0, 3 and 6. One that does not fit a byte becomes 0 and makes the
    // result false, but the others are still filled in.
    const qint32 v = TextToIntDef(c.mid(3 * i, 2), 0);
    fit = fit && FitsIn<quint8>(v);
    parts[size_t(i)] = FitsIn<quint8>(v) ? quint8(v) : 0;
  }
  return fit;
}

bool DmsInRange(const std::array<quint8, 3> &parts, bool latitude) {
  if (parts[1] > 59 || parts[2] > 59) return false;
  // Compared in whole seconds, so the limit itself passes and nothing beyond it: 90 degrees of
  // latitude is 324000, and one second more is refused.
  return parts[0] * 3600 + parts[1] * 60 + parts[2] <= (latitude ? 90 : 180) * 3600;
}

namespace {
// Blanks are skipped, so " 5" and "5 " both read as 5 and an empty part as 0. Two digits give at
// most 99, which fits the byte.
bool shownDms(const QString &coord, std::array<quint8, 3> &parts) {
  parts = {};
  for (int i = 0; i < 3; ++i) {
    for (const QChar c : copy(coord, 1 + 3 * i, 2)) {
      if (c == u' ') continue;
      if (!isDigit(c)) return false;
      parts[size_t(i)] = quint8(parts[size_t(i)] * 10 + (c.unicode() - u'0'));
    }
  }
  return true;
}
}  // namespace

bool CoordInRange(const QString &coord, bool latitude) {
  std::array<quint8, 3> parts{};
  return shownDms(coord, parts) && DmsInRange(parts, latitude);
}

// Pads each part to two digits: " 5°07'3 " gives "05.07.03".
QString CoordDotsOfShown(const QString &shown) {
  std::array<quint8, 3> parts{};
  shownDms(shown, parts);
  auto two = [](quint8 v) { return QString::number(v).rightJustified(2, u'0'); };
  return two(parts[0]) + u'.' + two(parts[1]) + u'.' + two(parts[2]);
}

// "12/7" gives 12 and 7. Without a slash both are 0, even when the text is a number.
void SplitSlashPair(QStringView text, qint32 &a, qint32 &b) {
  const qsizetype p = text.indexOf(u'/');
  if (p < 0) {
    a = b = 0;
    return;
  }
  a = TextToIntDef(text.left(p), 0);
  b = TextToIntDef(text.mid(p + 1), 0);
}

// Splits at the first dot: "1.2.3" gives "1" and "2.3". The argument for before must not be the
// same string as text, which is read again after before is set.
void SplitAtDot(const QString &text, QString &before, QString &after) {
  const qsizetype p = text.indexOf(u'.');
  if (p < 0) {
    before.clear();
    after.clear();
    return;
  }
  before = text.left(p);
  after = text.mid(p + 1);
}

void SplitNameValue(const QString &text, QString &name, QString &value) {
  const qsizetype p = text.indexOf(u'=');
  // Without "=" only the name is cleared and value keeps what it held, so the caller has to look
  // at the name.
  if (p < 0) {
    name.clear();
    return;
  }
  name = TrimBlanks(text.left(p));
  value = TrimBlanks(text.mid(p + 1));
}

// Short texts are filled with zeros on the left, so "1F" gives 0x001F; of a longer text only the
// first four characters count.
quint16 Hex4ToWord(QStringView text) {
  // Without copies: a network's address entries are read by the thousands.
  const qsizetype pad = std::max<qsizetype>(0, 4 - text.size());
  quint16 v = 0;
  for (qsizetype i = 0; i < 4; ++i) v = quint16(v << 4 | (i < pad ? 0 : HexDigitValue(text[i - pad])));
  return v;
}

qint32 HexSuffixToInt(QStringView text) {
  if (text.isEmpty()) return 0;
  if (text.back() != u'H' && text.back() != u'h') return TextToInt(text);
  // The digits behind a "0x", in place of the "H".
  constexpr qsizetype kShort = 30;
  // "1FH" is passed on as "0x1F" and gives 31. Up to 30 digits are put together in the buffer on
  // the stack, longer texts in a string.
  const QStringView digits = text.chopped(1);
  if (digits.size() > kShort) return TextToInt(QStringLiteral("0x").append(digits));
  char16_t buf[kShort + 2] = {u'0', u'x'};
  for (qsizetype i = 0; i < digits.size(); ++i) buf[i + 2] = digits[i].unicode();
  return TextToInt(QStringView(buf, digits.size() + 2));
}

void ShowText(const QString &text) { ShowInfo(text); }
void ShowText(const QByteArray &text) { ShowInfo(FromCp1250(text)); }

void ShowSerialPortInitFailed() { ShowInfo(ObecText(resSerialInitFailed)); }

QString GetExeVersion() {
  const QString version = QCoreApplication::applicationVersion();
  if (version.isEmpty()) return QString();
  QStringList parts = version.split(u'.');
  if (parts.size() > 4) return QString();
  // Numbers as a version resource holds them: "1.00" is 1.0.
  for (QString &part : parts) {
    bool ok = false;
    const uint number = part.toUInt(&ok);
    if (!ok) return QString();
    part = QString::number(number);
  }
  while (parts.size() < 4) parts.append(QStringLiteral("0"));
  return parts.join(u'.');
}

int GetMapGridX() { return Settings.Rastr.x; }
int GetMapGridY() { return Settings.Rastr.y; }

void GetFirstMarkedRowText(const MarkedRowGrid *grid, QString &text) {
  text.clear();
  if (!grid) return;
  // Row 0 is not looked at. The text comes from column 1 of the first marked row, cut to 32
  // characters, and stays empty when no row is marked.
  for (int row = 1; row < grid->RowCount(); ++row) {
    if (grid->RowMarked(row)) {
      text = grid->Cell(1, row).left(32);
      return;
    }
  }
}

}  // namespace core
