#pragma once
// GSM signal quality measurement through the GSM module of the station on
// the link (0x01 0x23): kind 1 starts a measurement with a phone number,
// kind 2 sends an AT command, kind 3 stops it. The answers are recorded in
// the network's ".GSM" file.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include "core/arrayofbyte.h"

namespace diag {

enum : quint8 { GsmStart = 1, GsmAtCommand = 2, GsmStop = 3 };

// Request data from byte 1: 0x01, 0x23, kind, the text one byte per
// character (a character beyond Latin-1 goes as "?"). Returns the length.
int BuildGsmRequest(quint8 kind, const QString &text, core::Pole2048 &request);

// The answer's text: bytes 5 to length - 2 (data from byte 1), empty for
// an answer of 6 bytes or fewer.
QByteArray GsmAnswerText(const quint8 *answer, int length);
// The start was accepted: answer bytes 7 and 8 are "OK".
bool GsmStartAccepted(const quint8 *answer, int length);

// The ".GSM" log of one measurement, appended to (created when missing or
// empty).
class TGsmFile {
 public:
  // Opens the file and writes the two header lines; False with the reason.
  bool Open(const QString &path, const QString &startTime, QString *error = nullptr);
  bool IsOpen() const { return file_.isOpen(); }
  void Line(const QByteArray &text);
  // Closes the file; with Ending after a line of 61 "-" and an empty line
  // (the window closing while a measurement is recorded).
  void Close(bool ending = false);

 private:
  QFile file_;
};

}  // namespace diag
