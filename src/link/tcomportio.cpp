/*
 * Thin wrappers over POSIX calls on a descriptor that none of them opens or closes; a negative
 * descriptor makes each one return at once without a system call.
 */
#include "link/tcomportio.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace serialio {

int WriteSome(int fd, const void *data, int size) {
  if (fd < 0 || size <= 0) return 0;
  for (;;) {
    const ssize_t n = ::write(fd, data, size_t(size));
    if (n >= 0) return int(n);
    // A signal interrupted the call before any byte was written, so the same write is repeated.
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

int OutputQueued(int fd) {
  int queued = 0;
  if (fd < 0 || ::ioctl(fd, TIOCOUTQ, &queued) != 0) return -1;
  return queued;
}

void WaitWritable(int fd, int ms) {
  if (fd < 0) return;
  pollfd p{fd, POLLOUT, 0};
  ::poll(&p, 1, ms);
}

void Drain(int fd) {
  if (fd >= 0) ::tcdrain(fd);
}

}  // namespace serialio
