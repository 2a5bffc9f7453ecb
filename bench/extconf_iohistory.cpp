// Loading I/O history files (".da4") far larger than the log: 128,000
// sections, and one section of 128,000 foreign keys. Both are expected to
// load well under a second (the work grows with the file, not its square).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "extconf/iodatalog.h"

namespace {

QString writeFile(QTemporaryDir &dir, const char *name, const QByteArray &text) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(text);
  return path;
}

void LoadManySections(benchmark::State &state) {
  QTemporaryDir dir;
  QByteArray text;
  for (int i = 0; i < 128000; ++i) text += "[" + QByteArray::number(i) + "]\n";
  const QString path = writeFile(dir, "many.da4", text);
  for (auto _ : state) {
    QList<extconf::TIoDataRecord> records;
    benchmark::DoNotOptimize(extconf::LoadIoHistory(path, records));
  }
}

void LoadOneWideSection(benchmark::State &state) {
  QTemporaryDir dir;
  QByteArray text = "[1]\n";
  for (int i = 0; i < 128000; ++i) text += "k" + QByteArray::number(i) + "=1\n";
  const QString path = writeFile(dir, "wide.da4", text);
  for (auto _ : state) {
    QList<extconf::TIoDataRecord> records;
    benchmark::DoNotOptimize(extconf::LoadIoHistory(path, records));
  }
}

}  // namespace

BENCHMARK(LoadManySections)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadOneWideSection)->Unit(benchmark::kMillisecond);
