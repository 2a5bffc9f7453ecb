#pragma once
// Antenna types and their radiation patterns ("ANTENY.TXT" of the
// configuration folder), and the geometry of an antenna's main lobe as the
// map draws it on a 32 x 32 picture behind the station's icon.

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace network {

struct TAntennaTypes {
  QStringList SeznamTypAnten;    // antenna type names
  QStringList SeznamVyzarAnten;  // their radiation pattern names
};
TAntennaTypes &AntennaTypes();

// The lines of the file: "type", x, "name", "pattern". A line without its
// three commas is skipped. At most MaxAntennaFileBytes are read.
constexpr qsizetype MaxAntennaFileBytes = 1 << 20;
TAntennaTypes ParseAntennaTypes(const QByteArray &text);
// Reads "ANTENY.TXT" of the configuration folder into AntennaTypes(); a
// missing file leaves both lists empty.
void ReadAntennaTypes();

// The index of the longest listed type that begins the given type; -1 when
// none does.
int FindAntennaType(const TAntennaTypes &types, const QString &type);

// The lobe's half-width in degrees for a radiation pattern name.
int LobeHalfWidth(const QString &pattern);
// The lobe angles A (450 - azimuth) of a direction text: one azimuth, or two
// joined by "," or "/"; a part that is not a number is azimuth 0.
QList<int> LobeAngles(const QString &direction);
// The point of the 32 x 32 pie at angle a (degrees, counter-clockwise from
// east).
int LobeX(double a);
int LobeY(double a);
// The start and end points of the pie of a lobe at angle A.
struct TLobePie {
  QPoint From, To;
};
TLobePie LobePie(int angle, int halfWidth);

// "UHEL" + the station number as four upper-case hexadecimal digits.
QString LobePictureName(int station);

}  // namespace network
