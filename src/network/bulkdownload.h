#pragma once
// Bulk download from the selected stations: statistics, the configuration
// into the network database or the neighbour table, one station after
// another, each tried up to three times, with the results appended to the
// network's result file and the stations that did not answer listed at the
// end. The run is plain logic; the window (ui/tfstazpar.h) shows its lines
// and progress through TBulkOutput.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace qlink {
struct TBufPevix;
}

namespace network {

enum TTypStazeni : int { stazStat = 0, stazPar = 1, stazSousedi = 2 };

// --- statistics
// The request: class 0x81, code 0x04, one data byte 0x04.
QByteArray StatisticsRequest();

struct TStatBlock {
  quint32 A = 0, B = 0, C = 0;  // "TxDat", "NoTxDat", "TxRepDat"
};
struct TStationStatistics {
  std::array<TStatBlock, 4> Blocks{};
  quint8 N = 0;  // an IA
  quint8 P = 0, Q = 0;
};
// The reply's data bytes (class and code first). None when the reply is
// shorter than its fixed layout: such a station counts as not answered.
std::optional<TStationStatistics> DecodeStatistics(const QByteArray &data);
// The four report lines (fields separated by tabs) of a decoded reply.
// DisplayText is the station's; the station whose IA list holds N is
// looked up in the open network.
QStringList StatisticsLines(const TStationStatistics &s, const QString &displayText, const QDateTime &now);
QString PadTo15(const QString &text);

// --- neighbour table
// The two lines per entry of the neighbour reply Message (class and code
// first, Length bytes); only whole eight-byte entries are read.
QStringList NeighbourTableLines(const QByteArray &message, int length, quint16 firstIa);

// --- the run
// How a station is read; each returns success. The statistics read
// defaults to the link's SendRequestAndWaitPacket; the configuration and
// neighbour reads are installed by the subsystems that own them (without
// them those reads fail).
struct TBulkStationAccess {
  std::function<bool(const QByteArray &request, QByteArray &replyData)> ReadStatistics;
  // Reads the configuration of the station at database row Row and stores
  // it into its record; Error gets the station's refusal text.
  std::function<bool(int row, QString &error)> ReadConfiguration;
  // Reads the neighbour table into Message (class and code first).
  std::function<bool(QByteArray &message)> ReadNeighbours;
};
void SetBulkStationAccess(const TBulkStationAccess &access);
TBulkStationAccess &BulkStationAccess();

// What the window shows.
struct TBulkOutput {
  std::function<void(const QString &)> AddLine;  // a new list line
  std::function<void()> RemoveLastLine;
  std::function<void(const QString &)> AppendToLastLine;
  std::function<void(const QString &)> SetInfo;   // LInfo of the neighbour kind
  std::function<void(int all, int ok)> Progress;  // -1 leaves a bar as it is
  std::function<void(int row)> ShowRow;           // the station combo row
  std::function<void(int ms)> Delay;              // the pause between stations
  // The user's stop, kept by the window: the next request's wait clears
  // StopRequest, this stays.
  std::function<bool()> Stopped;
};

struct TBulkResult {
  bool Refused = false;  // serial-number addressing with all stations
  int Successes = 0;
  QList<int> Failed;   // database rows
  QString FailedText;  // the joined list written to the program log
};

class TBulkDownload {
 public:
  TBulkDownload(TTypStazeni kind, TBulkOutput output) : kind_(kind), out_(std::move(output)) {}
  // Runs over the selected stations (Vsechny) or the current one.
  TBulkResult StahniPar(bool vsechny);
  // Adds a line to the list and, without tabs, to the result file.
  void AddReportLine(const QString &text);
  bool ChybaZapisu() const { return chybaZapisu_; }

 private:
  bool openResultFile();
  bool fetch(int row);
  void say(const QString &text);
  bool stopped() const;

  TTypStazeni kind_;
  TBulkOutput out_;
  QFile file_;
  bool chybaZapisu_ = false;
  QString lastError_;
};

}  // namespace network
