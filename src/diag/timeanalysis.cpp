/*
 * Samples level bytes from the link queue on a separate thread and groups them into display
 * seconds of 50. The mode rezimCasAna_ carries control: 1 asks for a run, 2 is sampling, 0 is
 * idle; StartRun and StopRun set it and the thread loop acts on it. Results gather in one output
 * record under outLock_ until the receiver calls Take, which also allows the next notification.
 */
#include "diag/timeanalysis.h"

#include <pthread.h>
#include <time.h>

#include <QFile>
#include <cmath>

#include "link/databuffer.h"

namespace diag {

quint8 LevelFromRaw(quint8 raw, quint8 adit, quint8 multi) {
  // nearbyint rounds halves to the even neighbour in the default mode.
  const double l = std::nearbyint(double(raw) * (-double(multi) / 100.0) + double(adit));
  // Out-of-range results count as the worst level and do not wrap in the cast. Raw 100 with adit
  // 130 and multi 50 gives 80 before this test.
  if (l < 0 || l > AnaWorstLevel) return AnaWorstLevel;
  return quint8(l);
}

int MeasuringSeconds(int index) {
  static const int s[] = {10, 50, 100, 550};
  return s[qBound(0, index, 3)];
}

int BarStep(int index) {
  static const int s[] = {50, 10, 5, 1};
  return s[qBound(0, index, 3)];
}

int MeasuringIndexForFileSize(qint64 size) {
  // The limits are the measuring times at 50 samples a second: 10 s make 500 bytes, 50 s make 2500
  // and 100 s make 5000.
  if (size <= 500) return 0;
  if (size <= 2500) return 1;
  if (size <= 5000) return 2;
  return 3;
}

void TSecondBar::Add(quint8 level) {
  if (!ValidLevel(level)) return;
  MaxUr = qMax(MaxUr, level);
  MinUr = qMin(MinUr, level);
  SumUr += level;
  ++PocetOk;
}

bool SaveAnaFile(const QString &path, const QByteArray &levels, QString *error) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(levels) != levels.size() || !f.flush()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

bool ReadAnaFile(const QString &path, QByteArray &levels, int &skipped, QString *error, qint64 *cut) {
  levels.clear();
  skipped = 0;
  if (cut) *cut = 0;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  const QByteArray raw = f.read(AnaMaxSamples);
  // Cut stays 0 when the whole file was read; otherwise it gets the full file size, not the number
  // of bytes left out.
  if (cut && !f.atEnd()) *cut = f.size();
  levels.reserve(raw.size());
  for (char c : raw) {
    if (quint8(c) > AnaWorstLevel)
      ++skipped;
    else
      levels.append(c);
  }
  return true;
}

// --- the sampler

TTimeAnaThread::TTimeAnaThread(qlink::TDataBuffer &queue, Sender send, std::function<void()> notify)
    : queue_(queue), send_(std::move(send)), notify_(std::move(notify)) {}

TTimeAnaThread::~TTimeAnaThread() { Finish(); }

void TTimeAnaThread::StartRun(int measuringIndex) {
  measuringIndex_ = measuringIndex;
  konec_ = false;
  {
    // Changing the mode under the lock keeps the wake-up from falling between the idle thread's
    // test and its sleep, where it would be lost.
    std::lock_guard<std::mutex> g(idleLock_);
    rezimCasAna_ = 1;
  }
  idleWake_.notify_all();
  queue_.Wake();  // a sampler still inside the run before leaves it at once
}

void TTimeAnaThread::StopRun() {
  konec_ = true;
  rezimCasAna_ = 0;
  queue_.Wake();
}

void TTimeAnaThread::Finish() {
  // Without a running thread there is nothing to wake or join, so the destructor may call this
  // after an earlier Finish.
  if (!isRunning()) return;
  {
    std::lock_guard<std::mutex> g(idleLock_);
    finish_ = true;
    konec_ = true;
  }
  idleWake_.notify_all();
  queue_.Wake();
  wait();
}

TTimeAnaOutput TTimeAnaThread::Take() {
  std::lock_guard<std::mutex> g(outLock_);
  TTimeAnaOutput r = std::move(out_);
  out_ = TTimeAnaOutput{};
  // Levels and bars are handed over once, but these two are running totals and must survive the
  // emptying.
  out_.IdxVzorku = r.IdxVzorku;
  out_.PocSekund = r.PocSekund;
  notified_ = false;
  return r;
}

QByteArray TTimeAnaThread::Complete() const {
  std::lock_guard<std::mutex> g(outLock_);
  return QByteArray(reinterpret_cast<const char *>(bufKomplet_.data()), idxBufKomplet_);
}

double TTimeAnaThread::CpuSeconds() const {
  // The handle is zero until the thread has entered run(), and the answer is then 0 seconds.
  const quint64 h = threadHandle_.load();
  if (!h) return 0;
  clockid_t clock;
  if (pthread_getcpuclockid(pthread_t(h), &clock) != 0) return 0;
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return 0;
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void TTimeAnaThread::Publish(const std::function<void(TTimeAnaOutput &)> &change) {
  bool tell = false;
  {
    std::lock_guard<std::mutex> g(outLock_);
    change(out_);
    tell = !notified_;
    notified_ = true;
  }
  // Called after the lock is released, so a receiver may call Take from within it without a
  // deadlock. Further changes stay silent until Take clears the flag.
  if (tell && notify_) notify_();
}

void TTimeAnaThread::BeginRun() {
  // A stop that came before the run began wins.
  int requested = 1;
  if (!rezimCasAna_.compare_exchange_strong(requested, 2)) return;
  second_ = TSecondBar{};
  pocSekund_ = 0;
  idxVzorku_ = 0;
  pocitadloVzorku_ = 0;
  maxCasAna_ = MeasuringSeconds(measuringIndex_);
  {
    std::lock_guard<std::mutex> g(outLock_);
    idxBufKomplet_ = 0;
  }
  Publish([](TTimeAnaOutput &o) {
    o = TTimeAnaOutput{};
    o.RunStarted = true;
  });
  if (send_) send_(QByteArray("\x10\x35", 2));
}

// One display second: 50 samples, however long they take to come. The run
// ends when it is no longer sampling: a stop, and a new start that came
// before the sampler saw the stop (it resets Konec), end it alike.
void TTimeAnaThread::TakeSecond() {
  QByteArray chunk;
  const auto sampling = [this] { return rezimCasAna_ == 2 && !konec_ && !finish_; };
  while (pocitadloVzorku_ < AnaSamplesPerSecond && sampling()) {
    chunk.clear();
    // Asking only for what the second still lacks leaves later bytes queued, so a bar never covers
    // more than 50 samples.
    if (queue_.TakeBytes(chunk, AnaSamplesPerSecond - pocitadloVzorku_) == 0) {
      // Sleep until the user-interface thread queues bytes (or a stop).
      queue_.WaitForData(250);
      continue;
    }
    QByteArray levels;
    levels.reserve(chunk.size());
    for (char c : chunk) {
      const quint8 l = LevelFromRaw(quint8(c), Adit, Multi);
      ++pocitadloVzorku_;
      ++idxVzorku_;
      second_.Add(l);
      levels.append(char(l));
    }
    const int idx = idxVzorku_;
    Publish([&](TTimeAnaOutput &o) {
      o.Levels.append(levels);
      o.IdxVzorku = idx;
      // Once the complete buffer is full, further samples still go to Levels but are no longer
      // kept here.
      const int room = AnaMaxSamples - idxBufKomplet_;
      const int n = qMin(room, int(levels.size()));
      if (n > 0) {
        memcpy(bufKomplet_.data() + idxBufKomplet_, levels.constData(), size_t(n));
        idxBufKomplet_ += n;
      }
    });
  }
  if (!sampling()) return;  // a stopped run has no last second
  pocitadloVzorku_ = 0;
  // The station ends its stream after a while without a byte from the PC.
  if (pocSekund_ % 100 == 0 && send_) send_(QByteArray(1, '\0'));
  ++pocSekund_;
  const TSecondBar bar = second_;
  second_ = TSecondBar{};
  const bool ended = pocSekund_ >= maxCasAna_;
  if (ended) {
    int sampling = 2;
    // Exchanged only if still 2: a plain store of 0 could wipe out a new start's 1 set in the
    // meantime.
    rezimCasAna_.compare_exchange_strong(sampling, 0);
  }
  const int seconds = pocSekund_;
  Publish([&](TTimeAnaOutput &o) {
    o.Bars.push_back(bar);
    o.PocSekund = seconds;
    if (ended) o.Ended = true;
  });
}

void TTimeAnaThread::run() {
  threadHandle_ = quint64(pthread_self());
  while (!finish_) {
    switch (rezimCasAna_.load()) {
      case 1:
        BeginRun();
        break;
      case 2:
        TakeSecond();
        break;
      default: {
        std::unique_lock<std::mutex> g(idleLock_);
        idleWake_.wait(g, [this] { return finish_ || rezimCasAna_ != 0; });
        break;
      }
    }
  }
}

}  // namespace diag
