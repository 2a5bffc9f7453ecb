/*
 * Turns font measurements into row and cell sizes, picks how many bytes go on a row, and splits a
 * canvas into a hex and a character column. The metrics come first, because both other functions
 * take them as input. Nothing is kept between calls.
 */
#include "controls/comlayout.h"

#include <algorithm>

namespace controls {

TComMetrics CountComMetrics(int textHeight, int widthMMMM, int rowSpacing, int rowLevel,
                            TMonitorPorts ports) {
  TComMetrics m;
  m.RowHeight = textHeight + rowSpacing;
  // The default level is half the height before mpBoth enlarges it: text 16 with spacing 2 gives
  // 18, level 9 and a final row height of 27.
  m.RowLevel = rowLevel < 0 ? m.RowHeight / 2 : rowLevel;
  if (ports == mpBoth) m.RowHeight += m.RowLevel;
  m.RowHeight = std::max(m.RowHeight, 1);
  m.HexWidth = widthMMMM / 2 + 4;
  m.AsciiWidth = std::max((m.HexWidth - 4) / 2, 1);
  return m;
}

int PickCharsOnRow(int width, const TComMetrics &m, TDisplayColumns columns, int scrollBarWidth) {
  const int cell = (columns != dcAscii ? m.HexWidth : 0) + (columns != dcHex ? m.AsciiWidth : 0);
  const int margin = (columns == dcAsciiHex || columns == dcHexAscii ? 10 : 0) + scrollBarWidth;
  static constexpr int steps[] = {4, 8, 16, 32, 40, 48, 64, 80, 100, 120, 160};
  int fitted = 8;
  bool any = false;
  for (int c : steps) {
    // Steps ascend, so the first misfit ends the search. With a cell of 34 and a margin of 26,
    // width 600 takes 16 (570) but not 32 (1114).
    if (margin + c * cell >= width) break;
    fitted = c;
    any = true;
  }
  return any ? fitted : 8;
}

TComColumns CountComColumns(TDisplayColumns columns, bool autoSize, int section, int charsOnRow,
                            const TComMetrics &m, const QRect &canvas, int headerWidth) {
  TComColumns c;
  const bool single = columns == dcAscii || columns == dcHex;
  int s = section;
  if (autoSize || single) {
    const int cell = (columns == dcHex || columns == dcHexAscii) ? m.HexWidth : m.AsciiWidth;
    s = cell * charsOnRow + 10;
  }
  // A single column is laid out by its computed width, yet without autoSize the caller's section
  // is handed back unchanged.
  c.Section = autoSize ? s : section;
  const int h = headerWidth;
  c.Hex = canvas;
  c.Ascii = canvas;
  switch (columns) {
    case dcAscii:
      c.Hex.setLeft(h);
      c.Ascii.setRight(std::min(s, h) - 1);
      c.ShowAscii = s > 0;
      break;
    case dcHex:
      c.Hex.setRight(std::min(s, h) - 1);
      c.Ascii.setLeft(h);
      c.ShowHex = s > 0;
      break;
    case dcAsciiHex:
      c.Hex.setLeft(s);
      // QRect's right edge is inclusive, hence the -1; the min keeps the left column within the
      // header width.
      c.Ascii.setRight(std::min(s, h) - 1);
      c.ShowAscii = s > 0;
      c.ShowHex = s < h;
      break;
    case dcHexAscii:
      c.Hex.setRight(std::min(s, h) - 1);
      c.Ascii.setLeft(s);
      c.ShowHex = s > 0;
      c.ShowAscii = s < h;
      break;
  }
  return c;
}

}  // namespace controls
