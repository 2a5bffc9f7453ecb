#pragma once
// A TCP relay on loopback in front of the test MariaDB server that loses
// one answer: once the client has sent `marker` and then `then` (a COMMIT
// unless told otherwise; empty: the marker's own statement), the server's
// reply is dropped and both sides are closed, as a broken line would leave
// them. Later connections are relayed as they are.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace centraltest {

class CuttingProxy {
 public:
  CuttingProxy(int upstreamPort, QByteArray marker,
               QByteArray then = QByteArray("\x03"
                                            "COMMIT",
                                            7))
      : upstream_(upstreamPort), marker_(std::move(marker)), commit_(std::move(then)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(listen_, 8) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~CuttingProxy() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::thread &t : relays_) t.join();
    ::close(listen_);
  }
  int port() const { return port_; }
  // True once the reply to the COMMIT was dropped.
  bool cut() const { return cut_; }

 private:
  static int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  void acceptLoop() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int client = ::accept(listen_, nullptr, nullptr);
      if (client < 0) continue;
      const int server = connectTo(upstream_);
      if (server < 0) {
        ::close(client);
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      relays_.emplace_back([this, client, server] { relay(client, server); });
    }
  }
  void relay(int client, int server) {
    QByteArray sent;  // what the client sent since the marker
    bool sawMarker = false, commitSent = false;
    char buf[65536];
    while (!stop_) {
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(p, 2, 100) <= 0) continue;
      if (p[0].revents) {
        const ssize_t n = ::read(client, buf, sizeof buf);
        if (n <= 0) break;
        if (!cut_ && !commitSent) {
          sent.append(buf, n);
          if (!sawMarker && sent.contains(marker_)) {
            sawMarker = true;
            sent = sent.mid(sent.indexOf(marker_) + marker_.size());
          }
          if (sawMarker && (commit_.isEmpty() || sent.contains(commit_))) commitSent = true;
          if (!sawMarker) sent = sent.right(marker_.size());
        }
        if (::write(server, buf, size_t(n)) != n) break;
      }
      if (p[1].revents) {
        const ssize_t n = ::read(server, buf, sizeof buf);
        if (n <= 0) break;
        if (commitSent) {
          // The server has committed and answered; the answer is lost.
          cut_ = true;
          break;
        }
        if (::write(client, buf, size_t(n)) != n) break;
      }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    ::close(server);
  }

  int upstream_, listen_ = -1, port_ = 0;
  QByteArray marker_, commit_;
  std::atomic<bool> stop_{false}, cut_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> relays_;
};

}  // namespace centraltest
