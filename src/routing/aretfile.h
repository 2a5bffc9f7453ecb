#pragma once
// The ARET text file of the open network (".COP"): which stations hear each
// other directly and which are joined by a cable, as the automatic relay
// tables reported them, and the lines the map draws for that.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "network/linkmatrix.h"

namespace routing {

// The ARET folder followed by the open network file's name with ".COP", or
// "NENI.COP" when no network is open.
QString GetCopFileName();

// Stations running the old ARET format report weak links with lower state
// values.
extern bool OldAretFormat;

// [i][j] for map positions: what station i reported about station j.
enum TAretBits : quint8 { aretRadio = 0x01, aretWeak = 0x04, aretCable = 0x80 };
extern network::TLinkMatrix AretMatrix;

struct TCableLink {
  quint16 Station = 0;  // IA of the station whose block holds the entry
  quint16 Via = 0;      // its own port IA on the cable
  quint16 Dest = 0;
  quint8 Stat = 0;
  bool Confirmed = false;  // the station's cable data names Dest on port Via
  bool operator==(const TCableLink &) const = default;
};
constexpr int MaxCableLinks = 10000;
extern std::vector<TCableLink> CableLinks;
// Adds the link when there is room and its numbers of the file fit their
// fields; one that does not fit is left out, never wrapped.
void AddCableLink(int station, int via, int dest, int stat);

// A larger file is not an ARET text file of any network.
constexpr qint64 MaxAretFileSize = 16 * 1024 * 1024;

// Longer than any real line: 255 entries of "dest:via:state:level" with room
// for blanks.
constexpr qsizetype MaxAretLineLength = 16 * 1024;

// The most lines 255 stations can report: the trace line, a block per
// station (its header and at most 64 entry lines, as an entry line takes at
// least four entries of at most 15 characters before the next one starts
// and a table has at most 255), and a cable block per station (its header
// and one line per cable port, at most 15).
constexpr qsizetype MaxAretLines = 1 + 255 * (1 + 64) + 255 * (1 + 15);

// The file's lines without their "\r\n" (the last one may lack it), empty
// lines left out. False, with no lines and the reason in error, when a line
// is past MaxAretLineLength or there are more than MaxAretLines.
bool SplitAretText(const QByteArray &data, QStringList &lines, QString *error = nullptr);

// Fills AretMatrix and CableLinks from the file. False, with nothing
// changed, when the map shows 256 or more stations or the file cannot be
// read (the reason in error).
bool LoadAretLinks(const QString &fileName, QString *error = nullptr);
// The same over the file's lines (8-bit text already decoded).
bool LoadAretLinks(const QStringList &lines);

void CollectCableLinks(const QStringList &lines);
void ConfirmCableLinks(const QStringList &lines);
// A cable line "NNNN/ia:sn,NNNN/ia,...": the port IA and up to nine
// neighbours of the active network; False when the line is of another
// network or has no "/".
bool ParseCableLine(const QString &line, quint16 activeNa, quint16 &port, std::vector<quint16> &neighbours);

// One line of the map's ARET view between map positions From < To; an end
// is grey when that side reported the link as weak.
struct TAretLine {
  int From = 0, To = 0;
  bool GreySrc = false, GreyDest = false;
  bool ArrowSrc = false, ArrowDest = false;
  int ThickSrc = 1, ThickDest = 1;
};
// Every pair of the first `mapCount` positions (at most 255) that AretMatrix
// links; none while the database holds no station.
std::vector<TAretLine> PlanAretLines(int mapCount, int dbCount);

}  // namespace routing
