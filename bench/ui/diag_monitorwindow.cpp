// The monitoring window under a long run: a recorded local stream of
// 100,000 radio frames goes the way the station's bytes go: into the
// communication window's receive queue, through the window's monitoring
// handler and decoder, into the list (shown offscreen) and the monitoring
// text file. One list tick (and one repaint) per chunk of 2,500 frames,
// about 45 KB: the window's 50 ms tick at a stream of 1 MB/s. Counters:
// the cost per line of the last 10,000 lines against the first 10,000
// (flat when it stays near 1), the same from the thread's CPU time (less
// disturbed on a shared machine) and the stream rate in MB/s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWindow>
#include <ctime>

#include "benchapp.h"
#include "core/crcstep.h"
#include "diag/ui/tfmon.h"
#include "link/komun.h"
#include "link/linkstate.h"

namespace {

using qxbench::EnsureApp;

QByteArray WithCrc16(QByteArray b) {
  const quint8 zeros[2] = {0, 0};
  quint16 crc = core::Crc16Update(0xFFFF, reinterpret_cast<const quint8 *>(b.constData()), size_t(b.size()));
  crc = core::Crc16Update(crc, zeros, 2);
  b.append(char(crc >> 8)).append(char(crc));
  return b;
}

// A short data frame of network 00A1 from station Tx, as the local stream
// carries it: start, header with its CRC, level, quality.
QByteArray LocalFrame(quint8 tx, quint8 level) {
  QByteArray h = QByteArray::fromHex("0000080000a105");
  h.append(char(tx)).append(char(0)).append(char(tx));
  return QByteArray::fromHex("3333a55a") + WithCrc16(h) + QByteArray(1, char(level)) + QByteArray(1, char(3));
}

qint64 ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void BM_MonitoringStreamIntoTheWindow(benchmark::State &state) {
  EnsureApp();
  constexpr int Frames = 100000, Block = 10000, Chunk = 2500;
  QByteArray chunk;
  for (int i = 0; i < Chunk; ++i) chunk += LocalFrame(quint8(1 + i % 200), quint8(40 + i % 60));
  double ratio = 0, cpuRatio = 0, rate = 0;
  for (auto _ : state) {
    QTemporaryDir dir;
    // The communication window starts the program log in the working folder.
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    auto back = qScopeGuard([&] { QDir::setCurrent(oldDir); });
    qlink::TfKomun komun;  // its receive queue
    diag::TfMon w;
    w.FLinkou = true;  // local monitoring: the handler reads the queue
    if (const QString error = w.OpenMonitorFile(QDir(dir.path()).filePath(QStringLiteral("MONITOR.MON")));
        !error.isEmpty()) {
      const std::string text = error.toStdString();
      state.SkipWithError(text.c_str());
      return;
    }
    w.show();
    QElapsedTimer wait;
    wait.start();
    while ((!w.windowHandle() || !w.windowHandle()->isExposed()) && wait.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    auto *list = w.findChild<QListWidget *>(QStringLiteral("List"));
    qint64 first = 0, last = 0, firstCpu = 0, lastCpu = 0, bytes = 0;
    QElapsedTimer all;
    all.start();
    for (int done = 0; done < Frames; done += Chunk) {
      QElapsedTimer t;
      t.start();
      const qint64 cpu = ThreadCpuNs();
      komun.DataBuffer.AddBlock(chunk.constData(), int(chunk.size()), 0, qlink::dbtGeneral);
      w.ObsluhaMonitoring();
      w.FlushListLines();  // the list's tick
      QCoreApplication::processEvents();
      const qint64 ns = t.nsecsElapsed(), cpuNs = ThreadCpuNs() - cpu;
      if (done < Block) {
        first += ns;
        firstCpu += cpuNs;
      }
      if (done >= Frames - Block) {
        last += ns;
        lastCpu += cpuNs;
      }
      bytes += chunk.size();
    }
    const double seconds = double(all.nsecsElapsed()) / 1e9;
    ratio = double(last) / double(qMax<qint64>(1, first));
    cpuRatio = double(lastCpu) / double(qMax<qint64>(1, firstCpu));
    rate = double(bytes) / 1e6 / seconds;
    if (list->count() != Frames) state.SkipWithError("lines missing from the list");
    w.close();
  }
  state.counters["last_to_first"] = ratio;
  state.counters["last_to_first_cpu"] = cpuRatio;
  state.counters["MB_per_s"] = rate;
}
BENCHMARK(BM_MonitoringStreamIntoTheWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
