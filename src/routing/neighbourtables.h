#pragma once
// Neighbour tables: the answer to request 01 25 (8-byte entries from its
// third byte on), the grid cells of an entry, the lines of the neighbour
// log file (".SOU") and the rows a stored log file gives back.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace routing {

struct TNeighbourEntry {
  quint16 Na = 0;
  quint8 Ia = 0;
  quint16 Quality = 0;  // bits 15..12 statistic, 11..5 level (-dBm), 4..0 DQI
  quint8 Group = 0;
  quint8 Flags = 0;  // bit 7 RX, bit 6 ART, bits 5..0 time in minutes
  quint8 Extra = 0;  // bits 1..0 penalization, bit 2 mobile
};

// The entries of an answer (class and code first); an entry whose first
// byte lies within the answer is decoded, missing bytes read as 0.
QList<TNeighbourEntry> DecodeNeighbourAnswer(const QByteArray &answer);

// Grid columns 1..12 of entry I: I, group, NA (4 hex digits), IA,
// statistic, level, DQI, RX, ART, time, penalization, mobile.
QStringList NeighbourCells(const TNeighbourEntry &e, int i);

// "0x1234   5 0x8AB3 0x01 0xC5 0x06"
QString NeighbourLogLine(const TNeighbourEntry &e);
// "LOG   5"
QString NeighbourLogHeader(int ia);

// The rows (13 cells each) a neighbour log file's lines give in the file
// view: "AR=" + station in column 0, 0 in column 1.
QList<QStringList> ReadNeighbourLog(const QStringList &lines);

// The data rows sorted ascending by the number in Col (0 for text), by
// swapping columns 1..12 of neighbouring rows; column 0 stays, as the one
// station's name stays on top of its table. Rows of a log file each name
// their own station: with StationPerRow column 0 moves with its row.
void SortNeighbourRows(QList<QStringList> &rows, int col, bool stationPerRow = false);

}  // namespace routing
