#pragma once
// The complete automatic relay table of a station (request 01 36): two
// vias with their states per destination and a value per neighbour, as
// text lines.

#include <QByteArray>
#include <QStringList>

namespace routing {

// The header line and the record lines of a reply (class byte first), two
// records a line. Values past a short reply count as 0.
QStringList CompleteAretLines(const QByteArray &reply);
// One destination record's text.
QString CompleteAretRecord(int dest, int via1, int stat1, int value1, int via2, int stat2, int value2);

}  // namespace routing
