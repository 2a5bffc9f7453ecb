#include "network/dbprefetch.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <future>
#include <optional>
#include <tuple>

#include "network/dbarchive.h"
#include "network/xmltree.h"

namespace network {

namespace {

// What tells a changed file: its inode, size and both change times.
using TFileStamp = std::tuple<quint64, qint64, qint64, qint64, qint64, qint64>;

std::optional<TFileStamp> StampOf(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return TFileStamp(quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                    qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec));
}

struct TPrefetch {
  QString Path;  // absolute
  std::optional<TFileStamp> Stamp;
  std::future<std::unique_ptr<TXmlDocument>> Tree;
};

TPrefetch &Pending() {
  static TPrefetch pending;
  return pending;
}

std::unique_ptr<TXmlDocument> ReadTree(const QString &path) {
  QByteArray text;
  bool hasEntry = false;
  QString why;
  if (!ReadFirstZipEntry(path, text, hasEntry, why) || !hasEntry) return nullptr;
  XmlParseResult parsed = ParseXmlText(AnsiTextOf(std::move(text)));
  return parsed.Ok ? std::move(parsed.Doc) : nullptr;
}

}  // namespace

void PrefetchNetworkFile(const QString &path) {
  TPrefetch &p = Pending();
  if (p.Tree.valid()) p.Tree.get();
  p = TPrefetch();
  const QFileInfo info(path);
  if (path.trimmed().isEmpty() || !info.isFile() || info.size() == 0) return;
  p.Path = info.absoluteFilePath();
  p.Stamp = StampOf(p.Path);
  if (!p.Stamp) return;
  p.Tree = std::async(std::launch::async, ReadTree, p.Path);
}

std::unique_ptr<TXmlDocument> TakePrefetchedNetwork(const QString &path) {
  TPrefetch &p = Pending();
  if (!p.Tree.valid() || path.trimmed().isEmpty()) return nullptr;
  const QFileInfo info(path);
  if (info.absoluteFilePath() != p.Path) return nullptr;
  std::unique_ptr<TXmlDocument> tree = p.Tree.get();
  const bool unchanged = StampOf(p.Path) == p.Stamp;
  p = TPrefetch();
  return unchanged ? std::move(tree) : nullptr;
}

}  // namespace network
