/*
 * Builds the query frame for a TELOD unit, decodes the unit's answer and the station's slave
 * table, and converts history entries between list items and settings lines. The functions are
 * free and share no state, so they can be called in any order. Input that does not fit is mapped
 * to a fallback such as a zero byte, the first caption or an empty string; the slave table decoder
 * reports through its result and the error text.
 */
#include "extconf/telod.h"

#include <span>

#include "core/translate.h"
#include "link/linkframe.h"

namespace extconf {

namespace {
using core::Tr;
QString hex2(quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

// Trimmed of characters below 0x21 and cut to 5.
QString field(const QString &text) {
  qsizetype a = 0, b = text.size();
  while (a < b && text[a].unicode() < 0x21) ++a;
  while (b > a && text[b - 1].unicode() < 0x21) --b;
  return text.mid(a, b - a).left(5);
}
}  // namespace

// The instruction's upper bits share a byte with the type code: type 0x10 with instruction 0x123
// gives 0x11, 0x23. An instruction above 0xFFF would run into the type bits.
QByteArray TelodQueryFrame(quint8 ia, quint8 typeCode, quint16 instruction) {
  // The length is explicit because the literal holds a zero byte, where a plain C string would
  // end.
  QByteArray f("\x6D\xAB\x38\x00\x02", 5);
  f.append(char(ia))
      .append(char(0))
      .append(char(typeCode | (instruction >> 8)))
      .append(char(instruction & 0xFF));
  const quint16 crc = qlink::FrameCrc16(
      std::span<const quint8>(reinterpret_cast<const quint8 *>(f.constData()), size_t(f.size())));
  f.append(char(crc >> 8)).append(char(crc));
  return f;
}

TelodAnswer DecodeTelodAnswer(const QByteArray &m) {
  TelodAnswer a;
  const quint8 first = m.isEmpty() ? 0 : quint8(m[0]);
  // Bytes past the end read as 0, so a lone 0x01 becomes a counter showing 000000.
  const auto byte = [&m](int i) { return i < m.size() ? quint8(m[i]) : quint8(0); };
  switch (first) {
    case 0x00:
    case 0x08:
      a.Kind = TelodAnswerKind::Input;
      a.Text = hex2(byte(1));
      break;
    case 0x01:
    case 0x09:
      a.Kind = TelodAnswerKind::Counter;
      a.Text = hex2(byte(1)) + hex2(byte(2)) + hex2(byte(3));
      break;
    case 0x02:
      a.Kind = TelodAnswerKind::Output;
      a.Text = hex2(byte(1));
      break;
    case 0x40:
      a.Kind = TelodAnswerKind::CommError;
      a.Text =
          Tr("Communication error between station and TELOD") + QStringLiteral(" (") + hex2(first) + u')';
      break;
    default:
      a.Kind = TelodAnswerKind::Unexpected;
      a.Text = Tr("Unexpected type") + QStringLiteral(" (") + hex2(first) + u')';
      break;
  }
  return a;
}

QString TelodHistoryLine(const QString &item, const QStringList &captions) {
  const QStringList f = item.split(u'\t');
  // An unknown caption gives -1, which qMax below turns into 0.
  const int index = f.size() > 2 ? int(captions.indexOf(f[2])) : 0;
  return f.value(0) + u',' + f.value(1) + u',' + QString::number(qMax(0, index));
}

QString TelodHistoryItem(const QString &line, const QStringList &captions) {
  QStringList f = line.split(u',');
  if (f.size() > 10) f = f.mid(0, 10);
  if (f.size() != 3) return QString();
  for (QString &s : f) s = field(s);
  bool ok = false;
  int index = f[2].toInt(&ok);
  if (!ok || index < 0 || index >= captions.size()) index = 0;
  return f[0] + u'\t' + f[1] + u'\t' + captions.value(index);
}

bool DecodeTelodSlaveTable(const QByteArray &m, TelodSlaveTable &table, QString *error) {
  table = {};
  if (m.size() < 4 || quint8(m[0]) != 0x01 || quint8(m[1]) != 0x1C) {
    if (error) *error = Tr("TELOD Slave table no answered");
    return false;
  }
  table.AutoReading = quint8(m[2]) & 2;
  table.TargetProtocolSet = quint8(m[2]) & 1;
  table.Count = quint8(m[3]);
  for (int i = 0; i < table.Count; ++i) {
    const int at = 4 + 6 * i;
    // Count comes from the message, so each six-byte entry is checked before it is read.
    if (at + 6 > m.size()) {
      if (error) *error = Tr("The TELOD slave table holds fewer commands than it says.");
      return true;
    }
    // Eleven bits of address, three of age, two of type: 0x1235 gives address 145, age 5, type 1.
    const quint16 w = quint16(quint8(m[at]) << 8 | quint8(m[at + 1]));
    TelodSlaveCommand c;
    c.Address = w >> 5;
    c.Age = (w >> 2) & 7;
    c.Type = w & 3;
    c.Data = quint32(quint8(m[at + 2])) << 24 | quint32(quint8(m[at + 3])) << 16 |
             quint32(quint8(m[at + 4])) << 8 | quint8(m[at + 5]);
    table.Commands << c;
  }
  return true;
}

QString TelodCommandTypeText(quint8 type) {
  switch (type) {
    case 0:
      return Tr("Input");
    case 1:
      return Tr("Counter");
    case 2:
      return Tr("Output");
    default:
      return Tr("Unknown");
  }
}

}  // namespace extconf
