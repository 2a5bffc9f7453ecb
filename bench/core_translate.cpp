// Look-up cost of TranslateText against dictionaries of growing size: it
// must stay flat (one hash look-up on the folded key).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/cp1250.h"
#include "core/translate.h"

namespace {

// Makes the source text of entry i, used both to write the dictionary file and to look entries up
// again, so the two must agree to the letter. The look-up benchmarks load a dictionary of the
// given size, prepare 1,024 texts and cycle through them, one set found and one set missing. The
// translation is global state: each load releases the one before, and each benchmark releases its
// own at the end.
QString sourceText(int i) { return QStringLiteral("Parameter text number %1 of the dialog").arg(i); }

// Writes and loads a dictionary of N entries.
void loadDictionary(int n) {
  // Static, so all calls share one directory and rewrite the same file in it; it is removed when
  // the program exits.
  static QTemporaryDir dir;
  QByteArray data;
  for (int i = 0; i < n; ++i)
    data += core::ToCp1250(core::QuoteText(sourceText(i)) + QStringLiteral("\r\n ") +
                           core::QuoteText(QStringLiteral("Text parametru číslo %1").arg(i)) +
                           QStringLiteral("\r\n"));
  const QString path = dir.filePath(QStringLiteral("bench.dct"));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(data);
  // Closed before the load, so that buffered bytes are in the file when it is read.
  f.close();
  core::ReleaseTranslation();
  core::LoadDictionary(path);
}

void BM_TranslateKnownText(benchmark::State &state) {
  const int n = int(state.range(0));
  loadDictionary(n);
  QList<QString> texts;
  // 7919 shares no factor with the sizes used, so the look-ups jump about the dictionary instead
  // of following file order: with 5,000 entries i = 1 gives 2919 and i = 2 gives 838.
  for (int i = 0; i < 1024; ++i) texts.append(sourceText(int((i * 7919LL) % n)));
  qsizetype i = 0;
  // The mask wraps the index, which works because the list holds exactly 1,024 texts, a power of
  // two.
  for (auto _ : state) benchmark::DoNotOptimize(core::TranslateText(texts[i++ & 1023]));
  core::ReleaseTranslation();
}
BENCHMARK(BM_TranslateKnownText)->Arg(500)->Arg(5000)->Arg(50000);

void BM_TranslateUnknownText(benchmark::State &state) {
  const int n = int(state.range(0));
  loadDictionary(n);
  QList<QString> texts;
  for (int i = 0; i < 1024; ++i) texts.append(QStringLiteral("Text not in the dictionary %1").arg(i));
  qsizetype i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(core::TranslateText(texts[i++ & 1023]));
  core::ReleaseTranslation();
}
BENCHMARK(BM_TranslateUnknownText)->Arg(500)->Arg(5000)->Arg(50000);

void BM_LoadDictionary5000(benchmark::State &state) {
  // The time includes building the text and writing the file, not the load alone.
  for (auto _ : state) loadDictionary(5000);
  core::ReleaseTranslation();
}
BENCHMARK(BM_LoadDictionary5000)->Unit(benchmark::kMillisecond);

}  // namespace
