#pragma once
// A parameter description left stopping at a syntax error, as a hand edit
// of the file can leave it.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace testsupport {

// Puts Line into the file at Path after the Nth (from 1) line starting with
// After. Returns the new line's number as the reader counts lines (from 1),
// or 0 when the file holds no such line or cannot be rewritten.
inline int InsertLineAfter(const QString &path, const QByteArray &after,
                           const QByteArray &line = "  A LINE WITHOUT AN EQUALS SIGN\r", int nth = 1) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  QList<QByteArray> lines = f.readAll().split('\n');
  f.close();
  qsizetype at = -1;
  for (qsizetype i = 0; i < lines.size() && nth > 0; ++i)
    if (lines[i].startsWith(after) && --nth == 0) at = i;
  if (at < 0) return 0;
  lines.insert(at + 1, line);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(lines.join('\n')) < 0) return 0;
  return int(at) + 2;
}

}  // namespace testsupport
