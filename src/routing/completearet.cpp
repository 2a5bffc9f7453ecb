/*
 * Turns a station's reply into a header line and record lines by moving one position through the
 * bytes. From byte 7 come the pairs of neighbour and value, then a record count and records of
 * five bytes, which look up the value of each via in the table filled from the pairs.
 */
#include "routing/completearet.h"

#include <array>

#include "routing/aretdownload.h"

namespace routing {

namespace {
quint8 ByteAt(const QByteArray &b, int i) { return i >= 0 && i < b.size() ? quint8(b[i]) : 0; }
QString Triple(int via, int stat, int value) {
  return QString::number(via) + u':' + QString::number(stat) + u':' + QString::number(value);
}
}  // namespace

QString CompleteAretRecord(int dest, int via1, int stat1, int value1, int via2, int stat2, int value2) {
  // A 255 as second via or its state means there is none; the dashes are padded like a real triple
  // so the columns stay aligned.
  const QString right =
      (via2 == 255 || stat2 == 255 ? QStringLiteral("--.--.--") : Triple(via2, stat2, value2))
          .leftJustified(16);
  const QString left =
      (QString::number(dest).rightJustified(3) + QStringLiteral(" - ") + Triple(via1, stat1, value1))
          .leftJustified(18);
  return left + QStringLiteral(" - ") + right;
}

QStringList CompleteAretLines(const QByteArray &reply) {
  QStringList lines{AretHeaderText(ByteAt(reply, 5))};
  std::array<quint8, 256> value{};
  const int pairs = ByteAt(reply, 6);
  int pos = 7;
  for (int i = 0; i < pairs; ++i, pos += 2) value[ByteAt(reply, pos)] = ByteAt(reply, pos + 1);
  const int records = ByteAt(reply, pos++);
  QString line;
  for (int r = 0; r < records; ++r, pos += 5) {
    const int via1 = ByteAt(reply, pos + 1), via2 = ByteAt(reply, pos + 3);
    const QString text = CompleteAretRecord(ByteAt(reply, pos), via1, ByteAt(reply, pos + 2), value[via1],
                                            via2, ByteAt(reply, pos + 4), value[via2]);
    if (line.isEmpty()) {
      line = text;
    } else {
      lines << line + u' ' + text;
      line.clear();
    }
  }
  // An odd last record stands alone: three records give two lines.
  if (!line.isEmpty()) lines << line;
  return lines;
}

}  // namespace routing
