// links: extconf core
// IEC table blocks and equation texts from outside: parts assembled and
// decoded never crash and keep at most 220 records; a decoded table
// written again decodes to the same records; any equation text compiles
// to an error number of the table or to an equation that ends with "="
// and its target, which prints and compiles back to itself.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

// Compiled in here so that the fuzzer's coverage sees the decoder.
#include "extconf/iectable.cpp"

using namespace extconf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 8192) return 0;
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

  TIecTable table;
  bool complete = false;
  QString error;
  DecodeIecPart(table, bytes, complete, &error);
  if (table.PocZaznamu < 0 || table.PocZaznamu > MaxIecRecords) abort();
  if (complete) {
    QList<TIecRecord> records;
    for (int i = 1; i <= table.PocZaznamu; ++i) records << table.Zaznam[size_t(i)];
    TIecTable again;
    DecodeIecPart(again, WriteIecBlock(records, {}), complete, &error);
    if (!complete || again.PocZaznamu != table.PocZaznamu) abort();
    for (int i = 1; i <= table.PocZaznamu; ++i)
      if (!(again.Zaznam[size_t(i)] == table.Zaznam[size_t(i)])) abort();
  }
  DecodeEquations(bytes);

  // The text against a table whose 101 and 104 addresses are 1..16.
  TIecTable t;
  t.PocZaznamu = 16;
  for (int i = 1; i <= 16; ++i) t.Zaznam[size_t(i)] = {1, i, i, 0, 0};
  int e = -1;
  const TRovnice1 q = CompileEquation(t, QString::fromLatin1(bytes), e);
  if (e < 0 || e > eqNoTarget || q.Data.size() != q.TypDat.size()) abort();
  if (e == eqOk && !q.Data.isEmpty()) {
    const qsizetype n = q.Data.size();
    if (n < 3 || q.TypDat[n - 1] != 1 || q.TypDat[n - 2] != 0 || q.Data[n - 2] != 0) abort();
    int e2 = -1;
    if (!(CompileEquation(t, PrintEquation(t, q), e2) == q) || e2 != eqOk) abort();
    if (!(DecodeEquations(EncodeEquations({q}, 0, 1)).value(0) == q)) abort();
  }
  return 0;
}
