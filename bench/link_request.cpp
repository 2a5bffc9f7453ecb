// A 1/5 request to its reply over loopback UDP with the station simulator
// answering at once, next to the bare loopback round trip of a datagram
// measured in the same run. The receive queue is parsed every 10 ms, so the
// request should cost at most one such tick more than the round trip.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>
#include <vector>

#include "link/linkframe.h"
#include "link/livelink.h"
#include "link/requestengine.h"

namespace {

// Creates the one application object on first use, which the sockets' event processing needs. The
// benchmark starts a link to the simulator, times a series of requests one by one, then times as
// many bare datagram echoes, and reduces each series to a median and a 99th percentile. The
// figures of interest are the counters, above all the difference of the two medians.
QCoreApplication &app() {
  // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
  // hence static.
  static int argc = 1;
  static char name[] = "link_bench";
  static char *argv[] = {name, nullptr};
  static QCoreApplication a(argc, argv);
  return a;
}

struct Spread {
  double median = 0, p99 = 0;
};

// Takes the vector by value, so sorting leaves the caller's order alone. For 300 values the median
// is the one at index 150 and p99 the one at index 297; the bound keeps the index inside the
// vector.
Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {};
  return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))]};
}

std::vector<double> bareRoundTrips(int n) {
  QUdpSocket a, b;
  // Port 0 lets the system choose a free port, which localPort() then gives to the sender.
  a.bind(QHostAddress::LocalHost, 0);
  b.bind(QHostAddress::LocalHost, 0);
  // The echo runs in this same thread, out of the processEvents call in the loop below, so one
  // wait serves both ends.
  QObject::connect(&b, &QUdpSocket::readyRead, [&b] {
    while (b.hasPendingDatagrams()) {
      QHostAddress from;
      quint16 port = 0;
      QByteArray d(int(b.pendingDatagramSize()), '\0');
      b.readDatagram(d.data(), d.size(), &from, &port);
      b.writeDatagram(d, from, port);
    }
  });
  std::vector<double> ms;
  const QByteArray payload(20, '\x5A');
  for (int i = 0; i < n; ++i) {
    QElapsedTimer t;
    t.start();
    a.writeDatagram(payload, QHostAddress::LocalHost, b.localPort());
    while (!a.hasPendingDatagrams()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The clock is read once the reply is waiting, before it is taken from the socket.
    ms.push_back(double(t.nsecsElapsed()) / 1e6);
    while (a.hasPendingDatagrams()) a.receiveDatagram();
  }
  return ms;
}

void BM_Request1_5OverUdp(benchmark::State &state) {
  app();
  const int n = int(state.range(0));
  for (auto _ : state) {
    testsupport::LiveLink link;
    if (!link.startUdp()) {
      state.SkipWithError("no UDP on loopback");
      return;
    }
    link.sim.setStatusReplies(1, 5, {0});
    std::vector<double> request;
    core::Pole2048 d{};
    // The two request bytes start at index 1, and the length of 2 passed below counts just these.
    d[1] = 1;
    d[2] = 5;
    for (int i = 0; i < n; ++i) {
      QElapsedTimer t;
      t.start();
      const quint8 r = qlink::SendRequest(true, 0, 1, d, 2, qlink::CtrlServiceRequest);
      // Recorded before the result is checked, but a failed request ends the benchmark, so no
      // failed one enters the figures.
      request.push_back(double(t.nsecsElapsed()) / 1e6);
      if (r != 0) {
        state.SkipWithError("no reply");
        return;
      }
    }
    const Spread req = spread(request);
    // Measured while the link is still up, right after the requests, so both series see much the
    // same machine load.
    const Spread bare = spread(bareRoundTrips(n));
    state.counters["request_median_ms"] = req.median;
    state.counters["request_p99_ms"] = req.p99;
    state.counters["loopback_median_ms"] = bare.median;
    state.counters["loopback_p99_ms"] = bare.p99;
    state.counters["median_above_loopback_ms"] = req.median - bare.median;
  }
}
// One iteration already makes 300 requests. Its own time also covers starting the link and the
// bare round trips, so it is not the cost of a request.
BENCHMARK(BM_Request1_5OverUdp)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
