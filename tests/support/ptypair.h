#pragma once
// A pseudo-terminal pair for serial tests: the program opens the slave
// device by its path (a TCOMPort with SetDevicePath), the test or the
// station simulator talks through the master end. Both ends are raw (no
// echo, no line editing); the master is non-blocking.

#include <QByteArray>
#include <QString>

namespace testsupport {

class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair &) = delete;
  PtyPair &operator=(const PtyPair &) = delete;

  bool ok() const { return master_ >= 0; }
  QString devicePath() const { return path_; }
  int masterFd() const { return master_; }

  // Writes every byte to the master end; false on an error.
  bool write(const QByteArray &bytes);
  // What is waiting on the master end; waits up to waitMs for the first byte.
  QByteArray read(int waitMs = 0);
  // Reads until count bytes arrived or waitMs passed without a new byte.
  QByteArray readExactly(int count, int waitMs = 2000);

 private:
  int master_ = -1;
  int slave_ = -1;  // kept open so the master never sees a hang-up
  QString path_;
};

}  // namespace testsupport
