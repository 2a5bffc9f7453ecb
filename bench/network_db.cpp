// Open and save of a 5,000-station network (about 40 fields a station),
// each next to its floor on the same document: unzip plus a pugixml parse
// for opening, a pugixml serialisation plus deflate for saving.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <pugixml.hpp>
#include <string>

#include "network/dbarchive.h"
#include "network/tdbxml.h"

using namespace network;

namespace {

// Builds one database file on first use and lets all four benchmarks work from it. Each of them
// touches the fixture before its timed loop, so building it is not measured. The two save
// benchmarks write to other names in the same temporary folder, which leaves the shared file as it
// was for whichever benchmark runs next.
constexpr int kStations = 5000;

struct Fixture {
  QTemporaryDir dir;
  QString file;

  Fixture() {
    file = dir.filePath(QStringLiteral("bench.DBR"));
    TDBXML db;
    db.SetTableName(file);
    db.SetGlob("MAPA", "Jmeno", QStringLiteral("mapa.jpg"));
    for (int i = 0; i < kStations; ++i) {
      // The setters below take no station number, so the record has to be added first.
      db.Add();
      db.SetID(i + 1);
      db.SetPol("ZM", "NAZEV", QStringLiteral("Stanice číslo %1").arg(i + 1));
      db.SetPol("ZM", "ZKRATKA", QStringLiteral("S%1").arg(i + 1));
      db.SetPol("ZM", "POLOHA_VD", "15.30.20");
      db.SetPol("ZM", "POLOHA_SS", "49.10.05");
      // The ampersand must be escaped in XML, so the document also exercises escaping.
      db.SetPol("ZM", "POZNAMKA", "Pump & tank\tnorth");
      db.SetPol("VF", "MODUL", QByteArray::number(i % 40));
      db.SetPol("VF", "ADRUNI", QByteArray::number(100000 + i));
      for (int a = 1; a <= 3; ++a) db.SetSevatAddr(a, quint16(0x1000 + a), quint16(i + 1), 0);
      for (int f = 0; f < 24; ++f) {
        // Values stay within 0 to 999; station 2 (i = 1) gets 45 in PAR2, from 31 + 14.
        db.SetPol("VF", "PAR" + QByteArray::number(f), QByteArray::number((i * 31 + f * 7) % 1000));
      }
      db.SetPol("P1", "EXTCONF", "0102030405060708090A0B0C0D0E0F10");
    }
    db.Save();
  }
};

// Built at the first call and kept until the program ends, when QTemporaryDir removes the folder
// with the files in it.
Fixture &Data() {
  static Fixture f;
  return f;
}

QByteArray Entry() {
  QByteArray text;
  bool has = false;
  QString error;
  ReadFirstZipEntry(Data().file, text, has, error);
  return text;
}

void BM_NetworkOpen(benchmark::State &state) {
  const QString file = Data().file;
  for (auto _ : state) {
    // Created and destroyed inside the loop, so freeing the document counts towards the open time,
    // as it does for pugixml's document in the floor.
    TDBXML db;
    db.SetTableName(file);
    db.SetActive(true);
    // A partial read would look like a fast one, so the count is checked in each pass.
    if (db.Count() != kStations) state.SkipWithError("not every station read");
    benchmark::DoNotOptimize(db.Root());
  }
}
// Wall-clock time, since CPU time would leave out waiting for the disk.
BENCHMARK(BM_NetworkOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NetworkOpenFloor(benchmark::State &state) {
  const QString file = Data().file;
  for (auto _ : state) {
    QByteArray text;
    bool has = false;
    QString error;
    ReadFirstZipEntry(file, text, has, error);
    pugi::xml_document doc;
    const auto r =
        doc.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!r) state.SkipWithError("pugixml refused the text");
    benchmark::DoNotOptimize(doc.first_child());
  }
}
BENCHMARK(BM_NetworkOpenFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NetworkSave(benchmark::State &state) {
  TDBXML db;
  db.SetTableName(Data().file);
  db.SetActive(true);
  // Renamed only after loading: set earlier, the name would send the open to saved.DBR instead of
  // the fixture.
  db.SetTableName(Data().dir.filePath(QStringLiteral("saved.DBR")));
  for (auto _ : state) db.Save();
  state.counters["xml_bytes"] = double(db.XmlText().size());
}
BENCHMARK(BM_NetworkSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// pugixml delivers its output in pieces, so each call appends to what is already there.
struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), size); }
};

void BM_NetworkSaveFloor(benchmark::State &state) {
  const QByteArray text = Entry();
  pugi::xml_document doc;
  // Parsed once outside the loop; only serialising and zipping are timed.
  doc.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default, pugi::encoding_utf8);
  const QString file = Data().dir.filePath(QStringLiteral("floor.zip"));
  for (auto _ : state) {
    StringWriter w;
    // Room for about the size of the source text, to avoid repeated regrowth while appending.
    w.out.reserve(size_t(text.size()) + 1024);
    doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
    QString error;
    // fromRawData does not copy, so w must outlive this call.
    if (!WriteSingleEntryZip(file, "floor.xml",
                             QByteArray::fromRawData(w.out.data(), qsizetype(w.out.size())), error))
      state.SkipWithError("zip not written");
  }
}
BENCHMARK(BM_NetworkSaveFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
