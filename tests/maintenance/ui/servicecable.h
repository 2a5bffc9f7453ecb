#pragma once
// The communication window on a serial port whose device is a scripted
// station on the service cable (support/serialstation.h), with the link's
// machinery running; the user's port is COM3 at the standard 38400 8N1.

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/komun.h"
#include "link/linkmachinery.h"
#include "link/linkstate.h"
#include "link/portsettings.h"
#include "link/programlog.h"
#include "link/receiveparser.h"
#include "support/scripteddialogs.h"
#include "support/serialstation.h"
#include "support/testutil.h"

namespace testsupport {

class ServiceCable {
 public:
  ServiceCable() {
    qlink::ResetState();
    core::ResetState();
    qlink::ResetReceiveState();
    core::Settings = core::FCFG{};
    core::Settings.ParPrenos.TypPortu = 2;  // no real serial port is touched before the station is in place
    core::Settings.ParPrenos.BOX1 = 2;      // COM3
    core::Settings.kScanCD = 0;
    core::Settings.ParObec.SpojPripojObecne = 0;
    core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
    qlink::SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
    komun = std::make_unique<qlink::TfKomun>();
    station = std::make_unique<SerialStation>(komun->com);
    core::Settings.ParPrenos.TypPortu = 0;
    qlink::ApplyPortSettings(false);
    qlink::InstallConnectionMachinery(*komun);
    userDevice = station->device;
    station->opens.clear();
    station->writes.clear();
    station->rtsChanges.clear();
    station->dtrChanges.clear();
    dialogs.messages.clear();
  }
  ~ServiceCable() {
    qlink::RemoveConnectionMachinery();
    station.reset();
    komun.reset();
    core::Settings = core::FCFG{};
    qlink::ResetState();
    core::ResetState();
    qlink::ResetReceiveState();
  }

  // The station ends where the user left the port.
  bool atUserPort() const {
    return station->open && station->device == userDevice &&
           station->format == SerialStation::Format{38400, qlink::db8, qlink::ptNone, qlink::sb1};
  }

  // Runs Action once Condition holds (polled on the event loop), for the
  // non-modal window of the handshake; the bound is for a window that comes.
  static void When(std::function<bool()> condition, std::function<void()> action, int timeoutMs = 30000) {
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
      if (!condition() && clock->elapsed() < timeoutMs) return;
      timer->stop();
      timer->deleteLater();
      delete clock;
      action();
    });
    timer->start();
  }

  ScriptedDialogs dialogs;  // before the window, which may show a message
  QTemporaryDir dir;
  std::unique_ptr<qlink::TfKomun> komun;
  std::unique_ptr<SerialStation> station;
  QString userDevice;
};

// A station image: bytes i * 3, byte 21 as given, the checksum byte right.
inline std::array<quint8, 128> Image(quint8 byte21) {
  std::array<quint8, 128> image{};
  for (int i = 0; i < 127; ++i) image[size_t(i)] = quint8(i * 3);
  image[21] = byte21;
  image[23] = 150;
  image[24] = 45;
  SerialStation::FixChecksum(image);
  return image;
}

}  // namespace testsupport
