#pragma once
// Station time and coordinate texts, short parsers of the windows, plain
// text messages, the program version and the map grid steps.

#include <QByteArray>
#include <QString>

class QDateTime;
class QTime;
#include <array>

namespace core {

// Seconds after 1970-01-01 00:00:00 (no time-zone change). With
// ProgramSwitches.RespektovatFormatCasu: the system's short date and long
// time (no time at exactly midnight); without: "1.1.1970 00:00:00".
QString UnixTimeToText(qint64 seconds);

// A moment as the log and file lines carry it: the short date and the long
// time (seconds included, no zone name) of the locale, which is the system's
// unless a default was set.
QString DateTimeText(const QDateTime &when);
// The long time alone, no zone name.
QString LongTimeText(const QTime &time);

// "4915N" style coordinates "DD?MM?SS[H]": "49°15'30N''" and "49.15.30".
QString FormatCoordDms(const QString &coord);
QString FormatCoordDots(const QString &coord);
// Characters 1-2, 4-5 and 7-8 as whole numbers (0 when not one). False
// when one is negative (that part then 0).
bool ParseDmsBytes(QStringView coord, std::array<quint8, 3> &parts);
// Whether degrees, minutes and seconds name a point of the globe: minutes
// and seconds 0..59, at most 90 degrees of latitude or 180 of longitude.
bool DmsInRange(const std::array<quint8, 3> &parts, bool latitude);
// The same of the digits at characters 1-2, 4-5 and 7-8 (blanks read as 0);
// false for any other character there.
bool CoordInRange(const QString &coord, bool latitude);
// "DD.MM.SS" of what a masked coordinate edit shows, each field read as
// CoordInRange reads it: a field edited to "5 " is 05, not cut apart.
QString CoordDotsOfShown(const QString &shown);

// "12/34": 12 and 34 (0 for a part that is no number); both 0 without "/".
void SplitSlashPair(QStringView text, qint32 &a, qint32 &b);
// The texts around the first "."; both empty without one.
void SplitAtDot(const QString &text, QString &before, QString &after);
// Trimmed texts around the first "="; without one Name is empty and Value
// is left as it was.
void SplitNameValue(const QString &text, QString &name, QString &value);
// Four hex digits (zeros in front of a shorter text; more are ignored).
quint16 Hex4ToWord(QStringView text);
// A last "H"/"h" marks hex: "1Fh" is 31, "1F" is 1.
qint32 HexSuffixToInt(QStringView text);

// A plain message box with the text.
void ShowText(const QString &text);
void ShowText(const QByteArray &text);  // Windows-1250 text
void ShowSerialPortInitFailed();

// The program's version as "major.minor.release.build", empty when the
// program has none.
QString GetExeVersion();

int GetMapGridX();
int GetMapGridY();

// The parameter grid as far as GetFirstMarkedRowText reads it: one mark per
// row and the cell texts. Rows and columns count from 0.
class MarkedRowGrid {
 public:
  virtual ~MarkedRowGrid() = default;
  virtual int RowCount() const = 0;
  virtual bool RowMarked(int row) const = 0;
  virtual QString Cell(int column, int row) const = 0;
};

// Column 1 of the first marked row among rows 1 .. RowCount-1, cut to 32
// characters; empty when none is marked or no grid is given.
void GetFirstMarkedRowText(const MarkedRowGrid *grid, QString &text);

}  // namespace core
