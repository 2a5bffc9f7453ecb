/*
 * Builds the request for meter data, checks and parses the reply, and turns its values into text.
 * RTU and TCP replies differ in where the data starts, p = 3 or 15; from there the parser reads a
 * 10-byte head, then meter after meter. The unit is compared in MeterDataReplyFits, not in the
 * parser.
 */
#include "extconf/meterdata.h"

#include <cstring>

namespace extconf {

namespace {
quint32 be(const QByteArray &d, qsizetype at, int n) {
  quint32 v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | quint8(d[at + i]);
  return v;
}
}  // namespace

QByteArray MeterDataRequest(bool tcp, quint8 unit) {
  QByteArray pdu;
  pdu.append(char(unit)).append(QByteArray("\x03\x00\x00\x00\x7D", 5));
  if (!tcp) return pdu + QByteArray(2, '\0');
  return QByteArray(11, '\0') + char(0x06) + pdu;
}

bool MeterDataReplyFits(const QByteArray &data, bool tcp, quint8 unit) {
  const int p = tcp ? 15 : 3;
  // 25 is 15 + 10 head bytes; 15 is 3 + 10 and two more for the end of the RTU form.
  return data.size() >= (tcp ? 25 : 15) && quint8(data[p - 3]) == unit;
}

TMeterDataReply ParseMeterDataReply(const QByteArray &d, bool tcp) {
  TMeterDataReply r;
  const qsizetype p = tcp ? 15 : 3;
  if (d.size() < p + 10) {
    r.Cut = true;
    return r;
  }
  r.Time = be(d, p, 4);
  r.Alarm = quint16(be(d, p + 4, 2));
  r.Historical = quint16(be(d, p + 6, 2));
  r.Count = quint16(be(d, p + 8, 2));
  qsizetype at = p + 10;
  for (int j = 1; j <= r.Count && j <= MaxDataMeters; ++j) {
    if (d.size() - at < 8) {
      r.Cut = true;
      break;
    }
    TMeterData m;
    m.Type = quint16(be(d, at, 2));
    m.Address = quint16(be(d, at + 2, 2));
    int l = int(be(d, at + 4, 2));
    m.State = quint16(be(d, at + 6, 2));
    at += 8;
    // The length includes the State word already read: 10 leaves 8 bytes, two values.
    if (l >= 2) l -= 2;
    while (l != 0) {
      if (d.size() - at < 4) {
        r.Cut = true;
        break;
      }
      m.Values << d.mid(at, 4);
      at += 4;
      // A remainder below 4 still takes a whole value and ends the loop at exactly 0: 5 goes to 1,
      // then 0.
      l = l < 4 ? 0 : l - 4;
    }
    // A meter cut short is kept with the values that arrived.
    r.Meters << m;
    if (r.Cut) break;
  }
  return r;
}

QString FormatMeterFloatValue(const QByteArray &four) {
  const quint32 bits = be(four, 0, 4);
  float f = 0;
  std::memcpy(&f, &bits, 4);
  return QString::asprintf("%8.3f", double(f)) + QStringLiteral(", ") + QString::number(bits) +
         QStringLiteral(", 0x") + QStringLiteral("%1").arg(bits, 8, 16, QLatin1Char('0')).toUpper();
}

QString MeterValueText(int type, int k, const QByteArray &four) {
  const quint32 bits = be(four, 0, 4);
  if (type == 9) return QString::number(bits);
  const bool counters = type == 4 || type == 5 || type == 6 || type == 7 || type == 10;
  // For these types values 1 to 8 are floats, from the ninth on plain integers.
  if (counters && k >= 9) return QString::number(bits);
  return FormatMeterFloatValue(four);
}

}  // namespace extconf
