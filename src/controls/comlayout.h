#pragma once
// Geometry of the traffic display: row metrics, bytes per row chosen from
// the width, and the two column rectangles.

#include <QRect>

namespace controls {

enum TMonitorPorts { mpPlain, mpDTE, mpDCE, mpBoth };
enum TSelectPorts { spBoth, spDTE, spDCE };
enum TDisplayColumns { dcAscii, dcHex, dcAsciiHex, dcHexAscii };

struct TComMetrics {
  int RowHeight = 0;
  int RowLevel = 0;  // downward offset of DCE text in mpBoth
  int HexWidth = 0;
  int AsciiWidth = 0;
};

// TextHeight: height of a line of the font; WidthMMMM: width of "MMMM".
// A negative RowLevel becomes half the row height.
TComMetrics CountComMetrics(int textHeight, int widthMMMM, int rowSpacing, int rowLevel, TMonitorPorts ports);

// Bytes per row that fit in Width: the last of 4, 8, 16 ... 160 that fits,
// or 8 when not even 4 fits.
int PickCharsOnRow(int width, const TComMetrics &m, TDisplayColumns columns, int scrollBarWidth);

struct TComColumns {
  QRect Hex;
  QRect Ascii;
  bool ShowHex = false;
  bool ShowAscii = false;
  int Section = 0;  // width of the left column
};

// The two columns inside Canvas. With AutoSize (or a single column) the left
// column is as wide as its cells, otherwise it is Section pixels wide.
TComColumns CountComColumns(TDisplayColumns columns, bool autoSize, int section, int charsOnRow,
                            const TComMetrics &m, const QRect &canvas, int headerWidth);

}  // namespace controls
