/*
 * Keeps texts by number in one mutex-guarded table, built on first use with the core's entries
 * already in it. LoadResString goes through the replaceable loader, while ResStringText reads the
 * table directly.
 */
#include "core/resstrings.h"

#include <QHash>
#include <QMutex>

#include "core/corelog.h"

namespace core {

namespace {

constexpr ResStringEntry kCoreStrings[] = {
    {resAppInFolder, u"Aplikace ve složce"},
    {resAlreadyRuns, u"již běží"},
};

// Longest text a load gives back (the loader's buffer held 2048 characters
// with the terminating zero).
constexpr qsizetype kMaxLength = 2047;

struct Table {
  QMutex lock;
  QHash<int, const char16_t *> texts;
  ResStringLoader loader;

  Table() {
    for (const auto &e : kCoreStrings) texts.insert(e.id, e.text);
  }
};

Table &table() {
  static Table t;
  return t;
}

}  // namespace

void AddResStrings(std::span<const ResStringEntry> entries) {
  Table &t = table();
  QMutexLocker locker(&t.lock);
  for (const auto &e : entries) {
    if (t.texts.contains(e.id)) {
      // Adding a number again with the same text is silent; only a differing text is logged.
      if (QString::fromUtf16(t.texts.value(e.id)) != QString::fromUtf16(e.text))
        CoreLog(QStringLiteral("Resource string %1 defined twice").arg(e.id));
      continue;
    }
    // Only the pointer is stored, so the text must outlive the table, as string literals do.
    t.texts.insert(e.id, e.text);
  }
}

QString ResStringText(int id) {
  Table &t = table();
  QMutexLocker locker(&t.lock);
  const char16_t *text = t.texts.value(id, nullptr);
  if (!text) return QString();
  QString s = QString::fromUtf16(text);
  if (s.size() > kMaxLength) s.truncate(kMaxLength);
  return s;
}

QString LoadResString(int id) {
  ResStringLoader loader;
  {
    Table &t = table();
    QMutexLocker locker(&t.lock);
    // Copied out so that it runs unlocked: a loader calling ResStringText would otherwise deadlock
    // on this non-recursive mutex.
    loader = t.loader;
  }
  return loader ? loader(id) : ResStringText(id);
}

void SetResStringLoader(ResStringLoader loader) {
  Table &t = table();
  QMutexLocker locker(&t.lock);
  t.loader = std::move(loader);
}

}  // namespace core
