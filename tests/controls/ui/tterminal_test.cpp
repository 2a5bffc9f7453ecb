/*
 * Checks how a text memo turns logged lines and raw bytes into its list of lines, including input
 * from other threads. Text shows up through a later update on the user-interface thread, so lines
 * are read after WaitUntil rather than right after a call. Each test builds its own terminal, and
 * within a test the steps build on the lines and caret left by the earlier ones.
 */
#include "controls/ui/tterminal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <memory>
#include <thread>
#include <vector>

#include "support/testutil.h"

using controls::TTerminal;

namespace {

int CaretColumn(const TTerminal &t) { return t.textCursor().positionInBlock(); }

}  // namespace

TEST(TTerminal, LinesFromManyThreadsArriveWholeAndInOrder) {
  TTerminal term;
  // Far above the 4 * 400 = 1600 lines written, so trimming cannot hide a lost line.
  term.SetMaxLines(100000);
  constexpr int kThreads = 4, kLines = 400;
  std::vector<std::thread> writers;
  for (int w = 0; w < kThreads; ++w)
    writers.emplace_back([&term, w] {
      for (int i = 0; i < kLines; ++i) {
        // Odd numbers go through Log and even ones through LogErr, so one writer's order must hold
        // across both calls.
        if (i % 2)
          term.Log(QStringLiteral("w%1 line %2").arg(w).arg(i));
        else
          term.LogErr(QStringLiteral("w%1").arg(w), QStringLiteral("line %1").arg(i));
      }
    });
  // The user-interface thread keeps applying updates while the writers run.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return term.Lines().size() >= kThreads * kLines; }));
  for (auto &t : writers) t.join();
  testsupport::Pump(50);
  // The wait above accepts 1600 lines or more; the exact count here also catches duplicates.
  const QStringList lines = term.Lines();
  ASSERT_EQ(lines.size(), kThreads * kLines);
  for (int w = 0; w < kThreads; ++w) {
    int next = 0;
    // Lines of different writers may interleave, so order is checked per writer. The prefix match
    // needs one-digit writer numbers: "w1" would also match "w10".
    for (const QString &line : lines)
      if (line.startsWith(QStringLiteral("w%1").arg(w))) {
        const QString expected = next % 2 ? QStringLiteral("w%1 line %2").arg(w).arg(next)
                                          : QStringLiteral("w%1: line %2").arg(w).arg(next);
        ASSERT_EQ(line, expected);
        ++next;
      }
    EXPECT_EQ(next, kLines);
  }
}

TEST(TTerminal, RawCharactersFromAThreadAndTheCaret) {
  TTerminal term;
  std::thread writer([&term] {
    for (char c : QByteArray("AB\rC")) term.LogTerm(QByteArray(1, c));
  });
  writer.join();
  // The carriage return moves the caret to column 0 without erasing, so C replaces A and B stays.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return term.Lines() == QStringList{QStringLiteral("CB")}; }));
  EXPECT_EQ(CaretColumn(term), 1);
  term.LogTerm(QByteArray("\x8a\n"));  // Windows-1250: S with caron
  ASSERT_TRUE(testsupport::WaitUntil([&] { return term.Lines().size() == 2; }));
  term.Log(QStringLiteral("logged"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return term.Lines().size() == 3; }));
  // The byte overwrites B at column 1. The line feed keeps column 2, so the new line is padded
  // with two spaces, and Log then adds its own line.
  EXPECT_EQ(term.Lines(),
            (QStringList{QStringLiteral("C\u0160"), QStringLiteral("  "), QStringLiteral("logged")}));
  EXPECT_EQ(term.textCursor().blockNumber(), 2);
  EXPECT_EQ(CaretColumn(term), 0);
  EXPECT_TRUE(term.isReadOnly());
  EXPECT_EQ(term.lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST(TTerminal, KeepsTheLastMaxLinesOfOneUpdate) {
  TTerminal term;
  ASSERT_EQ(term.MaxLines(), 100);
  // No events run during the loop, so all 150 lines are pending together; keeping 100 drops 0 to
  // 49.
  for (int i = 0; i < 150; ++i) term.Log(QString::number(i));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !term.Lines().isEmpty(); }));
  const QStringList lines = term.Lines();
  ASSERT_EQ(lines.size(), 100);
  EXPECT_EQ(lines.first(), QStringLiteral("50"));
  EXPECT_EQ(lines.last(), QStringLiteral("149"));

  term.clear();  // as the Erase button does: lines only
  term.Log(QStringLiteral("fresh"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return term.Lines() == QStringList{QStringLiteral("fresh")}; }));
}

TEST(TTerminal, NullTerminalAndPendingUpdateAfterDestruction) {
  TTerminal::Log(nullptr, QStringLiteral("x"));
  TTerminal::LogErr(nullptr, QStringLiteral("a"), QStringLiteral("b"));
  TTerminal::LogTerm(nullptr, QByteArray("y"));
  auto term = std::make_unique<TTerminal>();
  term->Log(QStringLiteral("queued"));
  term.reset();  // the queued update must not run on a dead memo
  // Gives a leftover update its chance to run; the test passes by not crashing.
  QCoreApplication::processEvents();
  SUCCEED();
}

TEST(TTerminal, ALoneEmptyLineIsALine) {
  // The memo's text is empty both with no line and with one empty line.
  TTerminal term;
  term.LogTerm(QByteArray("\r"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return term.Lines().size() == 1; }));
  EXPECT_EQ(term.Lines(), QStringList{QString()});
  term.Log(QStringLiteral("x"));
  // The empty line counts as taken, so x goes below it instead of filling it.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return term.Lines().size() == 2; }));
  EXPECT_EQ(term.Lines(), (QStringList{QString(), QStringLiteral("x")}));

  term.LogTerm(QByteArray("\r"));  // raw characters after a logged line start a fresh one
  ASSERT_TRUE(testsupport::WaitUntil([&] { return term.Lines().size() == 3; }));
  EXPECT_EQ(term.Lines().last(), QString());

  term.clear();
  EXPECT_TRUE(term.Lines().isEmpty());
  // After clear there is no line at all, so y must come first, without an empty line above it.
  term.Log(QStringLiteral("y"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !term.Lines().isEmpty(); }));
  EXPECT_EQ(term.Lines(), QStringList{QStringLiteral("y")});
}
