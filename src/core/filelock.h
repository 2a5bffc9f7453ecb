#pragma once
// An exclusive hold on a file that several program copies read, change and
// write back whole: other copies of the program on this machine, and on
// others that share the folder, as far as the file system passes the lock
// on (local file systems, NFS, SMB with byte-range locks).
//
// The lock is an open-file-description lock on the whole file (fcntl
// F_OFD_SETLK), or a flock on file systems without those. It is held on the
// file the name leads to when it is taken: a copy that replaces the file
// (written aside and renamed) or removes it does so while it holds it, and
// the next holder opens whatever the name leads to then.

#include <QByteArray>
#include <QString>
#include <functional>

namespace core {

class TFileLock {
 public:
  enum class TTaken {
    Held,     // the file is held
    Missing,  // there is no file (and none was to be made)
    Busy,     // another holder kept it for the whole wait
    Failed,   // it could not be opened or locked (LastError says why)
    GivenUp,  // the caller gave up the wait (its window went)
  };

  explicit TFileLock(QString path);
  ~TFileLock();
  TFileLock(const TFileLock &) = delete;
  TFileLock &operator=(const TFileLock &) = delete;

  // Waits up to `waitMs` for the hold. `create` makes an empty file (mode
  // 0600, less the umask) when there is none; Created() tells whether this
  // hold made it. On the user-interface thread the wait processes window
  // messages, so the program stays alive while another copy holds the
  // file; `givenUp`, looked at after each pass, ends it (the window that
  // waits was closed).
  TTaken Take(bool create, int waitMs = kDefaultWaitMs, const std::function<bool()> &givenUp = {});
  bool Held() const { return fd_ >= 0; }
  bool Created() const { return created_; }

  // The whole file as it stands; false on a read error.
  bool Read(QByteArray &bytes);
  // Its size in bytes; -1 when not held.
  qint64 Size() const;
  // Removes the file while it is held; the hold ends.
  bool Remove();
  // Ends the hold. A file written in place of the held one by renaming is
  // the next holder's to open; this one holds nothing more after it.
  void Release();
  QString LastError() const { return error_; }

  // Long enough for any copy's read, change and write of a small file on a
  // slow share.
  static constexpr int kDefaultWaitMs = 10000;

 private:
  QString path_;
  int fd_ = -1;
  bool created_ = false;
  QString error_;
};

}  // namespace core
