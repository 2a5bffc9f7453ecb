#pragma once
// One instance per program folder. The named marker that a running instance
// keeps is a file lock in the runtime folder: it exists while any instance of
// the folder holds it, whichever started first. A refused start announces
// itself on a local socket named after the activation message, where the
// first instance listens (and does nothing more than accept).

#include <QString>
#include <memory>

class QLocalServer;

namespace core {

// Folder with every "/" replaced by "_".
QString FolderToMutexSuffix(const QString &folder);

// The program folder ending in "/", as the instance names and the refusal
// text use it.
QString ProgramFolderWithSlash();
// "Tavrim_exe" and "Activate_Tavrim_exe" followed by the program folder's
// suffix.
QString MutexName();
QString ActivationMessageName();

// The folder of the lock and the socket: the user's runtime folder, or /tmp.
QString RuntimeFolder();

// One holder of the marker at a path. The first holder "creates" it; any
// later holder only opens it. The marker lasts while any holder lives.
class InstanceLock {
 public:
  explicit InstanceLock(const QString &path);
  ~InstanceLock();
  InstanceLock(const InstanceLock &) = delete;
  InstanceLock &operator=(const InstanceLock &) = delete;

  bool created() const { return created_; }
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool created_ = false;
  bool held_ = false;
};

// The file name of a marker or socket in the runtime folder: the name
// itself, or (when a file name or socket address cannot hold it) a fixed
// prefix with a hash of it.
QString RuntimePath(const QString &name, int maxPathBytes);

// Module start: opens or creates the marker of MutexName(). Module end:
// drops this process's hold on it.
void OpenInstanceMutex();
void CloseInstanceMutex();

// True only when this process created the marker.
bool IsFirstInstance();

// Both the first and later instances call it; the first listens for the
// announcement of refused starts.
void RegisterActivationMessage();
// A refused start tells the running instance (if it listens) that it tried.
void BroadcastActivationMessage();

// The refusal text: "Aplikace ve složce", the folder, "již běží" and a full
// stop, with both texts loaded through the string table (so translated).
QString InstanceRefusalText(const QString &folderWithSlash);

}  // namespace core
