#pragma once
// The character-terminal rules of the terminal memo over a list of lines:
// the cursor is always on the last line, carriage return, line feed and
// backspace move it, any other character overwrites the cell under it.

#include <QStringList>

#include "controls/terminalqueue.h"

namespace controls {

class TerminalScreen {
 public:
  int MaxLines = 100;
  int TermXPos = 0;                    // cursor column on the last line
  bool InsertedFromLogBuffer = false;  // the last update ended with a logged line

  // Applies one terminal character to the lines.
  void PutChar(QChar ch, QStringList &list);

  // Moves everything queued into Lines: logged lines first (the oldest
  // dropped down to MaxLines), then the raw characters, which start on a
  // fresh line after logged lines.
  void Update(QStringList &lines, TerminalQueue &queue);
};

}  // namespace controls
