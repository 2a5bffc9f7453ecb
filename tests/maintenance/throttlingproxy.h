/*
 * Constructing the proxy opens a listening socket and starts an accept thread, which gives each
 * client its own connection to the upstream port and its own relay thread. These threads poll with
 * a 100 ms timeout, so they see the stop flag even when no data flows. The destructor sets that
 * flag and then waits for them.
 */
#pragma once
// A TCP relay on loopback in front of the test MariaDB server that carries
// what the client sends at a slow line's pace (the answers go at once), as
// a client on a slow uplink sends a large statement.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace centraltest {

class ThrottlingProxy {
 public:
  ThrottlingProxy(int upstreamPort, int bytesPerSecond) : upstream_(upstreamPort), rate_(bytesPerSecond) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads it
    // back. If any step fails, no thread starts and port() stays 0.
    if (::bind(listen_, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(listen_, 8) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~ThrottlingProxy() {
    stop_ = true;
    // The acceptor goes first because it alone adds to relays_; once it has ended, the loop below
    // reaches every relay.
    if (acceptor_.joinable()) acceptor_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::thread &t : relays_) t.join();
    ::close(listen_);
  }
  int port() const { return port_; }

 private:
  void acceptLoop() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int client = ::accept(listen_, nullptr, nullptr);
      if (client < 0) continue;
      const int server = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(quint16(upstream_));
      if (::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(server);
        ::close(client);
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      relays_.emplace_back([this, client, server] { relay(client, server); });
    }
  }
  void relay(int client, int server) {
    // Small reads, each followed by the time the line takes for it.
    const size_t chunk = size_t(std::max(1, rate_ / 20));
    std::vector<char> buf(65536);
    while (!stop_) {
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(p, 2, 100) <= 0) continue;
      // A hangup or error also sets revents; the read then returns 0 or less and ends the relay.
      if (p[0].revents) {
        const ssize_t n = ::read(client, buf.data(), std::min(chunk, buf.size()));
        if (n <= 0 || ::write(server, buf.data(), size_t(n)) != n) break;
        // At 1000000 bytes per second a chunk is 50000 bytes and the pause 50 ms. The product,
        // 50000000000 here, needs the 64-bit type.
        std::this_thread::sleep_for(std::chrono::microseconds(qint64(n) * 1000000 / rate_));
      }
      if (p[1].revents) {
        const ssize_t n = ::read(server, buf.data(), buf.size());
        if (n <= 0 || ::write(client, buf.data(), size_t(n)) != n) break;
      }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    ::close(server);
  }

  int upstream_, rate_;
  int listen_ = -1, port_ = 0;
  // Atomic, since the destructor writes it while the other threads read it without the mutex.
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> relays_;
};

}  // namespace centraltest
