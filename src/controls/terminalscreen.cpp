/*
 * Plays queued text onto a list of lines as a simple terminal would, keeping the cursor column
 * between calls so that a line may arrive in pieces.
 */
#include "controls/terminalscreen.h"

namespace controls {

void TerminalScreen::PutChar(QChar ch, QStringList &list) {
  if (list.isEmpty()) list.append(QString());
  switch (ch.unicode()) {
    case 8:
      if (TermXPos > 0) --TermXPos;
      return;
    case 10:
      // A line feed keeps the column, so the new line is padded up to it; only a carriage return
      // goes back to 0.
      list.append(QString(TermXPos, u' '));
      return;
    case 13:
      TermXPos = 0;
      return;
    default: {
      QString &line = list.last();
      if (line.size() < TermXPos + 1) line = line.leftJustified(TermXPos + 1, u' ');
      line[TermXPos] = ch;
      ++TermXPos;
    }
  }
}

void TerminalScreen::Update(QStringList &lines, TerminalQueue &queue) {
  QString line;
  while (queue.TakeLine(line)) {
    lines.append(line);
    TermXPos = 0;
    InsertedFromLogBuffer = true;
  }
  const int keep = std::max(MaxLines, 0);
  // Trimming comes before the raw characters, so their line feeds can exceed MaxLines until the
  // next update.
  if (lines.size() > keep) lines.erase(lines.begin(), lines.begin() + (lines.size() - keep));
  const QString chars = queue.PeekChars();
  if (!chars.isEmpty() && InsertedFromLogBuffer) {
    lines.append(QString());
    InsertedFromLogBuffer = false;
  }
  for (QChar ch : chars) PutChar(ch, lines);
  queue.DropChars(int(chars.size()));
}

}  // namespace controls
