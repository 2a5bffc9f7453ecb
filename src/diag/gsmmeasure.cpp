/*
 * Builds the requests of the GSM measurement, picks the text out of the answers and writes the log
 * file; TGsmFile must be opened before Line has any effect.
 */
#include "diag/gsmmeasure.h"

#include "core/cp1250.h"
#include "core/fileutils.h"

namespace diag {

int BuildGsmRequest(quint8 kind, const QString &text, core::Pole2048 &request) {
  request[1] = 0x01;
  request[2] = 0x23;
  request[3] = kind;
  const QByteArray bytes = core::ToCp1250(text);
  // The text starts at byte 4, and what does not fit in the request is cut. "AB" gives a length of
  // 5.
  const int room = int(request.size()) - 4;
  const int n = qMin(int(bytes.size()), room);
  for (int i = 0; i < n; ++i) request[size_t(4 + i)] = quint8(bytes[i]);
  return 3 + n;
}

QByteArray GsmAnswerText(const quint8 *answer, int length) {
  QByteArray text;
  // The last two bytes are left out: length 12 takes bytes 5 to 10, and below 7 the text is empty.
  for (int i = 5; i <= length - 2; ++i) text.append(char(answer[i]));
  return text;
}

bool GsmStartAccepted(const quint8 *answer, int length) {
  return length >= 8 && answer[7] == 'O' && answer[8] == 'K';
}

bool TGsmFile::Open(const QString &path, const QString &startTime, QString *error) {
  Close();
  file_.setFileName(path);
  // A file that already has data is continued, not overwritten.
  const QIODevice::OpenMode mode = core::FileHasData(path) ? QIODevice::WriteOnly | QIODevice::Append
                                                           : QIODevice::WriteOnly | QIODevice::Truncate;
  if (!file_.open(mode)) {
    if (error) *error = file_.errorString();
    return false;
  }
  Line("GSM signal quality measurement");
  Line("Day : " + startTime.toLatin1());
  file_.flush();
  return true;
}

void TGsmFile::Line(const QByteArray &text) {
  if (!file_.isOpen()) return;
  file_.write(text + "\r\n");
  // Flushed line by line, so lines written so far do not wait in the buffer.
  file_.flush();
}

void TGsmFile::Close(bool ending) {
  if (!file_.isOpen()) return;
  if (ending) {
    Line(QByteArray(61, '-'));
    Line(QByteArray());
  }
  file_.close();
}

}  // namespace diag
