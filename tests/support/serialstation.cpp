/*
 * Plays the station as a state machine driven by the port's calls: SetRTS leads from the 'Y'
 * through the pulses into test mode, and from then on Write feeds takeCommands, which acts on
 * whole commands. Only a line at 2400 Bd 8N1 moves it, so the format has to be set before RTS.
 * Answers leave through send on a timer, never from inside the port's own call.
 */
#include "support/serialstation.h"

#include <QPointer>
#include <QTimer>

namespace testsupport {

SerialStation::SerialStation(qlink::TCOMPort *port) : port_(port), stream_(new QTimer(this)) {
  stream_->setInterval(20);
  // The timer runs as long as the object lives; 10 35 and 0D only switch the flag it looks at.
  connect(stream_, &QTimer::timeout, this, [this] {
    if (streaming && open) send(QByteArray(1, char(level)), 0);
  });
  stream_->start();
  if (port_) port_->SetDevice(this);
}

SerialStation::~SerialStation() {
  if (port_) port_->SetDevice(nullptr);
}

// yGiven_ and pulse_ are kept: on a line that has had its 'Y', no second one comes before the next
// Open.
void SerialStation::Reset() {
  eeprom = {};
  answerY = answerTestP = answerRead = true;
  confirmationPrefix.clear();
  afterRead.clear();
  level = 0;
  ctsHigh = false;
  opens.clear();
  writes.clear();
  rtsChanges.clear();
  dtrChanges.clear();
  testMode = streaming = false;
  programCount = 0;
  rawCommands.clear();
  pending_.clear();
  pendingImage_.clear();
}

void SerialStation::FixChecksum(std::array<quint8, 128> &image) {
  quint8 sum = 0;
  // Byte 127 makes up the sum to a multiple of 256: a sum of 0x05 over the first 127 gives 0xFB.
  for (int i = 0; i < 127; ++i) sum = quint8(sum + image[size_t(i)]);
  image[127] = quint8(-sum);
}

QByteArray SerialStation::written() const {
  QByteArray all;
  for (const Written &w : writes) all += w.bytes;
  return all;
}

bool SerialStation::at2400() const { return format == Format{2400, qlink::db8, qlink::ptNone, qlink::sb1}; }

bool SerialStation::Open(const QString &devicePath) {
  open = true;
  device = devicePath;
  opens << devicePath;
  yGiven_ = false;
  pulse_ = 0;
  pending_.clear();
  return true;
}

void SerialStation::Close() { open = false; }

void SerialStation::SetLineFormat(int baud, qlink::TDataBits data, qlink::TParity parity,
                                  qlink::TStopBits stop) {
  format = {baud, data, parity, stop};
}

void SerialStation::send(const QByteArray &bytes, int delayMs) {
  QPointer<SerialStation> self(this);
  QTimer::singleShot(delayMs, this, [self, bytes] {
    // Checked when the bytes are due, not when they are queued: an answer still waiting when the
    // port closes is dropped.
    if (!self || !self->open || !self->port_) return;
    self->port_->DeviceReceived(reinterpret_cast<const quint8 *>(bytes.constData()), quint32(bytes.size()));
  });
}

void SerialStation::SetRTS(bool level) {
  if (!open) return;
  rtsChanges << level;
  if (!at2400()) return;
  if (level && !yGiven_ && !testMode) {
    // The station is reset and announces itself.
    yGiven_ = true;
    // With answerY off the reset still counts as done, so the pulses that follow are counted.
    if (answerY) send(QByteArray("Y"), 30);
    return;
  }
  if (!yGiven_ || testMode) return;
  // low, high, low, high after the 'Y'
  const bool expected = pulse_ % 2 == 1;
  // An even count waits for low, an odd one for high. A wrong high starts over at 0; a wrong low
  // may itself be the first step, so it gives 1: low, low, high, low, high counts 1, 1, 2, 3, 4.
  pulse_ = level == expected ? pulse_ + 1 : (level ? 0 : 1);
  if (pulse_ == 4 && answerTestP) {
    testMode = true;
    send(confirmationPrefix + "TestP", 10);
  }
}

void SerialStation::SetDTR(bool level) {
  if (open) dtrChanges << level;
}

int SerialStation::Write(const quint8 *data, quint32 size) {
  if (!open) return 0;
  const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
  writes << Written{bytes, format};
  if (testMode && at2400()) {
    rawCommands += bytes;
    pending_ += bytes;
    takeCommands();
  }
  return int(size);
}

void SerialStation::takeCommands() {
  for (;;) {
    if (pending_.isEmpty()) return;
    const quint8 first = quint8(pending_[0]);
    if (first == 0x0D) {
      streaming = false;
      pending_.remove(0, 1);
      continue;
    }
    if (first != 0x10) {
      pending_.remove(0, 1);
      continue;
    }
    if (pending_.size() < 2) return;
    const quint8 cmd = quint8(pending_[1]);
    if (cmd == 0x31) {
      // The image may come in several writes; it is taken by length, so a 10 or 0D inside it is
      // not read as a command.
      if (pending_.size() < 130) return;
      pendingImage_ = pending_.mid(2, 128);
      pending_.remove(0, 130);
      continue;
    }
    pending_.remove(0, 2);
    switch (cmd) {
      case 0x34:
        if (answerRead) send(QByteArray(reinterpret_cast<const char *>(eeprom.data()), 128) + afterRead, 10);
        break;
      case 0x33:
        // Empty until a 10 31 has come, so programming without a loaded image changes nothing.
        if (pendingImage_.size() == 128) {
          for (int i = 0; i < 128; ++i) eeprom[size_t(i)] = quint8(pendingImage_[i]);
          FixChecksum(eeprom);  // the station keeps the sum
          ++programCount;
        }
        break;
      case 0x37:
        testMode = false;
        streaming = false;
        break;
      case 0x35:
        streaming = true;
        break;
      default:
        break;
    }
  }
}

}  // namespace testsupport
