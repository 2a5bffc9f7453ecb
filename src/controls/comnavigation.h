#pragma once
// Cursor moves and selection rules of the traffic display, apart from any
// window: where a key sends the cursor and what becomes of the selection.

#include "controls/comcapture.h"

namespace controls {

// Key codes of the moves; ckMouse moves to the byte under the pointer.
enum TComKey {
  ckMouse = 1,
  ckPgUp = 33,
  ckPgDn = 34,
  ckEnd = 35,
  ckHome = 36,
  ckLeft = 37,
  ckUp = 38,
  ckRight = 39,
  ckDown = 40,
};

struct TComSelection {
  int Start = 0;
  int End = 0;
  bool operator==(const TComSelection &) const = default;
};

class ComNavigation {
 public:
  // Whether the key moves at all from Cursor: forward keys only below the
  // byte count, backward keys only above 0, the mouse always.
  static bool MoveAllowed(int code, int cursor, int count);

  // The new cursor for a key, clamped into the data. MouseByte is the byte
  // under the pointer (-1: none) for ckMouse. HoldColumn is the column kept
  // while moving up and down through rows of a wrapped capture.
  static int NextCursor(const ComCapture &capture, int code, bool ctrl, int cursor, int rowsOnCanvas,
                        int mouseByte, int &holdColumn);

  // The selection after the cursor moved from OldPos to NewPos: without
  // Extend it collapses to the cursor, with Extend the end the cursor stood
  // on follows it (the ends swap when it passes the other one).
  static TComSelection RecountSelection(TComSelection sel, int oldPos, int newPos, bool extend);
};

}  // namespace controls
