#include "routing/neighbourtables.h"

#include "core/conversions.h"

namespace routing {

namespace {

QString hex(int v, int width) { return QString::number(v, 16).toUpper().rightJustified(width, u'0'); }

int number(const QString &text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : 0;
}

// A stored "0x…" field: fewer than 3 characters give 0, else the digits
// after the first two read as hex (0 when they are not).
int hexField(const QString &field) {
  if (field.size() < 3) return 0;
  bool ok = false;
  const int v = field.mid(2).toInt(&ok, 16);
  return ok ? v : 0;
}

}  // namespace

QList<TNeighbourEntry> DecodeNeighbourAnswer(const QByteArray &answer) {
  QList<TNeighbourEntry> out;
  auto at = [&](int i) { return i < answer.size() ? quint8(answer[i]) : quint8(0); };
  for (int i = 2; i < answer.size(); i += 8) {
    TNeighbourEntry e;
    e.Na = quint16(at(i) << 8 | at(i + 1));
    e.Ia = at(i + 2);
    e.Quality = quint16(at(i + 3) << 8 | at(i + 4));
    e.Group = at(i + 5);
    e.Flags = at(i + 6);
    e.Extra = at(i + 7);
    out << e;
  }
  return out;
}

QStringList NeighbourCells(const TNeighbourEntry &e, int i) {
  return {QString::number(i),
          QString::number(e.Group),
          hex(e.Na, 4),
          QString::number(e.Ia),
          QString::number(e.Quality >> 12),
          QString::number((e.Quality >> 5) & 0x7F),
          QString::number(e.Quality & 0x1F),
          QString::number(e.Flags >> 7),
          QString::number((e.Flags >> 6) & 1),
          QString::number(e.Flags & 0x3F),
          QString::number(e.Extra & 3),
          QString::number((e.Extra >> 2) & 1)};
}

QString NeighbourLogLine(const TNeighbourEntry &e) {
  return QStringLiteral("0x") + hex(e.Na, 4) + u' ' + QString::number(e.Ia).rightJustified(3, u' ') +
         QStringLiteral(" 0x") + hex(e.Quality, 4) + QStringLiteral(" 0x") + hex(e.Group, 2) +
         QStringLiteral(" 0x") + hex(e.Flags, 2) + QStringLiteral(" 0x") + hex(e.Extra, 2);
}

QString NeighbourLogHeader(int ia) {
  return QStringLiteral("LOG ") + QString::number(ia).rightJustified(3, u' ');
}

QList<QStringList> ReadNeighbourLog(const QStringList &lines) {
  QList<QStringList> rows;
  bool reading = false;
  int station = 0;
  for (const QString &raw : lines) {
    const QString line = raw.trimmed();
    if (line.left(3) == QStringLiteral("LOG")) {
      station = number(line.mid(4));
      reading = true;
      continue;
    }
    if (!reading) continue;
    QStringList f = line.split(u' ', Qt::SkipEmptyParts).mid(0, 6);
    // Every entry line starts with its "0x" NA; what does not is the time
    // line of the next station, whose date (in whatever format the system
    // gives) would read as a neighbour with a level and DQI: a row of zeros.
    if (!line.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) f.clear();
    auto field = [&](int k) { return k < f.size() ? f[k].trimmed() : QString(); };
    const int na = hexField(field(0)), ia = number(field(1)), quality = hexField(field(2));
    const int group = hexField(field(3)), flags = hexField(field(4)), extra = hexField(field(5));
    // An entry with a value past its field is left out, never wrapped.
    if (!core::FitsIn<quint16>(na) || !core::FitsIn<quint8>(ia) || !core::FitsIn<quint16>(quality) ||
        !core::FitsIn<quint8>(group) || !core::FitsIn<quint8>(flags) || !core::FitsIn<quint8>(extra))
      continue;
    TNeighbourEntry e;
    e.Na = quint16(na);
    e.Ia = quint8(ia);
    e.Quality = quint16(quality);
    e.Group = quint8(group);
    e.Flags = quint8(flags);
    e.Extra = quint8(extra);
    QStringList row = NeighbourCells(e, 0);
    row.prepend(QStringLiteral("AR=") + QString::number(station));
    rows << row;
  }
  return rows;
}

void SortNeighbourRows(QList<QStringList> &rows, int col, bool stationPerRow) {
  const int first = stationPerRow ? 0 : 1;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int r = 0; r + 1 < rows.size(); ++r) {
      if (number(rows[r + 1].value(col)) < number(rows[r].value(col))) {
        for (int c = first; c <= 12 && c < rows[r].size() && c < rows[r + 1].size(); ++c)
          std::swap(rows[r][c], rows[r + 1][c]);
        swapped = true;
      }
    }
  }
}

}  // namespace routing
