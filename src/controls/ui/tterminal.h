#pragma once
// Read-only memo that behaves like a simple character terminal. Any thread
// may hand it whole lines (Log, LogErr) or raw characters (LogTerm); they
// are queued under a lock and a queued call moves them into the memo on the
// user-interface thread, keeping at most MaxLines lines.

#include <QByteArray>
#include <QPlainTextEdit>
#include <QString>

#include "controls/terminalqueue.h"
#include "controls/terminalscreen.h"

namespace controls {

class TTerminal : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TTerminal(QWidget *parent = nullptr);
  ~TTerminal() override;

  int MaxLines() const { return screen_.MaxLines; }
  void SetMaxLines(int value) { screen_.MaxLines = value; }
  int TermXPos() const { return screen_.TermXPos; }

  // Thread-safe; they return at once and the memo changes later.
  void Log(const QString &s);
  void LogErr(const QString &s1, const QString &s2);
  // Raw 8-bit characters (Windows-1250); CR, LF and backspace act.
  void LogTerm(const QByteArray &s);
  void LogTerm(const QString &s);

  // The same on a terminal that may not exist: nothing happens for null.
  static void Log(TTerminal *terminal, const QString &s);
  static void LogErr(TTerminal *terminal, const QString &s1, const QString &s2);
  static void LogTerm(TTerminal *terminal, const QByteArray &s);

  void PutChar(QChar ch, QStringList &list) { screen_.PutChar(ch, list); }

  // The lines as the memo shows them.
  QStringList Lines() const;

 private:
  void Wake();
  void UpdateTerminal();

  TerminalQueue queue_;
  TerminalScreen screen_;
  bool terminated_ = false;
  // The lines of the last update. The memo's text alone cannot tell no
  // line from one empty line; any other change of the text (Clear) makes
  // them stale, and the text is read again.
  QStringList lines_;
  bool linesValid_ = false;
  bool updating_ = false;
};

}  // namespace controls
