#pragma once
// Time analysis of the received RF level: the station on the service cable
// streams one raw level byte per sample while in test mode; the sampler
// thread takes them from the receive queue, converts them with the
// station's calibration and hands the results to the window, which alone
// draws. ".ANA" files hold the levels of one run, one byte each.

#include <QByteArray>
#include <QString>
#include <QThread>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace qlink {
class TDataBuffer;
}

namespace diag {

constexpr int AnaMaxSamples = 64000;
constexpr int AnaSamplesPerSecond = 50;  // the display's second
constexpr int AnaWorstLevel = 120;

// Level magnitude L (the level is -L dBm) of a raw byte: round(b * -Multi /
// 100 + Adit), halves to even; below 0 or above 120 it becomes 120.
quint8 LevelFromRaw(quint8 raw, quint8 adit, quint8 multi);
inline bool ValidLevel(int level) { return level >= 50 && level <= AnaWorstLevel; }

// Measuring time index 0..3: 10, 50, 100 or 550 seconds; the averages
// graph's bar step 50, 10, 5 or 1 pixels.
int MeasuringSeconds(int index);
int BarStep(int index);
// The measuring time a saved file of this many bytes was taken with.
int MeasuringIndexForFileSize(qint64 size);

// One display second: its valid samples' extremes, sum and count.
struct TSecondBar {
  quint8 MaxUr = 0;
  quint8 MinUr = 255;
  int SumUr = 0;
  int PocetOk = 0;
  void Add(quint8 level);
};

// Writes the levels as they are.
bool SaveAnaFile(const QString &path, const QByteArray &levels, QString *error = nullptr);
// The levels of a file in order; a byte that is no level (above 120) is
// skipped and counted in Skipped. A run holds at most AnaMaxSamples: a
// longer file is read that far and its size given in Cut (else 0).
bool ReadAnaFile(const QString &path, QByteArray &levels, int &skipped, QString *error = nullptr,
                 qint64 *cut = nullptr);

// What the sampler produced since the window last took it.
struct TTimeAnaOutput {
  bool RunStarted = false;  // a new run began: the graphs start again
  QByteArray Levels;        // new samples in order
  std::vector<TSecondBar> Bars;
  int IdxVzorku = 0;   // samples of the run so far
  int PocSekund = 0;   // display seconds so far
  bool Ended = false;  // the run reached its measuring time
};

class TTimeAnaThread : public QThread {
 public:
  // Send writes raw bytes to the station; it is called on the sampler's
  // thread and must hand the write to the thread that owns the port.
  // Notify is called on the sampler's thread when output is waiting.
  using Sender = std::function<void(const QByteArray &)>;
  TTimeAnaThread(qlink::TDataBuffer &queue, Sender send, std::function<void()> notify);
  ~TTimeAnaThread() override;

  quint8 Adit = 0, Multi = 0;  // set before a start

  // Begins a new run of the measuring time with this index (state 1).
  void StartRun(int measuringIndex);
  // Ends the current run (Konec; state 0).
  void StopRun();
  // Ends the thread and waits for it.
  void Finish();

  int Rezim() const { return rezimCasAna_.load(); }
  TTimeAnaOutput Take();
  // Every sample of the current or last run.
  QByteArray Complete() const;
  // CPU time the sampler used so far, in seconds.
  double CpuSeconds() const;

 protected:
  void run() override;

 private:
  void BeginRun();
  void TakeSecond();
  void Publish(const std::function<void(TTimeAnaOutput &)> &change);

  qlink::TDataBuffer &queue_;
  Sender send_;
  std::function<void()> notify_;

  std::atomic<int> rezimCasAna_{0};  // 0 idle, 1 start requested, 2 sampling
  std::atomic<bool> konec_{false};
  std::atomic<bool> finish_{false};
  std::atomic<int> measuringIndex_{0};
  std::mutex idleLock_;
  std::condition_variable idleWake_;

  // The sampler's own fields.
  int maxCasAna_ = 10;
  int pocSekund_ = 0;
  int idxVzorku_ = 0;
  int pocitadloVzorku_ = 0;
  TSecondBar second_;

  mutable std::mutex outLock_;  // guards what follows
  TTimeAnaOutput out_;
  bool notified_ = false;
  std::array<quint8, AnaMaxSamples> bufKomplet_{};
  int idxBufKomplet_ = 0;
  std::atomic<quint64> threadHandle_{0};
};

}  // namespace diag
