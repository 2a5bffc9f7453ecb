#pragma once
// The separated number lists of the byte and word arrays ("1 2 3", "1,2,3;").

#include <QString>

#include "core/conversions.h"

namespace core {

// The list rule shared by the byte and the word array: returns False when
// the text is not a complete list; every item goes to add().
template <typename AddFn>
bool ParseNumberList(QString s, QString sep, QString term, qint32 maxValue, AddFn add) {
  sep = TrimBlanks(sep);
  if (sep.isEmpty()) sep = QStringLiteral(" ");
  term = TrimBlanks(term);
  for (;;) {
    s = TrimBlanks(s);
    QString item;
    bool last = false;
    const qsizetype p = s.indexOf(sep);
    if (p == 0) return false;
    if (p > 0) {
      item = s.left(p);
      s.remove(0, p + sep.size());
    } else {
      last = true;
      if (term.isEmpty()) {
        item = s;
      } else {
        const qsizetype t = s.indexOf(term);
        if (t <= 0) return false;
        item = s.left(t);
        if (s.mid(t) != term) return false;
      }
    }
    qint32 v = 0;
    if (!TryTextToInt(TrimBlanks(item), v) || v > maxValue) return false;
    add(v);
    if (last) return true;
  }
}

}  // namespace core
