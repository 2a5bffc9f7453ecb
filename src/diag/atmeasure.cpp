/*
 * Builds the AT command request for a station's signal strength and turns the answer and the
 * station's address table into report text. Requests and answers count their bytes from 1, so
 * index 0 stays unused.
 */
#include "diag/atmeasure.h"

#include "core/conversions.h"
#include "core/cp1250.h"
#include "params/stationimage.h"

namespace diag {

int BuildAtMonitorRequest(core::Pole2048 &request) {
  request[1] = 0x01;
  request[2] = 0x1F;
  const QByteArray text("AT^MONI;^MONP\r\n");
  for (int i = 0; i < text.size(); ++i) request[size_t(3 + i)] = quint8(text[i]);
  // Two leading bytes and 15 characters of text, the CR LF included, make 17.
  return 2 + int(text.size());
}

QStringList AtAnswerLines(const quint8 *answer, int length) {
  QStringList lines;
  QByteArray line;
  for (int i = 3; i <= length; ++i) {
    line.append(char(answer[i]));
    if (line.endsWith("\r\n")) {
      line.chop(2);
      lines << core::FromCp1250(line);
      line.clear();
    }
  }
  if (!line.isEmpty()) lines << core::FromCp1250(line);
  return lines;
}

QStringList AtPortTexts(int count) {
  QStringList ports = {QStringLiteral("Port 1     :"), QStringLiteral("Port 2     :"),
                       QStringLiteral("Port 3     :")};
  // Keeps the loop within the address table; a negative count lists nothing.
  const int n = qBound(0, count, params::MaxAddrEntries);
  for (int i = 1; i <= n; ++i) {
    // The two low bits give 0..3: 0 is the "Port 1" line, 2 the "Port 3" line, and 3 is left out.
    const int p = params::StationImage.AddrRoute[size_t(i)] & 3;
    if (p < 3) ports[p] += u' ' + QString::number(params::StationImage.AddrIa[size_t(i)]);
  }
  return ports;
}

QStringList AtReportHead(quint16 na, const QStringList &ports) {
  QStringList l;
  l << QStringLiteral("Private network address :") + u' ' + core::WordToHex(na) << QString()
    << QStringLiteral("User interface address") << ports;
  return l;
}

}  // namespace diag
