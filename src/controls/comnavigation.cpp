/*
 * Works out where a key sends the cursor and how the selection follows. Without wrapping, rows
 * have equal length and plain arithmetic is enough; with wrapping, rows vary and the capture's row
 * lookups are used instead. The functions keep no state: the caller holds the cursor, the
 * selection and the hold column and passes them in again.
 */
#include "controls/comnavigation.h"

#include <algorithm>
#include <utility>

namespace controls {

bool ComNavigation::MoveAllowed(int code, int cursor, int count) {
  switch (code) {
    case ckMouse:
      return true;
    case ckPgDn:
    case ckEnd:
    case ckRight:
    case ckDown:
      return cursor < count;
    case ckPgUp:
    case ckHome:
    case ckLeft:
    case ckUp:
      return cursor > 0;
    default:
      return false;
  }
}

int ComNavigation::NextCursor(const ComCapture &capture, int code, bool ctrl, int cursor, int rowsOnCanvas,
                              int mouseByte, int &holdColumn) {
  const int count = capture.Count();
  const int c = capture.CharsOnRow();
  // Paging leaves one row of overlap, and still moves by a row when the canvas shows one or none.
  const int page = std::max(rowsOnCanvas - 1, 1);
  qint64 next = cursor;
  if (!capture.Wrapping()) {
    switch (code) {
      case ckMouse:
        if (mouseByte != -1) next = mouseByte;
        break;
      case ckPgUp:
        next -= qint64(page) * c;
        break;
      case ckPgDn:
        next += qint64(page) * c;
        break;
      case ckEnd:
        // With 16 bytes per row, cursor 20 goes to 31; the clamp below pulls this back when the
        // last row is shorter.
        next = ctrl ? count - 1 : cursor / c * c + c - 1;
        break;
      case ckHome:
        next = ctrl ? 0 : cursor / c * c;
        break;
      case ckLeft:
        next -= 1;
        break;
      case ckUp:
        next -= c;
        break;
      case ckRight:
        next += 1;
        break;
      case ckDown:
        next += c;
        break;
    }
    // The 64-bit sum keeps large page steps from overflowing before the clamp. An empty capture
    // yields 0.
    next = std::clamp<qint64>(next, 0, std::max(count - 1, 0));
    holdColumn = int(next % c);
    return int(next);
  }
  const TRowPos at = capture.LocatePosition(cursor);
  // Vertical moves leave holdColumn alone, so the column survives short rows: from column 12 onto
  // a row of 5 bytes the cursor lands on column 4, and the next move down aims at 12 again.
  const int keep = std::max(at.Column, holdColumn);
  bool setHold = true;
  switch (code) {
    case ckMouse:
      if (mouseByte != -1) next = mouseByte;
      break;
    case ckPgUp:
      next = capture.LocateRow(at.Row - page, keep);
      setHold = false;
      break;
    case ckPgDn:
      next = capture.LocateRow(at.Row + page, keep);
      setHold = false;
      break;
    case ckUp:
      next = capture.LocateRow(at.Row - 1, keep);
      setHold = false;
      break;
    case ckDown:
      next = capture.LocateRow(at.Row + 1, keep);
      setHold = false;
      break;
    case ckEnd:
      next = ctrl ? count - 1 : capture.LocateRow(at.Row, c - 1);
      break;
    case ckHome:
      next = ctrl ? 0 : capture.LocateRow(at.Row, 0);
      break;
    case ckLeft:
      next -= 1;
      break;
    case ckRight:
      next += 1;
      break;
  }
  next = std::clamp<qint64>(next, 0, std::max(count - 1, 0));
  // Other moves set a new hold column, read after clamping so that it matches the byte really
  // reached.
  if (setHold) holdColumn = capture.LocatePosition(int(next)).Column;
  return int(next);
}

TComSelection ComNavigation::RecountSelection(TComSelection sel, int oldPos, int newPos, bool extend) {
  if (!extend) return {newPos, newPos};
  if (oldPos == newPos) return sel;
  // End is tested first, so a collapsed selection grows from End: {5, 5} moved from 5 to 3 becomes
  // {5, 3} and is swapped to {3, 5}. The next move from 3 then matches Start.
  if (oldPos == sel.End) {
    sel.End = newPos;
  } else if (oldPos == sel.Start) {
    sel.Start = newPos;
  }
  if (sel.Start > sel.End) std::swap(sel.Start, sel.End);
  return sel;
}

}  // namespace controls
