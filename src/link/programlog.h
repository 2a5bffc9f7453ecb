#pragma once
// The program log "TAVRIM.LOG" beside the program: a session header at
// every start, then one line per communication event. Lines also go to the
// LOG window while it is shown. Every subsystem writes through WriteLog and
// adds the running function's context with GetLogContext.
//
// Safe to call from any thread: one lock serialises the writers, and a line
// for the LOG window is handed to the user-interface thread.

#include <QString>

namespace qlink {

// The LOG window as the log sees it (installed by the diagnostics windows).
class LogWindowView {
 public:
  virtual ~LogWindowView() = default;
  virtual bool Visible() const = 0;
  virtual void PridejRadek(const QString &line) = 0;  // appended as the current last row
};
void SetLogWindowView(LogWindowView *view);  // nullptr: no LOG window

// What the context of a log line needs of the windows above the link.
class LogContextView {
 public:
  virtual ~LogContextView() = default;
  // Id of the running function: 1..20 from the main window's list, 101..106
  // special functions, 0 none.
  virtual int ActiveFunction() const { return 0; }
  // The upload logs its loader as well.
  virtual bool LoaderLogging() const { return false; }
};
bool LogWindowViewInstalled();
// nullptr: nothing running. Returns the view installed before.
LogContextView *SetLogContextView(LogContextView *view);

QString LogFileName();
// The name before StartLogFile expands it ("TAVRIM.LOG" at start); tests.
void SetLogFileName(const QString &name);

// Writes the session header; the name becomes the full path. Once, when
// the communication window is created.
void StartLogFile();
// Appends "<time of day padded to 8> <text>".
void WriteLog(const QString &text);
// Appends Text as it is.
void WriteLogRaw(const QString &text);
// The context suffix of the running function, e.g. ",Fce=Ping,Log=5,Length=32".
void GetLogContext(QString &text);
QString LogContext();

// The line WriteLog writes for a time text.
QString FormatLogLine(const QString &timeText, const QString &text);
// The time of day in the system's long time format (no zone).
QString LogTimeText();

}  // namespace qlink
