#pragma once
// Cyclic ping: the stations selected on the map pinged one after another
// in an endless cycle, counting per station the pings sent ("Attempts")
// and the correct answers ("Successes"). Frames come from the ping's
// builder; answers are recognised in the packets the terminal window's
// decoder hands over. The window is ui/tfcyklping.h.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "diag/ping.h"
#include "link/packetring.h"

namespace diag {

// The IA list text as the list shows it: its first 7 characters and ".."
// when longer ("12,40,41" gives "12,40,4..").
QString CyclicIaText(const QString &iaText);
// The number before the first comma; none when that is no number or
// past 16 bits.
std::optional<quint16> CyclicFirstIa(const QString &iaText);
QString CyclicRowText(const QString &shortcut, const QString &iaText, const QString &name);
// Field 4 (attempts) or 5 (successes) of a row, one up.
QString CountCyclicColumn(const QString &row, int field);
// The decoder's packet carries the counting payload of L bytes (never read
// past its data) and comes from Ia, or in serial-number addressing (Serial
// above 0) from the station of that serial number.
bool CyclicAnswerAccepted(const qlink::TLastQel98Packet &p, int length, quint16 ia, qint32 serial = 0);

// What the cyclic ping window shows.
class TCyclicPingDisplay {
 public:
  virtual ~TCyclicPingDisplay() = default;
  virtual void SetRow(int row, const QString &text) = 0;  // 1-based
  virtual void SelectRow(int row) = 0;
  virtual void SetStatus(int panel, const QString &text) = 0;
  virtual void SetGauge(int position) = 0;
  virtual int EditDelka() const = 0;
};

class TCyclicPing {
 public:
  explicit TCyclicPing(TCyclicPingDisplay &display);
  ~TCyclicPing();

  // One row per selected station of the main window's combo; stations
  // whose IA is no number are left out and named in one warning.
  void FillList();
  // Start: False (after the message) with an empty list.
  bool Start();
  void Stop() { StavCyklPing = 0; }
  void StepCyclicPing();

  QStringList Rows;
  QList<quint16> LogAdrCyklPing;  // [0] is row 1
  QList<int> StationRows;         // the combo row of each list row
  int IndexCyklPing = 0;
  quint8 StavCyklPing = 0;
  quint32 StartMS = 0;

 private:
  void next();
  void count(int field);
  qint32 targetSerial_ = 0;  // the pinged row's station in serial-number addressing
  class Display;
  TCyclicPingDisplay &d_;
  std::unique_ptr<Display> pingDisplay_;
  std::unique_ptr<TPing> ping_;
};

}  // namespace diag
