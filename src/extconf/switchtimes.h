#pragma once
// The extended configuration of protocol 2915 (public lighting): two
// switching times for each day of a 365-day year, the name of the file
// they came from and 23 register codes read from an electricity meter.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

namespace extconf {

constexpr int SwitchDays = 365;
constexpr int SwitchRegisters = 23;
constexpr int SwitchTimesLength = 732;

struct TCasOsvetl {
  quint8 HodZap = 0, MinZap = 0, HodVyp = 0, MinVyp = 0;
  bool operator==(const TCasOsvetl &) const = default;
};
using TPoleCasuOSVETL = std::array<TCasOsvetl, SwitchDays + 1>;     // [1..365]
using TPoleAlarmOSVETL = std::array<QString, SwitchRegisters + 1>;  // [1..23]

struct TOsvetlExtCFG {
  QString JmenoSouboru;
  TPoleCasuOSVETL Casy{};
  TPoleAlarmOSVETL ParamAlarm{};
};

// The label of register I (1..23).
QString SwitchRegisterLabel(int i);

// Entries of unknown tag, and a times entry of another length, are
// stepped over (the latter clears all times).
void DecodeSwitchingConfig(const QByteArray &data, TOsvetlExtCFG &record);
// False (with Error) when a day differs from the day before by more than
// a signed byte of minutes or a text is longer than 255 bytes.
bool EncodeSwitchingConfig(const TOsvetlExtCFG &record, QByteArray &block, QString *error = nullptr,
                           int capacity = 2044);

// (m div 60, m mod 60) of the unsigned 16-bit m.
void SplitMinutes(quint16 minutes, quint8 &hour, quint8 &minute);
// "h:m": hour before the first ":", minute after it; 0 where not a number.
// A text without ":" leaves both as they were and answers false.
bool ParseTimeOfDay(const QString &text, quint8 &hour, quint8 &minute);
// "d.m." of day 1..365 (February with 28 days).
QString DayOfYearText(int day);
// The day 1..365 a date text "d.m." names; 0 when the text is no date, -1
// when it is one the 365-day year lacks (29.2., 31.4.).
int DayOfDateText(const QString &text);

// The switching-times text file: line 1 the name, then "date time time"
// lines (blank or tab separated), each on the day of its date; a line whose
// first field is no date goes to the day after the line before, and days
// past the year's end overwrite day 365. Returns the number of the first
// line (from 1) with a time that is not hours:minutes, which keeps the
// day's time as it was; 0 when every time was read.
int ParseSwitchingTimesText(const QByteArray &fileBytes, TOsvetlExtCFG &record);

}  // namespace extconf
