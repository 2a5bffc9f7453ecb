#pragma once
// Writing the tables kept in the network database into stations: the
// routing tables of all ports (request 01 06 with sections 0x30 + port) or
// the fixed relay table of the active network (section 0x40), station by
// station with a read first, three tries of each step and a summary of
// the stations not served.
//
// The station image's RouteTables receive what the station reports (with
// Exist for every port it answered); SavedRouteTables hold the tables to
// be written.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

#include "core/arrayofbyte.h"

namespace network {
class TDBXML;
}

namespace routing {

constexpr quint8 TableWriteControl = 0x19;
// Positions of the request buffer a request may use.
constexpr int MaxRequestLength = 2148;

// Request builders: the length, 0 when the request does not fit.
int BuildRoutingWriteRequest(core::Pole2048 &request, int ports);
int BuildRelayWriteRequest(core::Pole2048 &request, quint8 flags, quint16 na, const QByteArray &relayBytes);

// Every port 1..Ports of the reported set without a well-formed table
// (… FF 90 ID, ID at most 32) gets the empty table 01 FF 90 00.
void EnsureRoutingTablesValid(int ports);
bool RoutingTablesUnchanged();
void CopyRequestedFlags();
// Reads the routing tables of ports 1..Ports (at most 15) into the
// reported set.
bool ReadRoutingTablesFromStation(int ports);
bool SendRoutingTables(int ports);
// On success the image holds the written table (flags: only bit 4).
bool SendRelayTable(quint8 flags, quint16 na, const QByteArray &relayBytes);
// The current record's relay table of the active network, or the default
// table FF 86 FF 80 with flags 0.
bool SendRelayTableFromDb(network::TDBXML &db);

// What the window shows of a run.
struct TTransferView {
  std::function<void(const QString &)> AddLine;
  std::function<void(const QString &)> AppendToLastLine;
  std::function<void(int)> SetFunctionState;   // percent
  std::function<void(int)> SetSaved;           // percent
  std::function<void(int row)> SetCurrentRow;  // the station combo, row from 1
  std::function<void()> SelectAll;
};

class TTableTransfer {
 public:
  TTableTransfer(network::TDBXML &db, TTransferView view) : db_(db), view_(std::move(view)) {}

  bool DataRetrTab = false;  // relay tables, else routing tables
  bool ByloEsc = false;      // cancelled
  QList<int> Failures;       // stations not served, in order

  // The run over every selected station (Vsechny) or the current one.
  void UlozVseSmerTabSt(bool vsechny);

 private:
  bool serveStation(int station);
  void gotoRecord(int station);
  void summary(bool vsechny, int successes);
  void add(const QString &line) {
    if (view_.AddLine) view_.AddLine(line);
  }
  void append(const QString &text) {
    if (view_.AppendToLastLine) view_.AppendToLastLine(text);
  }

  network::TDBXML &db_;
  TTransferView view_;
  int ports_ = 0;
  int visited_ = 0, total_ = 1;  // the gauge: rows visited of the run's total
};

}  // namespace routing
