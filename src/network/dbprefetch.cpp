#include "network/dbprefetch.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

#include "core/fileutils.h"
#include "network/dbarchive.h"
#include "network/freshmemory.h"
#include "network/stationtables.h"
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

// The file's entry is unzipped on a thread of its own while this one
// parses what is already there, and the tree's memory is made ready on a
// third (the unzipping one helps once done): together they take about as
// long as the parse alone.
std::unique_ptr<TXmlDocument> ReadTree(const QString &path) {
  std::mutex lock;
  std::condition_variable changed;
  QByteArray text;
  bool sized = false, ended = false, stop = false;
  qint64 filled = 0;
  bool read = false, hasEntry = false;
  const auto stopped = [&] {
    std::lock_guard<std::mutex> g(lock);
    return stop;
  };
  const auto makeMemory = [&] {
    while (!stopped() && TElementMemoryAhead::MakeOne(stopped)) {
    }
  };
  std::thread unzip([&] {
    QString why;
    const bool ok = ReadFirstZipEntry(
        path,
        [&](qint64 size) -> char * {
          std::lock_guard<std::mutex> g(lock);
          text.resize(qsizetype(size));
          // Backed as it is written, so the parse can start on the first step.
          AskHugePages(text.data(), size_t(text.size()));
          sized = true;
          changed.notify_all();
          return text.data();
        },
        [&](qint64 n) {
          std::lock_guard<std::mutex> g(lock);
          filled = n;
          changed.notify_all();
          return !stop;
        },
        hasEntry, why);
    {
      std::lock_guard<std::mutex> g(lock);
      read = ok;
      ended = true;
      changed.notify_all();
    }
    makeMemory();
  });
  {
    std::unique_lock<std::mutex> g(lock);
    changed.wait(g, [&] { return sized || ended; });
  }
  XmlParseResult parsed;
  std::optional<TElementMemoryAhead> memory;
  std::thread helper;
  if (sized) {
    // Another tool's text (a byte-order mark, another encoding declared) is
    // turned into the code page whole before it is read.
    bool asItIs = true;
    {
      std::unique_lock<std::mutex> g(lock);
      changed.wait(g, [&] { return filled >= std::min<qint64>(text.size(), 4096) || ended; });
      asItIs = !NamesAnotherEncoding(QByteArray(text.constData(), qsizetype(filled)));
    }
    memory.emplace(text.size());
    helper = std::thread(makeMemory);
    if (asItIs) {
      parsed = ParseXmlTextAsFilled(text, [&](qsizetype have) -> qsizetype {
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return filled > have || ended; });
        return filled > have ? qsizetype(filled) : -1;
      });
    } else {
      {
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return ended; });
      }
      if (read) parsed = ParseXmlText(AnsiTextOf(text));
    }
  }
  {
    std::lock_guard<std::mutex> g(lock);
    stop = true;
  }
  unzip.join();
  if (helper.joinable()) helper.join();
  memory.reset();
  // A tree from a text whose check failed at its end is not the file's.
  if (!read || !hasEntry || !parsed.Ok) return nullptr;
  return std::move(parsed.Doc);
}

}  // namespace

void PrefetchNetworkFile(const QString &path) {
  TPrefetch &p = Pending();
  const QFileInfo info(path);
  const bool readable = !path.trimmed().isEmpty() && info.isFile() && info.size() > 0;
  // The same file, unchanged, is being read already.
  if (readable && p.Tree.valid() && p.Path == info.absoluteFilePath() && p.Stamp == StampOf(p.Path)) return;
  if (p.Tree.valid()) FreeTreeAside(p.Tree.get());
  p = TPrefetch();
  if (!readable) return;
  p.Path = info.absoluteFilePath();
  p.Stamp = StampOf(p.Path);
  if (!p.Stamp) return;
  p.Tree = std::async(std::launch::async, ReadTree, p.Path);
}

void PrefetchNetworkNamed(const QString &name, const QString &folder) {
  if (!Dbf1.CreateZip() || name.trimmed().isEmpty()) return;
  const QString path = core::FindPathCaseInsensitive(QDir(folder).filePath(name));
  // An old DBF network is converted, not read as a zip.
  if (QFileInfo(path).suffix().compare(u"DBF", Qt::CaseInsensitive) != 0) PrefetchNetworkFile(path);
}

std::unique_ptr<TXmlDocument> TakePrefetchedNetwork(const QString &path) {
  TPrefetch &p = Pending();
  if (!p.Tree.valid() || path.trimmed().isEmpty()) return nullptr;
  const QFileInfo info(path);
  if (info.absoluteFilePath() != p.Path) return nullptr;
  std::unique_ptr<TXmlDocument> tree = p.Tree.get();
  const bool unchanged = StampOf(p.Path) == p.Stamp;
  p = TPrefetch();
  if (unchanged) return tree;
  FreeTreeAside(std::move(tree));
  return nullptr;
}

}  // namespace network
