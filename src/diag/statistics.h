#pragma once
// RF statistics of a station: the reply to class 0x81, code 0x04 (one day
// of counters for type 0, four days for type 4) decoded into row texts,
// the lines of the statistics file and "Stat.txt", and the differences
// between two basic readings. The window is ui/tfstat.h.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace diag {

constexpr int StatDayRecord = 125;
constexpr int StatRows = 49;  // rows 0..48, row 0 unused
// Bytes of a reply with Days days (class and code included).
constexpr int StatReplyLength(int days) { return 37 + StatDayRecord * days; }
// Days of a statistics type: 4 when bit 2 is set, else 1.
inline int StatDays(int type) { return (type & 4) ? 4 : 1; }

// 32-bit station time: year - 1990, month, day, hour, minute, second; 0 is
// "---". Day 5, month 3, year 26, 7:04:09 gives "  5.3.2016 7:04:09".
QString PackedTimeToText(quint32 t);

struct TStatDecoded {
  int Days = 1;
  // [day 1..4][row 1..48]
  std::array<std::array<QString, StatRows>, 5> StatRowText{};
  QString Swtch, Com1, Com2, Com3, Battery;
  QString ModuleLabel;  // "Repair Bits" or "PPPReconection"
};

enum class TStatStatus { Complete, Incomplete };
// Decodes the reply Data (class first); Incomplete, with nothing read past
// the end, when it is shorter than the record of Days days. ModuleKind
// gives the kind (1 or 2) of the module id's low 5 bits.
TStatStatus DecodeStatistics(const QByteArray &data, int days, TStatDecoded &out);
// The kind of the first module table entry with an id of these low 5 bits,
// 1 when none has one.
int ModuleKindOfLowBits(quint8 lowBits);

// The report lines.
QStringList StatHeaderLines(const TStatDecoded &d, const QString &pcTime);  // statistics file only
QStringList StatBodyLines(const TStatDecoded &d);                           // both files, dashes last

// The rows with a value edit in the basic view: row (or -1..-5 for SWTCH,
// Com1, Com2, Com3, Battery), its page (1..3), place on the page (1..) and
// label.
struct TStatField {
  int Row;
  int Page;
  int Place;
  const char16_t *Label;
};
const std::array<TStatField, 39> &StatFields();
QString StatFieldText(const TStatDecoded &d, const TStatField &f, int day = 1);

// The differences of basic readings.
class TStatDifferences {
 public:
  // Takes the reading; the texts of the differences (empty on the first).
  std::array<QString, StatRows> Take(const TStatDecoded &d);
  void Restart() { first_ = true; }
  bool First() const { return first_; }

 private:
  bool first_ = true;
  std::array<double, 196> StatR0{}, StatR1{};
};

// The station line of the window caption and the statistics file: the
// main window's current station, or the one of IA Station when a reading is
// another one's (a station the map lacks named by its IA alone); or of
// station Row of the network, or, where Row is not one (0), of the name
// Otherwise.
QString StatStationLine(std::optional<quint16> station = std::nullopt);
QString StatStationLine(int row, const QString &otherwise);

// Writes the reading: appended to the network's statistics file (or the
// program log) and rewritten into "Stat.txt" in Folder. False with the
// reason when "Stat.txt" cannot be written.
bool WriteStatistics(const TStatDecoded &d, const QString &stationLine, const QString &pcTime,
                     const QString &folder, QString *error = nullptr);

}  // namespace diag

namespace diag {

// Sends 0x81, 0x04, Type to TargetIa and waits for the answering packet;
// True with its message data (class first) in Data. Refused, when given,
// tells whether the station refused the request.
bool ReadStatistics(int type, QByteArray &data, bool *refused = nullptr);

}  // namespace diag
