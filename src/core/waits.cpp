#include "core/waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

#include "core/dialoghost.h"
#include "core/globprom.h"
#include "core/translate.h"

namespace core {

namespace {

// Used until the link installs its counter: the same 100 ms steps, the same
// saturation.
class OwnDelayClock : public DelayClock {
 public:
  OwnDelayClock() { clock_.start(); }
  quint16 DelayTimer() const override {
    const qint64 steps = clock_.elapsed() / 100;
    return quint16(qMin<qint64>(steps * 100, MaxDelayMs));
  }
  void ResetDelayTimer() override { clock_.restart(); }

 private:
  QElapsedTimer clock_;
};

DelayClock *installedClock = nullptr;
WaitWindows *installedWindows = nullptr;

void processOnce() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QThread::msleep(2);
}

// True when Ended ended the delay.
bool delay(quint16 ms, const std::function<bool()> &ended) {
  ms = qMin(ms, MaxDelayMs);
  DelayClock &clock = CurrentDelayClock();
  clock.ResetDelayTimer();
  do {
    processOnce();
    if (ended && ended()) return true;
    if (WaitLeft()) return false;  // the window that waited is gone
  } while (clock.DelayTimer() < ms);
  return false;
}

}  // namespace

void SetDelayClock(DelayClock *clock) { installedClock = clock; }

DelayClock &CurrentDelayClock() {
  static OwnDelayClock own;
  return installedClock ? *installedClock : own;
}

quint16 DelayMs(quint16 ms) {
  delay(ms, nullptr);
  return CurrentDelayClock().DelayTimer();
}

quint16 DelayMsAbortable(quint16 ms) {
  delay(ms, [] { return CurrentDelayClock().ConnectEventSet(); });
  return CurrentDelayClock().DelayTimer();
}

bool DelayMsUntil(quint16 ms, const std::function<bool()> &ended) { return delay(ms, ended); }

void TWatchedTime::start() {
  last_.start();
  watchedNs_ = 0;
}

qint64 TWatchedTime::elapsed() {
  if (!last_.isValid()) return 0;
  const qint64 gap = last_.nsecsElapsed();
  last_.start();
  watchedNs_ += qMin(gap, MaxLookMs * 1000000);
  return watchedNs_ / 1000000;
}

namespace {
StationRun *currentRun = nullptr;
}

StationRun::StationRun(std::function<void()> stop) : stop_(std::move(stop)), outer_(currentRun) {
  currentRun = this;
}

StationRun::~StationRun() { currentRun = outer_; }

void WaitAbortedByUser() {
  if (!currentRun || !currentRun->stop_) return;
  // The stop may close the run's window; the run itself goes on until it
  // sees the stop.
  const std::function<void()> stop = currentRun->stop_;
  stop();
}

// --- waits of a window

namespace {

int leftWaits = 0;
int windowWaits = 0;

// Watches the window of a wait: its hiding (not the system's, a minimised
// window is not left) or its end gives the wait up.
class LeaveWatcher : public QObject {
 public:
  LeaveWatcher(QObject *window, WindowWait *wait) : QObject(window), wait_(wait) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == parent() && event->type() == QEvent::Hide && !event->spontaneous()) wait_->Leave();
    return false;
  }

 private:
  WindowWait *wait_;
};

}  // namespace

WindowWait::WindowWait(QObject *window) {
  ++windowWaits;
  if (!window) return;
  auto *watcher = new LeaveWatcher(window, this);
  watcher_ = watcher;
  // The window's end, when nothing hid it before.
  QObject::connect(window, &QObject::destroyed, watcher, [this] { Leave(); });
}

WindowWait::~WindowWait() {
  --windowWaits;
  delete watcher_.data();
  if (!left_) return;
  // The stop and abort were raised for the waits left; the next wait starts
  // clear once the last of them has unwound.
  if (--leftWaits > 0) return;
  StopRequest = false;
  WaitAborted = false;
}

void WindowWait::Leave() {
  if (left_) return;
  left_ = true;
  ++leftWaits;
  StopRequest = true;
  WaitAborted = true;
  HideWait();
}

bool WaitLeft() { return leftWaits > 0; }
bool WindowWaitUnderWay() { return windowWaits > 0; }

bool WaitWindowsInstalled() { return installedWindows != nullptr; }
void SetWaitWindows(WaitWindows *windows) { installedWindows = windows; }

namespace {
int answerWaits = 0;
bool processingShown = false;
std::function<void()> answerWatcher;
bool answerAwaited = false;
void followAnswerWait() {
  const bool now = answerWaits > 0 || processingShown;
  if (now == answerAwaited) return;
  answerAwaited = now;
  if (answerWatcher) answerWatcher();
}
}  // namespace

AnswerWait::AnswerWait() {
  ++answerWaits;
  followAnswerWait();
}

AnswerWait::~AnswerWait() {
  --answerWaits;
  followAnswerWait();
}

bool AnswerAwaited() { return answerAwaited; }
void SetAnswerWaitWatcher(std::function<void()> watcher) { answerWatcher = std::move(watcher); }
bool AnswerWaitWatcherInstalled() { return bool(answerWatcher); }

void ShowWait(const QString &text) {
  if (!installedWindows || WaitLeft()) return;
  installedWindows->ShowWait(text);
  processingShown = true;
  followAnswerWait();
}

void HideWait() {
  if (installedWindows) installedWindows->HideWait();
  processingShown = false;
  followAnswerWait();
}

void ShowTimedMessage(const QString &text, quint16 ms) {
  if (installedWindows) installedWindows->ShowTimedMessageWindow(text);
  DelayMs(ms);
  if (installedWindows) installedWindows->HideTimedMessageWindow();
}

QString ProgramTitle() { return QStringLiteral("Quendrax"); }

bool AskYesNo(const QString &text) {
  MessageRequest r;
  r.kind = MsgKind::Question;
  r.caption = ProgramTitle();
  r.text = text;
  r.buttons = mbYes | mbNo;
  r.defaultButton = mbYes;
  r.large = text.count(u'\n') > 2;
  return MessageBox(r) == mbYes;  // Esc answers No
}

bool AskYesNoCancel(const QString &text, bool &cancelled) {
  MessageRequest r;
  r.kind = MsgKind::Question;
  r.caption = ProgramTitle();
  r.text = text;
  r.buttons = mbYes | mbNo | mbCancel;
  r.defaultButton = mbYes;
  const int answer = MessageBox(r);
  cancelled = answer == mbCancel || answer == mbNone;
  return answer == mbYes;
}

}  // namespace core
