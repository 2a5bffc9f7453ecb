#pragma once
// Installation of stations from the network database: the ".SCF" log that
// lets a later run skip the stations already installed, the choice of the
// next station to install, and the run over the selected stations. The
// work on one station (read, compare, write, verify, store) is done by the
// station installer the configuration transfer installs.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

#include "params/stationimage.h"

namespace params {

// The log in the station folder: the open network's name with ".SCF", or
// "NONAME.SCF".
QString ScfFileName();
// Identification line of map station N.
QString ScfIdLine(int n, const QDateTime &now);
// " OK <text> <date time>" or "ERROR <text> <date time>".
QString ScfResultLine(bool ok, const QString &text, const QDateTime &now);
// Serial numbers whose last result in the log is OK. A missing log is
// created empty. False with the reason when it cannot be read or created.
bool LoadScfResults(const QString &path, QSet<qint32> &finished, QString *error = nullptr);
bool AppendScfLine(const QString &path, const QString &line, QString *error = nullptr);

// The outcome of installing one station.
struct TInstallOutcome {
  bool Success = false;   // installed, identical or verified
  bool Finished = false;  // not to be tried again in this run
  QString Text;           // the result text of the log line
};
// Installs map station N (Bulk: one of several, the log written by the
// caller); Log adds a line to the window.
using StationInstaller =
    std::function<TInstallOutcome(int n, bool bulk, const std::function<void(const QString &)> &log)>;
void SetStationInstaller(StationInstaller installer);
const StationInstaller &CurrentStationInstaller();

// What the window shows.
struct TInstallOutput {
  std::function<void(const QString &)> Log;      // Memo1
  std::function<void(const QString &)> Caption;  // the window caption
  std::function<void(int percent)> BulkProgress;
  std::function<void(int percent)> StepProgress;  // Pravitko: the current station
};

class TInstallation {
 public:
  explicit TInstallation(TInstallOutput out) : out_(std::move(out)) {}

  // Selected stations with a serial number within the database that can
  // be reached (at least 1).
  int CountStationsToInstall() const;
  // Prepares a bulk run: reads the log and finds the first station
  // (setting TargetIa). False when there is none.
  bool PrepareBulk(QString *error = nullptr);
  // The whole bulk run, until no station remains or Stop.
  void RunBulk();
  // One station: the current combo station through the cable.
  bool RunOne();

  bool StopFunkce = false;
  int PocetVybranych = 1;
  int SkutecneLadovanych = 1;
  int HromadneUspechu = 0;
  int AktuIndexStanice = 0;
  bool PrvniKolo = true;
  std::vector<quint8> VysledkyFW;  // by map station, 1 = finished
  QString LogPath;

 private:
  bool NextStationToInstall(int from);
  bool AdvanceStationToInstall();
  bool takeable(int n);
  void logScf(const QString &line);
  void log(const QString &text) {
    if (out_.Log) out_.Log(text);
  }
  void UpdateBulkProgress();

  TInstallOutput out_;
  bool writeFailed_ = false;
};

// The installation of map station N from its record (record N of the
// network database): read, compare, write the record's configuration with
// defaults for what it lacks, verify by reading back and store. This is
// the installer InstallInstallationServices sets.
TInstallOutcome InstallCurrentStation(int n, bool bulk, const std::function<void(const QString &)> &log);
// Ports whose protocol the module does not take, or LISTCOM.PAR does not
// know, are reset (0x0009 serial, 0xFFFF Ethernet) with their defaults.
void CheckPortProtocols(const std::function<void(const QString &)> &log);
// Relay tables of the record for other networks than the active one.
void CopyForeignRelayTables();
// "IA(NA)" items joined with ",".
QString AddressListText(const TProm98 &image);

// The configuration kind of the bulk download: reads the station and
// stores its configuration into its record Row of the network database.
bool ReadConfigurationIntoRecord(int row, QString &error);

// Installs the per-station installation step and the bulk download's
// configuration read (start-up; tests).
void InstallInstallationServices();

}  // namespace params
