#pragma once
// The radio traffic monitoring window: switches a station into monitoring
// mode, shows one line per frame it reports (page "Messages"), writes the
// lines to the network's monitoring file, shows the channel use and keeps
// the table of the stations heard (page "Station").

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <vector>

#include "diag/monitordecoder.h"
#include "diag/monitorstations.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTabWidget;

namespace controls {
class TNumEdit;
}

namespace diag {

// Local (the station on the cable) or remote monitoring: the question
// "Are you sure to start remote monitoring?".
class TfMonOt : public QDialog {
  Q_OBJECT
 public:
  explicit TfMonOt(QWidget *parent = nullptr);
  enum Answer { Remote = 10, Local = 11 };
  // True for local monitoring; Preruseno when the operator cancelled.
  static bool JeMonitorLinkou(bool &preruseno);
};

class TfMon : public QDialog {
  Q_OBJECT
 public:
  explicit TfMon(QWidget *parent = nullptr);
  ~TfMon() override;

  // One whole monitoring run; returns when the window has closed.
  void MonitoringVF(bool aQelMon);
  // What the communication window hands over while monitoring runs.
  void ObsluhaMonitoring();
  void AddMonitorLine(const QString &text);
  // Puts the lines added since the last tick into the list.
  void FlushListLines();
  void UpdateMonitoredStation(quint16 net, quint16 ia, quint8 level);
  // Opens the monitoring text file for appending (created when missing);
  // the message to show, empty when it is open.
  QString OpenMonitorFile(const QString &path);

  TMonitorDecoder Decoder;
  TMonitoredStations Stations;
  bool FLinkou = false;
  bool FModQelMon = false;
  qint32 PocRadkuMon = 0;
  quint32 PocSec = 1;
  qint32 GMonSec = 0;

  // Status bar texts (panels 0 to 3).
  QString ChannelText() const;
  QString ElapsedText() const;
  void RefreshStatus();
  void Timer1Timer();
  void Timer2Timer();

 protected:
  bool event(QEvent *e) override;

 private:
  void FillStationRow(int row);
  void FillStationGrid();
  void ClearStationTable();
  void DefFileClick();
  void SortClick();
  void SaveClick();
  void EraseClick();
  void FileLine(const QString &text);
  // A station heard by the decoder: the table now, its grid row on the tick.
  void NoteStationHeard(quint16 net, quint16 ia, quint8 level);

  QTabWidget *PageControl1;
  QLabel *Label1;
  QListWidget *List;
  QLineEdit *eCisloRadku;
  QTableWidget *Grid;
  controls::TNumEdit *eFiltrSite;
  QStatusBar *StatusBar1;
  QProgressBar *Gauge;
  QLabel *Panel0, *Panel1;
  QPushButton *Panel2, *Panel3;
  QTimer *Timer1, *Timer2;
  QTimer *flushTimer_;
  QStringList pendingLines_;
  QElapsedTimer start_;
  QFile FTXTMon;
  bool inRemote_ = false;
  bool inLocal_ = false;
  int splitTicks_ = 0;  // quiet ticks within a local frame
  std::vector<int> dirtyRows_;
};

// The window of the program run (created on first use).
TfMon &fMon();
// Sends the monitoring request with Mode (1 headers with data, 9 headers
// only, 0 off); the request's result byte.
quint8 SetMonitoringMode(quint8 mode);

}  // namespace diag
