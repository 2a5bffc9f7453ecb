// links: extconf core
// I/O history files (".da4") from outside: any text loads without a crash
// into at most the log's records in file order, and what was loaded, saved
// again, loads back to the same records.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "extconf/iodatalog.h"

using namespace extconf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 262144) return 0;
  // In memory where there is such a folder: saving flushes the file to disk.
  static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                               ? QStringLiteral("/dev/shm/da4-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/da4-XXXXXX"));
  const QString path = dir.filePath(QStringLiteral("in.da4"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  QList<TIoDataRecord> records;
  bool cut = false;
  if (!LoadIoHistory(path, records, &cut)) std::abort();
  if (records.size() > MaxIoRecords || (cut && records.size() != MaxIoRecords)) std::abort();

  // Saved and read back: the same records, unless two sections name the
  // same ID (then the later one takes the earlier one's place).
  QList<quint32> ids;
  for (const TIoDataRecord &r : records)
    if (!ids.contains(r.ID)) ids << r.ID;
  if (ids.size() != records.size() || records.size() > 64) return 0;
  // A save adds to what the file holds: each input starts without one.
  const QString out = dir.filePath(QStringLiteral("out.da4"));
  QFile::remove(out);
  if (!SaveIoHistory(out, records)) std::abort();
  QList<TIoDataRecord> back;
  if (!LoadIoHistory(out, back) || back != records) std::abort();
  return 0;
}
