#include "core/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "core/corelog.h"
#include "core/resstrings.h"

namespace core {

namespace {

struct Instance {
  std::unique_ptr<InstanceLock> lock;
  bool first = false;
  QString activationName;
  std::unique_ptr<QLocalServer> server;
};

Instance &instance() {
  static Instance i;
  return i;
}

// Longest file name and socket address (without the terminating zero).
constexpr int kNameMax = 255;
constexpr int kSocketPathMax = 107;

bool setLock(int fd, short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  // Open-file-description locks: held per open file, released by the kernel
  // when the process ends, and turned from exclusive to shared atomically.
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
  if (errno != EINVAL) return false;
  // A file system without them: whole-file locks, whose change from
  // exclusive to shared is not atomic but otherwise the same.
  return ::flock(fd, (type == F_WRLCK ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

}  // namespace

QString FolderToMutexSuffix(const QString &folder) {
  QString s = folder;
  s.replace(u'/', u'_');
  return s;
}

QString ProgramFolderWithSlash() {
  QString dir = QCoreApplication::applicationDirPath();
  if (!dir.endsWith(u'/')) dir += u'/';
  return dir;
}

QString MutexName() { return QStringLiteral("Tavrim_exe") + FolderToMutexSuffix(ProgramFolderWithSlash()); }

QString ActivationMessageName() {
  return QStringLiteral("Activate_Tavrim_exe") + FolderToMutexSuffix(ProgramFolderWithSlash());
}

QString RuntimeFolder() {
  static const QString folder = [] {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty() || !QDir(dir).exists()) dir = QStringLiteral("/tmp");
    return dir;
  }();
  return folder;
}

QString RuntimePath(const QString &name, int maxPathBytes) {
  const QString dir = RuntimeFolder() + u'/';
  QString path = dir + name;
  if (name.toUtf8().size() <= kNameMax && path.toUtf8().size() <= maxPathBytes) return path;
  // Long folders: keep the name's start and make it unique by a hash.
  const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex();
  const QString prefix = name.startsWith(QStringLiteral("Activate_")) ? QStringLiteral("Activate_Tavrim_exe")
                                                                      : QStringLiteral("Tavrim_exe");
  return dir + prefix + u'-' + QString::fromLatin1(hash);
}

InstanceLock::InstanceLock(const QString &path) {
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    CoreLog(QStringLiteral("Cannot open the instance lock %1: %2")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return;
  }
  if (setLock(fd_, F_WRLCK)) {
    created_ = true;
    held_ = setLock(fd_, F_RDLCK);
    return;
  }
  // Someone holds it. Share it; the creator may be between its exclusive and
  // shared hold for a moment.
  for (int attempt = 0; attempt < 20 && !held_; ++attempt) {
    held_ = setLock(fd_, F_RDLCK);
    if (!held_) QThread::msleep(5);
  }
}

InstanceLock::~InstanceLock() {
  // The file stays: removing it under another holder would let a third start
  // create a fresh one.
  if (fd_ >= 0) ::close(fd_);
}

void OpenInstanceMutex() {
  Instance &i = instance();
  i.lock = std::make_unique<InstanceLock>(RuntimePath(MutexName(), 4096));
  i.first = i.lock->created();
}

void CloseInstanceMutex() {
  Instance &i = instance();
  i.server.reset();
  i.lock.reset();
}

bool IsFirstInstance() { return instance().first; }

void RegisterActivationMessage() {
  Instance &i = instance();
  i.activationName = ActivationMessageName();
  if (!i.first || i.server) return;
  const QString path = RuntimePath(i.activationName, kSocketPathMax);
  // Only the creator of the marker gets here, so a socket left at this path
  // belongs to an instance that is gone.
  QLocalServer::removeServer(path);
  i.server = std::make_unique<QLocalServer>();
  QObject::connect(i.server.get(), &QLocalServer::newConnection, i.server.get(), [server = i.server.get()] {
    while (QLocalSocket *s = server->nextPendingConnection()) {
      QObject::connect(s, &QLocalSocket::readyRead, s, [s] { s->readAll(); });
      QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  if (!i.server->listen(path))
    CoreLog(QStringLiteral("Cannot listen on %1: %2").arg(path, i.server->errorString()));
}

void BroadcastActivationMessage() {
  Instance &i = instance();
  if (i.activationName.isEmpty()) i.activationName = ActivationMessageName();
  QLocalSocket socket;
  socket.connectToServer(RuntimePath(i.activationName, kSocketPathMax));
  if (!socket.waitForConnected(1000)) return;  // nobody listens: nothing to announce to
  socket.write(i.activationName.toUtf8() + '\n');
  socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
}

QString InstanceRefusalText(const QString &folderWithSlash) {
  return LoadResString(resAppInFolder) + u' ' + folderWithSlash + u' ' + LoadResString(resAlreadyRuns) + u'.';
}

}  // namespace core
