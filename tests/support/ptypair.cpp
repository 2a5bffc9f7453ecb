// No header of the station link here: the system headers below declare a
// function named like its namespace.
#include "support/ptypair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

// Opens a raw pseudo-terminal pair and carries bytes over its master end. As that end does not
// block, write and read do their waiting with poll. If openpty fails, both descriptors stay -1:
// write then returns false, read returns nothing and the destructor closes nothing.
PtyPair::PtyPair() {
  int master = -1;
  int slave = -1;
  char name[256] = {};
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
  termios t{};
  for (int fd : {master, slave}) {
    if (::tcgetattr(fd, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(fd, TCSANOW, &t);
    }
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  master_ = master;
  slave_ = slave;
  path_ = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

bool PtyPair::write(const QByteArray &bytes) {
  if (master_ < 0) return false;
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{master_, POLLOUT, 0};
      // The 2000 ms limit applies to each wait for room, not to the whole call; on false, the
      // first done bytes have already gone out.
      if (::poll(&p, 1, 2000) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

QByteArray PtyPair::read(int waitMs) {
  QByteArray out;
  if (master_ < 0) return out;
  if (waitMs > 0) {
    pollfd p{master_, POLLIN, 0};
    ::poll(&p, 1, waitMs);
  }
  char buf[4096];
  // Drains until nothing is waiting, so waitMs is spent on the first byte alone.
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  return out;
}

QByteArray PtyPair::readExactly(int count, int waitMs) {
  QByteArray out;
  while (out.size() < count) {
    // Each pass gets the full waitMs again and takes all that is waiting: with count 4 and 6 bytes
    // ready, 6 come back.
    const QByteArray more = read(waitMs);
    if (more.isEmpty()) break;
    out += more;
  }
  return out;
}

}  // namespace testsupport
