#pragma once
// The common waits and questions every window uses: the Yes/No questions,
// the "Processing" wait window whose keys end or abort a reply wait, delays
// that keep the program responsive and the timed message. The windows
// themselves belong to the windows layer, which installs them as the wait
// windows (core/ui/waitwindows.h); without them the waits still run and
// nothing is shown.
//
// Delays are counted on the link's 100 ms counter DelayTimer, reached
// through the delay clock the link installs; without it a monotonic clock
// counts in the same 100 ms steps.

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <functional>

class QObject;

namespace core {

// The counter the delays run on, and the event that ends the abortable one.
class DelayClock {
 public:
  virtual ~DelayClock() = default;
  virtual quint16 DelayTimer() const = 0;
  virtual void ResetDelayTimer() = 0;
  // ConnectEvent[0]: the link reconnected or a station announced itself.
  virtual bool ConnectEventSet() const { return false; }
};
// Installs the clock (not owned); nullptr goes back to the core's own clock.
void SetDelayClock(DelayClock *clock);
DelayClock &CurrentDelayClock();

// The counter stops at this value; a longer delay could never end, so every
// delay is clamped to it.
constexpr quint16 MaxDelayMs = 65500;

// Processes window messages until Ms have passed (in 100 ms steps); returns
// the counter at the end. DelayMs(0) returns after one pass.
quint16 DelayMs(quint16 ms);
// As DelayMs, but ends as soon as ConnectEvent[0] is set.
quint16 DelayMsAbortable(quint16 ms);
// As DelayMs, but ends as soon as Ended() holds (looked at after each pass
// of message processing): the waits of a function that its stop must end.
// True when Ended() ended it.
bool DelayMsUntil(quint16 ms, const std::function<bool()> &ended);

// The time a wait has watched for a station's answer or report. Each look
// counts the time since the one before, but at most MaxLookMs, as the link's
// 100 ms counters step: a pause of the program's own (a busy machine that
// gave it no time) is not the station's silence.
class TWatchedTime {
 public:
  static constexpr qint64 MaxLookMs = 100;
  void start();
  bool isValid() const { return last_.isValid(); }
  // Looks now; the time watched since start().
  qint64 elapsed();

 private:
  QElapsedTimer last_;
  qint64 watchedNs_ = 0;  // in nanoseconds: looks closer than a millisecond count too
};

// A function that runs over several stations names, while it runs, the stop
// of the whole run (its own Cancel). A user who aborts a wait window shown
// inside it (Esc or the close box of "Processing"; Esc, the close box or "No"
// of a wait dialog) thereby stops the run, not only the wait under way;
// Enter and a wait dialog's "Continue" end the wait alone. Runs nest: the
// innermost one is stopped.
class StationRun {
 public:
  explicit StationRun(std::function<void()> stop);
  ~StationRun();
  StationRun(const StationRun &) = delete;
  StationRun &operator=(const StationRun &) = delete;

 private:
  friend void WaitAbortedByUser();
  std::function<void()> stop_;
  StationRun *outer_;
};
// The wait windows report that the user aborted them: the run over
// stations under way, if any, is stopped.
void WaitAbortedByUser();

// A request and its wait that a window runs in one of its own handlers (a
// button's click, a step of its timer) while it is open. The window's way
// out (Quit, Esc, its close box: whatever hides or destroys it) gives the
// wait up at once: the engine's stop and abort are raised, the wait window
// goes, and until the handler has unwound (this object ends) nothing more
// is sent, waited for, shown, asked or logged for the run left behind, so
// the main window comes back at once. Waits nest; each names its window.
class WindowWait {
 public:
  explicit WindowWait(QObject *window);
  ~WindowWait();
  WindowWait(const WindowWait &) = delete;
  WindowWait &operator=(const WindowWait &) = delete;
  // The window was left while this wait ran.
  bool Left() const { return left_; }
  // Gives the wait up as the window's way out does (the watcher calls it).
  void Leave();

 private:
  QPointer<QObject> watcher_;
  bool left_ = false;
};
// True while a wait given up by leaving its window unwinds: the engine
// sends nothing and ends its waits, delays end, no wait window or message
// box is shown (a question gets the answer of Esc).
bool WaitLeft();
// True while a window's wait is under way, left or not.
bool WindowWaitUnderWay();

// The program waits for a station's answer: a reply wait of the request
// engine (an AnswerWait lives) or the "Processing" window is up. The
// watcher hears each change; the main window holds its functions while a
// command of its own waits so.
class AnswerWait {
 public:
  AnswerWait();
  ~AnswerWait();
  AnswerWait(const AnswerWait &) = delete;
  AnswerWait &operator=(const AnswerWait &) = delete;
};
bool AnswerAwaited();
void SetAnswerWaitWatcher(std::function<void()> watcher);  // empty: none
bool AnswerWaitWatcherInstalled();

// The windows of the waits.
class WaitWindows {
 public:
  virtual ~WaitWindows() = default;
  // "Processing": stay on top, modeless; Enter sets WaitEndedByUser, Esc
  // WaitAborted. A second call while it is shown replaces the text.
  virtual void ShowWait(const QString &text) = 0;
  virtual void HideWait() = 0;
  virtual bool WaitShown() const = 0;
  // The timed message's window, shown and closed around its delay.
  virtual void ShowTimedMessageWindow(const QString &text) = 0;
  virtual void HideTimedMessageWindow() = 0;
};
void SetWaitWindows(WaitWindows *windows);  // nullptr: nothing shown
bool WaitWindowsInstalled();

void ShowWait(const QString &text);
void HideWait();
// Shows Text in a stay-on-top window for Ms milliseconds, processing window
// messages meanwhile.
void ShowTimedMessage(const QString &text, quint16 ms);

// Modal questions through the dialog host (core/dialoghost.h), captioned
// with the program's title. AskYesNo is True for "&Yes"; AskYesNoCancel sets
// Cancelled for Cancel or Esc.
bool AskYesNo(const QString &text);
bool AskYesNoCancel(const QString &text, bool &cancelled);

// The program's title, the caption of questions and error windows.
QString ProgramTitle();

}  // namespace core
