// Firmware upload over a pseudo-terminal to the simulated loader with the
// default settings (128-byte blocks, batches of 4, no per-block
// confirmation). A pty carries no line rate, so the figure is the
// program's own ceiling; counter "x_115200" is that ceiling against the
// 11,520 bytes/s of a 115200 Bd 8N1 line.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "benchsmoke.h"
#include "core/fcfg.h"
#include "link/livelink.h"
#include "link/moncom.h"
#include "maintenance/loaderdefinitions.h"
#include "maintenance/loadthread.h"
#include "maintenance/maintenancestate.h"
#include "support/simloader.h"

namespace {

// Uploads a generated image through the load thread to a simulated loader on a fresh
// pseudo-terminal in each iteration, and times just the span from Start to Konec. The link's
// folder doubles as the configuration folder, so the definition, image and loader files go there
// before the thread starts. Settings, the link state and the maintenance state are globals shared
// with the thread, hence they are set before it is built. Every wait runs the event loop on the
// calling thread.
QCoreApplication &app() {
  // QCoreApplication keeps a reference to argc and the argv pointer for its whole life, so both
  // must be static.
  static int argc = 1;
  static char name[] = "maintenance_bench";
  static char *argv[] = {name, nullptr};
  static QCoreApplication a(argc, argv);
  return a;
}

// The condition is tested before the clock, so one that already holds succeeds whatever the limit;
// false means more than ms milliseconds passed without it.
bool waitFor(const std::function<bool()> &done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  return true;
}

void BM_UploadOverPty(benchmark::State &state) {
  app();
  const int size = qxbench::SmokeOr(int(state.range(0)), 16 * 1024);
  double bytesPerSecond = 0;
  for (auto _ : state) {
    testsupport::LiveLink link;
    if (!link.startPty()) {
      // SkipWithError only marks the run as failed; the return is what leaves the loop.
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    maintenance::ResetState();
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("2000");
    core::Settings.ParLadovani = {1, QStringLiteral("4"), 0, QStringLiteral("2000"), QStringLiteral("0"), 1};
    // The loader finds its definitions in the configuration folder.
    core::Settings.Adresare.KONFIG = link.dir.path();
    qlink::State().TargetIa = 1;
    QByteArray image(size, '\0');
    // Bytes run 7, 38, 69 and so on, repeating after 256, so adjacent 128-byte blocks differ in
    // every byte.
    for (int i = 0; i < size; ++i) image[i] = char((i * 31 + 7) & 0xFF);
    testsupport::WriteFile(link.dir.filePath(QStringLiteral("M21.BIN")), image);
    testsupport::WriteFile(link.dir.filePath(QStringLiteral("L21.BIN")), "loader");
    const QString defs = link.dir.filePath(QStringLiteral("DefFile.LDR"));
    testsupport::WriteFile(defs, "21 M21.BIN 8000 80000 L21.BIN 1000 8000 TYPE21\n");
    if (!maintenance::ReadLoaderDefinitionsFrom(defs, link.dir.path() + u'/')) {
      state.SkipWithError("definitions not read");
      return;
    }
    qlink::TMonCom terminal;
    testsupport::SimLoader loader(link.sim);
    // Same figures as the hexadecimal 8000 and 80000 in the definition line above.
    loader.mainRange = {0x8000, 0x80000};
    qlink::State().LoaderOwnsPort = true;
    QObject ui;
    auto thread = std::make_unique<maintenance::TLoadThread>(&ui);
    thread->PocatecniAktivace();
    thread->start();
    if (!waitFor([&] { return thread->LoaderState() == 0 && thread->Display().tlacStartEnabled; }, 10000)) {
      state.SkipWithError("no status answer");
      return;
    }
    // The library's own time also covers the setup above, so a separate clock measures the upload.
    QElapsedTimer t;
    t.start();
    thread->Start(false);
    const bool done = waitFor([&] { return thread->Konec(); }, 120000);
    // Read before the thread is destroyed, which keeps its teardown out of the figure.
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    thread.reset();
    qlink::State().LoaderOwnsPort = false;
    if (!done || loader.flash(0x8000, size) != image) {
      state.SkipWithError("upload did not complete");
      return;
    }
    bytesPerSecond = size / seconds;
    maintenance::ResetState();
  }
  // KB means 1000 bytes: 262,144 bytes in 2 s give 131.072 here and about 11.4 in x_115200.
  state.counters["KB_per_s"] = bytesPerSecond / 1000.0;
  state.counters["x_115200"] = bytesPerSecond / 11520.0;
}
BENCHMARK(BM_UploadOverPty)->Arg(256 * 1024)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
