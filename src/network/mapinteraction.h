#pragma once
// The arithmetic behind what the operator does on the map with the mouse:
// zooming, keeping the centre, storing a moved station's shift, the
// position under the mouse, calibrating the map picture from two reference
// points, and finding, drawing and deleting links in the link matrices.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <utility>
#include <vector>

namespace network {

// The scale combo's items "30%" .. "800%"; item 16 is "User".
inline constexpr std::array<double, 16> ScaleTable{0.3, 0.5, 0.7, 1.0, 1.5, 2.0, 2.5, 3.0,
                                                   3.5, 4.0, 4.5, 5.0, 5.5, 6.0, 7.0, 8.0};
constexpr int UserScaleItem = 16;
constexpr int ScaleItem100 = 3;

// Delphi-style rounding to nearest, halves to even.
int RoundHalfEven(double v);

// The scale a drawn rectangle zooms to (its corners in any order) on a map
// picture of the given size, at most maxScale.
double ZoomRectScale(QPoint a, QPoint b, QSize image, double maxScale);
// The scroll position after zooming from oldScale to newScale so that the
// rectangle's top-left corner comes to the top-left of the view.
QPoint ZoomRectScroll(QPoint a, QPoint b, double oldScale, double newScale);
// The scroll position that keeps the view's centre when the scale changes
// by the ratio r.
QPoint KeepCentreScroll(QSize client, QPoint scroll, double r);

// The shift change (thousandths of the picture's width and height) of a
// station moved from start to end on a picture of the given size.
QPoint ShiftDelta(QPoint start, QPoint end, QSize image);
// Shifts as the four-character fields of POSUN can hold them.
constexpr int MinShift = -999, MaxShift = 9999;
int ClampShift(int v);
// "xxxx/yyyy", each left-padded with blanks to four characters.
QString FormatShift(int x, int y);

// Seconds of arc as "DD.MM.SS" (each part at least two digits), at most 10
// characters.
QString SecondsToDmsText(qint64 seconds);
// "DD.MM.SS" as seconds of arc (characters 1-2, 4-5, 7-8).
qint64 DmsTextToSeconds(const QString &text);

struct TMapRefPoint {
  QPoint Pixel;
  QString Lon, Lat;  // "DD.MM.SS"
};
// The map picture's corners (left, top, right, bottom) from two reference
// points on a picture of the given size. False with "Invalid coordinates"
// when the points contradict each other or share a pixel row or column.
bool ComputeMapCorners(const TMapRefPoint &p1, const TMapRefPoint &p2, QSize image,
                       std::array<QString, 4> &corners, QString *error = nullptr);

// The status text of the geographic position under the mouse, from the map
// corners of the network model; empty while the map holds fewer than two
// stations.
QString MousePositionText(QPoint mapPixel, QSize image);

// --- links of the map

struct TNearLink {
  int Distance = 0;
  int A = 0, B = 0;  // A < B
};
// The links of the active matrix between the given station pixels (station
// n at n - 1, at most 255 used) whose line passes within 10 pixels of the
// point, nearest first, at most 255. cablesOnly looks at cable entries only.
std::vector<TNearLink> FindLinksNearPoint(QPoint p, const std::vector<QPoint> &pixels,
                                          bool cablesOnly = false);

// A radio link A-B in both matrices. An all-to-all active matrix is first
// cleared between the addressable stations. False for stations outside 1..255
// or A = B.
bool AddRadioLink(int a, int b);
// No link A-B in either direction of either matrix.
void DeleteLink(int a, int b);
// Deletes every link that exists in one direction only among the first
// `count` stations, in both matrices; returns the pairs whose lines must go.
std::vector<std::pair<int, int>> DeleteAsymmetricLinks(int count);

}  // namespace network
