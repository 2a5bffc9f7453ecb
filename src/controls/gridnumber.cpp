#include "controls/gridnumber.h"

#include <QLocale>
#include <cmath>

namespace controls {

bool IsGridNumber(const QString &text, QChar thousandsSeparator) {
  QString t = text.trimmed();
  const qsizetype comma = t.indexOf(u',');
  if (comma >= 0) t[comma] = u'.';
  for (int n = 0; n < 3; ++n) {
    const qsizetype i = t.indexOf(thousandsSeparator);
    if (i < 0) break;
    t.remove(i, 1);
  }
  if (t.isEmpty()) return false;
  // Letters are never part of a number here (no "inf", "nan" or hex).
  for (QChar c : t)
    if (c.isLetter() && c != u'e' && c != u'E') return false;
  bool ok = false;
  const double v = QLocale::c().toDouble(t, &ok);
  return ok && std::isfinite(v);
}

}  // namespace controls
