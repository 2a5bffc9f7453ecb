#pragma once
// A station on the service cable as the serial port sees it, put in place
// of the real port (qlink::TCOMPort::SetDevice): a pseudo-terminal has no
// modem lines, and test mode is driven by them. It records every open,
// line format, modem-line change and write, and answers as a station's
// test-mode firmware does:
//   - opened at 2400 Bd 8N1 with RTS high, it "resets" and sends 'Y' (unless
//     answerY is off);
//   - after RTS goes low, high, low, high it sends confirmationPrefix and
//     then "TestP" (unless answerTestP is off);
//   - in test mode: 10 34 sends the 128 EEPROM bytes (and afterRead), 10 31
//     loads 128 bytes into its buffer, 10 33 programs the buffer (keeping
//     the checksum byte right), 10 37 leaves test mode, 10 35 streams one
//     raw level byte (level) every 20 ms, 0D stops the stream.
// Bytes reach the program a little later, through the event loop, as a real
// port's do.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <array>

#include "link/tcomport.h"

class QTimer;

namespace testsupport {

class SerialStation : public QObject, public qlink::TSerialDevice {
  Q_OBJECT
 public:
  explicit SerialStation(qlink::TCOMPort *port);
  ~SerialStation() override;

  struct Format {
    int baud = 0;
    qlink::TDataBits data = qlink::db8;
    qlink::TParity parity = qlink::ptNone;
    qlink::TStopBits stop = qlink::sb1;
    bool operator==(const Format &o) const {
      return baud == o.baud && data == o.data && parity == o.parity && stop == o.stop;
    }
  };
  struct Written {
    QByteArray bytes;
    Format format;
  };

  // --- script
  std::array<quint8, 128> eeprom{};
  bool answerY = true;
  bool answerTestP = true;
  bool answerRead = true;
  QByteArray confirmationPrefix;
  QByteArray afterRead;  // sent after the 128 bytes of a read
  quint8 level = 0;      // what the stream sends
  bool ctsHigh = false;  // CTS as the PC reads it

  // --- what happened
  bool open = false;
  QString device;
  Format format;
  QList<QString> opens;    // device of each open
  QList<Written> writes;   // in order
  QList<bool> rtsChanges;  // levels driven on RTS while open
  QList<bool> dtrChanges;
  bool testMode = false;
  bool streaming = false;
  int programCount = 0;
  QByteArray rawCommands;  // every byte written while in test mode

  // The script back to its defaults and the records cleared; the device
  // stays as it is (open, format).
  void Reset();

  // Sets the checksum byte so the image sums to 0.
  static void FixChecksum(std::array<quint8, 128> &image);
  // All bytes written, joined.
  QByteArray written() const;

  bool Open(const QString &devicePath) override;
  void Close() override;
  void SetLineFormat(int baud, qlink::TDataBits data, qlink::TParity parity, qlink::TStopBits stop) override;
  int Write(const quint8 *data, quint32 size) override;
  void SetRTS(bool level) override;
  void SetDTR(bool level) override;
  int ModemStatus() override { return ctsHigh ? 0x10 : 0; }

 private:
  void send(const QByteArray &bytes, int delayMs = 5);
  void takeCommands();
  bool at2400() const;

  qlink::TCOMPort *port_;
  QTimer *stream_;
  QByteArray pending_;       // test-mode bytes not yet understood
  QByteArray pendingImage_;  // loaded by 10 31, programmed by 10 33
  bool yGiven_ = false;
  int pulse_ = 0;  // RTS steps seen of low, high, low, high
};

}  // namespace testsupport
