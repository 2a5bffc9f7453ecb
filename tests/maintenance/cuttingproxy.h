#pragma once
// A TCP relay on loopback in front of the test MariaDB server that breaks
// the line once, where the plan says: once the client has sent `marker`
// (its `occurrence`-th time) and then `then` (a COMMIT unless told
// otherwise; empty: the marker's own statement), either that request never
// reaches the server, or the server's reply to it is lost. Both sides are
// then closed, as a broken line leaves them; or only the client's side,
// with the server's session kept open (still holding its locks) until
// ReleaseServerSide, as a broken cable leaves it until the server notices.
// Or the request reaches the server late: its first bytes at once, the rest
// held until HandOverHeld, as TCP hands over what was sent into an outage
// once the line is back, whether or not the client still waits for it.
// Later connections are relayed as they are, or, while the line stays down,
// closed at once.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace centraltest {

struct CutPlan {
  QByteArray marker;
  int occurrence = 1;
  QByteArray then = QByteArray(
      "\x03"
      "COMMIT",
      7);
  enum class Lost { Reply, Request, Late } lost = Lost::Reply;
  bool halfOpen = false;       // the server's side stays open after the cut
  bool lineStaysDown = false;  // connections after the cut are closed at once
  // Above 0: on a compressed line, where no statement's text shows, the
  // first read from the client of at least this many bytes is the request.
  qsizetype minRequest = 0;
};

class CuttingProxy {
 public:
  CuttingProxy(int upstreamPort, CutPlan plan) : upstream_(upstreamPort), plan_(std::move(plan)) {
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
  // The reply to the COMMIT after `marker` is lost, both sides closed.
  CuttingProxy(int upstreamPort, QByteArray marker,
               QByteArray then = QByteArray("\x03"
                                            "COMMIT",
                                            7))
      : CuttingProxy(upstreamPort, CutPlan{std::move(marker), 1, std::move(then)}) {}
  ~CuttingProxy() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::thread &t : relays_) t.join();
    ::close(listen_);
  }
  int port() const { return port_; }
  // True once the line was broken.
  bool cut() const { return cut_; }
  // Closes the server's side of a half-open line: the server ends that
  // session and frees what it held.
  void ReleaseServerSide() { release_ = true; }
  // Connections closed at once because the line stayed down.
  int refused() const { return refused_; }
  // Hands a late request's held bytes to the server.
  void HandOverHeld() { handOver_ = true; }
  // True once the held bytes went to the server and it answered them.
  bool heldAnswered() const { return heldAnswered_; }
  // True once the hand-over is over, answered or not.
  bool handedOver() const { return handedOver_; }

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
      if (cut_ && plan_.lineStaysDown) {
        ++refused_;
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
        continue;
      }
      const int server = connectTo(upstream_);
      if (server < 0) {
        ::close(client);
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      relays_.emplace_back([this, client, server] { relay(client, server); });
    }
  }
  // Counts the marker across reads and watches for `then` after the chosen
  // occurrence; True once the chunk just added completes the trigger.
  bool triggered(const char *data, ssize_t n) {
    if (plan_.minRequest > 0) return n >= plan_.minRequest;
    window_.append(data, n);
    if (!sawMarker_) {
      qsizetype from = 0, at;
      while ((at = window_.indexOf(plan_.marker, from)) >= 0) {
        from = at + plan_.marker.size();
        if (++seen_ == plan_.occurrence) {
          sawMarker_ = true;
          window_ = window_.mid(from);
          break;
        }
      }
      if (!sawMarker_) {
        window_ = window_.right(plan_.marker.size() - 1);
        return false;
      }
    }
    return plan_.then.isEmpty() || window_.contains(plan_.then);
  }
  void relay(int client, int server) {
    bool requestSent = false;  // the triggering request went to the server
    bool brokeHere = false;
    char buf[65536];
    while (!stop_) {
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(p, 2, 100) <= 0) continue;
      if (p[0].revents) {
        const ssize_t n = ::read(client, buf, sizeof buf);
        if (n <= 0) break;
        bool trigger = false;
        {
          std::lock_guard<std::mutex> lock(streamMutex_);
          trigger = !cut_ && !requestSent && triggered(buf, n);
        }
        if (trigger && plan_.lost == CutPlan::Lost::Late) {
          // The marker and a part of what follows it go now: the server has
          // begun reading the request.
          const QByteArray chunk(buf, n);
          const qsizetype at = chunk.indexOf(plan_.marker);
          const qsizetype from = at < 0 ? 0 : at + plan_.marker.size();
          const qsizetype split = from + (n - from) / 2;
          if (::write(server, buf, size_t(split)) != split) break;
          cut_ = true;
          holdThenHandOver(client, server, chunk.mid(split));
          return;
        }
        if (trigger && plan_.lost == CutPlan::Lost::Request) {
          cut_ = brokeHere = true;
          break;
        }
        if (::write(server, buf, size_t(n)) != n) break;
        requestSent = requestSent || trigger;
      }
      if (p[1].revents) {
        const ssize_t n = ::read(server, buf, sizeof buf);
        if (n <= 0) break;
        if (requestSent) {
          // The server has run the request and answered; the answer is lost.
          cut_ = brokeHere = true;
          break;
        }
        if (::write(client, buf, size_t(n)) != n) break;
      }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    if (brokeHere && plan_.halfOpen) {
      // Nothing more reaches the server's session, and it does not know.
      while (!stop_ && !release_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(server);
  }

  // Keeps what the client sends until HandOverHeld, then gives it to the
  // server and waits for its answer, which goes nowhere.
  void holdThenHandOver(int client, int server, QByteArray held) {
    bool clientOpen = true;
    char buf[65536];
    while (!stop_ && !handOver_) {
      if (!clientOpen) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(client, buf, sizeof buf);
      if (n > 0) held.append(buf, n);
      clientOpen = n > 0;
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    if (!stop_ && ::send(server, held.constData(), size_t(held.size()), MSG_NOSIGNAL) == held.size()) {
      for (int waited = 0; !stop_ && waited < 1200; ++waited) {
        pollfd p{server, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        heldAnswered_ = ::read(server, buf, sizeof buf) > 0;
        break;
      }
    }
    ::close(server);
    handedOver_ = true;
  }

  int upstream_, listen_ = -1, port_ = 0;
  CutPlan plan_;
  std::atomic<bool> stop_{false}, cut_{false}, release_{false}, handOver_{false}, heldAnswered_{false},
      handedOver_{false};
  std::atomic<int> refused_{0};
  std::mutex streamMutex_;  // the client streams, counted as one
  QByteArray window_;
  int seen_ = 0;
  bool sawMarker_ = false;
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> relays_;
};

}  // namespace centraltest
