#pragma once
// The routing table generator: one row per station port of the network
// with its table ID and routing record, the grid the window shows over
// them (row 0 headers, row 1 "To all", rows 2.. stations), composition of
// a station's table from that grid, the checks of composed and stored
// tables, and the regeneration of every station's section "ST".

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "params/stationimage.h"
#include "routing/routingtables.h"

namespace network {
class TDBXML;
}

namespace routing {

constexpr int MaxRoutingRows = 61440;
constexpr int MaxRoutingId = 32;
// Table bytes of one port, N to the ID.
constexpr int MaxRoutingTable = 255;

// "Routing table too long (ID=3): 312 bytes, at most 255".
QString TooLongText(int id, int size);

struct TRoutingRow {
  quint16 Sit = 0;  // NA
  quint16 Log = 0;  // IA
  quint8 CP = 0;    // port 1..15
  quint8 ID = 0;
  QByteArray ST;  // the port's routing record; empty for none
  int Veta = 0;   // 1-based database position of the station
  quint16 ProtoId = 0;
  bool operator==(const TRoutingRow &) const = default;
};

// The table data without the ID of a record (offsets 2 .. count).
QByteArray ExtractTableData(const QByteArray &record);

// Appends (Merge False) or merges into the group of IA (Merge True, the
// "To all" list) the items of Text: numbers separated by blanks or commas,
// "a-b" ranges, three digits at most, modulo 256, 255 as FF FF. Data is the
// table data from N on; nothing is cut.
void ParseAddressList(QByteArray &data, int ia, const QString &text, bool merge);

// One station row of the grid as composition reads it.
struct TComposeRow {
  QString Ia;
  QString Id;
  QString List;
};
// The table data of ID for the station with CurrentIa: N, every row of the
// ID with a list, the "To all" list merged into the group of CurrentIa and
// FF 90. CurrentIa < 0 (no station row current): N and the groups only.
QByteArray ComposeTableData(int n, int id, const QString &toAll, const QList<TComposeRow> &rows,
                            int currentIa);
// The station groups of ComposeTableData (CurrentIa < 0) completed for the
// station with CurrentIa: the "To all" list merged and FF 90.
QByteArray FinishTableData(QByteArray groups, const QString &toAll, int currentIa);

// "Interval overlap on IA…" for every pair of destinations sharing addresses.
QStringList CheckIntervalOverlap(const QByteArray &data, int id);

// [data size + 1][port][data][id][check byte]; the caller keeps the table
// (data and ID) within MaxRoutingTable.
QByteArray BuildGeneratorRecord(int port, int id, const QByteArray &data);
// The record of a port without a table: 04 port 01 FF 90 00 check byte.
QByteArray EmptyPortRecord(int port);

// Label of IA's default address range for N ("   9.. 12 ").
QString RangeLabel(int ia, int n);

// The groups of a record as the grid shows them: destination IA and its
// items ("17 30-33").
QList<std::pair<int, QString>> RecordGroups(const QByteArray &record);
// The cell's trimmed words plus the words of Text it lacks, blank-separated.
QString MergeWords(const QString &cell, const QString &text);
// Items common to every counted list move from the lists into ToAll. Lists
// are all station rows; Counted marks the rows that must hold an item.
void PromoteCommonAddresses(QString &toAll, QStringList &lists, const QList<bool> &counted);

// Consistency of the stored tables of IDs 1..15 (texts for ChybyVstupni).
void CheckTargetAddresses(const std::vector<TRoutingRow> &rows, int id, QStringList &errors);
void CheckIdenticalTables(const std::vector<TRoutingRow> &rows, int id, QStringList &errors);
QStringList CheckInputTables(const std::vector<TRoutingRow> &rows);

// One grid row: Element is the index into Radek (-1 for rows 0 and 1).
struct TGeneratorGridRow {
  int Element = -1;
  QString Cells[5];
  bool Editable = false;  // PovolenaEditace 255
};

class TRoutingGenerator {
 public:
  std::vector<TRoutingRow> Radek, RadekPuv;
  std::array<quint8, MaxRoutingId + 1> PoleIntervalu{};
  quint8 MainInterval = 1;
  quint8 StareId = 0;
  int SelectedId = 0;           // eFiltrID
  bool FilterSelected = false;  // rFiltr "Selected ID"
  int EditPort = 1;
  QList<TGeneratorGridRow> Grid;
  int CurrentRow = 0;
  QByteArray DataST;  // composed last, N first
  QStringList SeznamChyb, ChybyVstupni;

  // Rows of every station port of the database (stations whose "MODUL" is
  // 0 give none). Edited is the image's table of the port being edited;
  // Message shows "The station has got the interface address (IA) …".
  void BuildRows(network::TDBXML &db, int editPort, const params::TDataST1 &edited,
                 const std::function<void(const QString &)> &message);
  // Grid from the rows, the stored tables of the selected ID, the common
  // addresses promoted, ranges, and the composition of the current row.
  void Refresh();
  // Composes the table of the selected ID (or StareId) for the current row.
  void Compose(bool useStoredId);
  void StoreTablesOfId();
  // Reactions of the filter, the ID choice, N and an ID cell.
  void SetFilter(bool selected);
  void SetSelectedId(int id);
  void SetInterval(int n);
  void SetRowId(int gridRow, int id);
  // The first row (from 1) of the selected ID; 1 when none.
  int FirstRowOfSelectedId() const;
  // N as stored: a stored 0 stays 0 (and is written so) until changed.
  int Interval() const { return MainInterval; }
  // Ok: every ID recomposed, section "ST" of every station with rows
  // rewritten; the tables of SelectedStation (1-based position) go into
  // Image too. False, with nothing changed and the reason in Error, when a
  // composed table would not fit a port; False with nothing changed and
  // Error empty when Progress answers False (the user left the window).
  bool GenerateAll(network::TDBXML &db, int selectedStation, params::TSmerTab *image,
                   const std::function<bool(int percent)> &progress, QString *error = nullptr);
  bool TablesChanged() const;

 private:
  void FillGrid();
  void ShowTableExceptions();
  void PromoteCommon();
  void FillRangeLabels();
  QList<TComposeRow> ComposeRows() const;
};

}  // namespace routing
