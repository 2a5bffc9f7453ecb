/*
 * Decodes a radio module's diagnostic answer into ten texts and writes them as a labelled block to
 * the statistics file. A value, its label and its unit are tied together by array position alone,
 * so a change of order must be made in all three.
 */
#include "diag/modulediagnostic.h"

#include <QDateTime>
#include <QLocale>

#include "core/conversions.h"
#include "core/textformats.h"
#include "core/textliterals.h"
#include "diag/stafile.h"
#include "link/unipath.h"

namespace diag {

namespace {

using core::S;
QString num(double v, int width, int decimals) {
  return QString::number(v, 'f', decimals).rightJustified(width);
}

}  // namespace

QString ModuleDiagLogUnit(int field) {
  static const char16_t *const units[ModuleDiagFields] = {u"",   u" dbm", u" V", u" A", u" C",
                                                          u" W", u" V",   u" A", u"",   u""};
  return field >= 0 && field < ModuleDiagFields ? S(units[field]) : QString();
}

TModuleDiagTexts DecodeModuleDiagnostic(const quint8 *a, int length) {
  TModuleDiagTexts t;
  if (length >= 4) t[0] = core::ByteToHex(a[3]) + core::ByteToHex(a[4]);
  // Two-byte fields from byte 6 on; only their low 10 bits count.
  auto word = [&](int at, int &v) {
    // Bytes count from 1 to Length, so a field fits when its second byte is not past Length.
    if (at + 1 > length) return false;
    v = ((a[at] << 8) | a[at + 1]) & 0x3FF;
    return true;
  };
  const QString none = S(u"---");
  int v = 0;
  // A reading of 50 gives -70; one above 80 is shown as "---".
  if (word(6, v)) t[1] = v > 80 ? none : QString::number(v - 120);
  // The 10-bit reading is a share of 18.81: 256 gives 4.70.
  if (word(8, v)) t[2] = num(v * 18.81 / 1024, 6, 2);
  if (word(10, v)) t[3] = num(v * 3.0 / 1024, 6, 2);
  // A reading of 200 gives 64.4 - 40 = 24.4.
  if (word(12, v)) t[4] = v > 497 ? none : num(v * 0.322 - 40, 6, 1);
  if (word(14, v)) t[5] = v > 500 ? none : num(v * 0.01, 6, 2);
  if (word(16, v)) t[6] = num(v * 18.81 / 1024, 6, 2);
  if (word(18, v)) t[7] = num(v * 3.0 / 1024, 6, 2);
  if (word(20, v)) t[8] = v < 10 || v > 200 ? none : num(v * 0.1, 6, 1);
  if (length >= 22) t[9] = QString::number(a[22]);
  return t;
}

// With serial addressing only the serial number decides; otherwise a match of either source
// address in the packet is enough.
bool ModuleDiagFromTarget(const qlink::TLastQel98Packet &p, quint16 targetIa, bool serialAddressing,
                          quint32 serial) {
  if (serialAddressing) return qlink::TUniPath::SameSerial(p.SrcUni, serial);
  return p.SrcLargeLog == targetIa || p.SrcLog == targetIa;
}

QStringList ModuleDiagLogLines(const QString &caption, const QString &pcTime, const QString &station,
                               const std::array<QString, ModuleDiagFields> &labels,
                               const TModuleDiagTexts &texts) {
  QStringList l;
  l << caption;
  l << S(u"PC time             :") + u' ' + pcTime.leftJustified(20, u' ');
  // The label is a parameter shared with the caller, so the tabs are replaced in a copy.
  l << S(u"Station             :") + QString(station).replace(u'\t', u' ');
  for (int i = 0; i < ModuleDiagFields; ++i)
    l << labels[size_t(i)].leftJustified(35, u' ') + S(u": ") + texts[size_t(i)] + ModuleDiagLogUnit(i);
  l << QString(77, u'-');
  return l;
}

void WriteModuleDiagLog(const QString &caption, const QString &station,
                        const std::array<QString, ModuleDiagFields> &labels, const TModuleDiagTexts &texts) {
  TStaFile f(S(u"EInOutError by writing"), S(u"EInOutError by creating STA"));
  if (f.IsOpen()) f.Line(QString());
  for (const QString &line :
       ModuleDiagLogLines(caption, core::DateTimeText(QDateTime::currentDateTime()), station, labels, texts))
    f.Line(line);
}

}  // namespace diag
