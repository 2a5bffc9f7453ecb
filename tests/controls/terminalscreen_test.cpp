/*
 * Checks a terminal view that mixes raw characters with whole logged lines. Producers push both
 * kinds into a TerminalQueue, and the screen's Update moves them into a string list, keeping the
 * write column in TermXPos between calls. Both the list and the column have to persist for the
 * next character to land correctly.
 */
#include "controls/terminalscreen.h"

#include <gtest/gtest.h>

using namespace controls;

namespace {

QStringList Apply(TerminalScreen &screen, const QString &chars, QStringList lines = {}) {
  for (QChar ch : chars) screen.PutChar(ch, lines);
  return lines;
}

}  // namespace

TEST(TerminalScreen, TerminalCharacters) {
  // Carriage return and backspace only move the column, and the next character overwrites. A line
  // feed keeps the column, so B in A\nB lands at column 1 behind a blank.
  struct Case {
    const char16_t *input;
    QStringList lines;
    int column;
  } cases[] = {
      {u"AB\rC", {u"CB"_qs}, 1}, {u"A\nB", {u"A"_qs, u" B"_qs}, 2}, {u"\bX", {u"X"_qs}, 1},
      {u"AB\bX", {u"AX"_qs}, 2}, {u"\b\r\b", {u""_qs}, 0},          {u"AB\r\n", {u"AB"_qs, u""_qs}, 0},
  };
  for (const Case &c : cases) {
    TerminalScreen screen;
    EXPECT_EQ(Apply(screen, QString::fromUtf16(c.input)), c.lines)
        << QString::fromUtf16(c.input).toStdString();
    EXPECT_EQ(screen.TermXPos, c.column);
  }
  TerminalScreen screen;
  screen.TermXPos = 3;
  EXPECT_EQ(Apply(screen, u"Z"_qs, {u"A"_qs}), QStringList{u"A  Z"_qs});  // padded up to the column
}

TEST(TerminalScreen, LoggedLinesAndRawCharactersTakeTurns) {
  TerminalQueue queue;
  TerminalScreen screen;
  QStringList lines;
  queue.PushChars(u"abc"_qs);
  screen.Update(lines, queue);
  // A logged line gets a line of its own after the unfinished abc and resets the column, so later
  // characters start a fresh line.
  queue.PushLine(u"logged"_qs);
  screen.Update(lines, queue);
  EXPECT_EQ(lines, (QStringList{u"abc"_qs, u"logged"_qs}));
  EXPECT_EQ(screen.TermXPos, 0);
  queue.PushChars(u"xy"_qs);
  screen.Update(lines, queue);
  EXPECT_EQ(lines, (QStringList{u"abc"_qs, u"logged"_qs, u"xy"_qs}));
  queue.PushChars(u"z"_qs);  // no logged line since: same line
  screen.Update(lines, queue);
  EXPECT_EQ(lines.last(), u"xyz"_qs);
}

TEST(TerminalScreen, KeepsTheLastMaxLines) {
  TerminalQueue queue;
  TerminalScreen screen;
  QStringList lines;
  for (int i = 0; i < 150; ++i) queue.PushLine(QString::number(i));
  screen.Update(lines, queue);
  ASSERT_EQ(lines.size(), 100);
  EXPECT_EQ(lines.first(), u"50"_qs);
  EXPECT_EQ(lines.last(), u"149"_qs);
}

TEST(TerminalQueue, OneWakeUpPerUpdate) {
  TerminalQueue queue;
  // True asks the caller to wake the reader; further pushes return false until BeginUpdate.
  // Calling that before the queue is emptied means data arriving meanwhile triggers another
  // wake-up.
  EXPECT_TRUE(queue.PushLine(u"a"_qs));
  EXPECT_FALSE(queue.PushChars(u"b"_qs));
  EXPECT_FALSE(queue.PushLine(u"c"_qs));
  queue.BeginUpdate();
  EXPECT_TRUE(queue.PushChars(u"d"_qs));  // arrived during the update: one more
  QString line;
  ASSERT_TRUE(queue.TakeLine(line));
  EXPECT_EQ(line, u"a"_qs);
  EXPECT_EQ(queue.PeekChars(), u"bd"_qs);
  queue.DropChars(1);
  EXPECT_EQ(queue.PeekChars(), u"d"_qs);
}
