#include "link/sendframe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopedValueRollback>
#include <QTimer>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "core/waits.h"
#include "link/komun.h"
#include "link/linkcrypt.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/portsettings.h"
#include "link/programlog.h"

namespace qlink {

namespace {

bool serialFormatDiffers(const TCOMPort &port) {
  const core::TParPrenos &pp = core::Settings.ParPrenos;
  const TSerialFormat want = SerialFormatFromSettings(pp, true);
  return port.BaudRate() != want.baud || port.Parity() != want.parity || port.StopBits() != want.stop;
}

}  // namespace

void SendFrame(core::Pole2048 &frame, quint16 &length, bool useConfiguredFormat, quint32 targetIp) {
  State().RequestPending = true;
  TfKomun *k = fKomun;
  const core::TParPrenos &pp = core::Settings.ParPrenos;
  const bool serial = pp.TypPortu != 1 && pp.TypPortu != 2;
  if (serial) {
    if (useConfiguredFormat) {
      if (!k || serialFormatDiffers(*k->com)) ApplyPortSettings(true);
    } else if (!k || k->com->BaudRate() != br38400) {
      ApplyPortSettings(false);
    }
  }
  if (length > MaxFrameLength) length = MaxFrameLength;
  EncryptFrame(frame, length);
  if (!k || length == 0) return;
  if (pp.TypPortu == 1) k->UDPSocket->SetRemoteHostIP(targetIp != 0 ? targetIp : pp.UdpIP);
  // Bytes that did not leave are neither sounded nor shown as sent.
  const int written = k->WriteToTransport(frame.data() + 1, length);
  if (written > 0) core::PlaySoundSend();
  k->NoteSent(frame.data() + 1, written);
}

bool SendDataPacket(quint16 destLog, const QString &text) {
  TfKomun *k = fKomun;
  if (k && core::Settings.ParPrenos.TypPortu != 1 && core::Settings.ParPrenos.TypPortu != 2 &&
      k->com->BaudRate() != br38400)
    ApplyPortSettings(false);
  TQel98 *engine = CurrentTerminalView().DataPacketEngine();
  if (!engine) {
    WriteLog(QStringLiteral("Data packet not sent: the terminal's engine is not there") + LogContext());
    return false;
  }
  TDataPacket packet;
  for (const char c : core::ToCp1250(text)) packet.PutByte(quint8(c));
  packet.AddressMode = TAddressMode::amNetBase;
  packet.DestLog = quint8(destLog);
  return engine->AsyncSendPacket(&packet) == rrOK;
}

bool ReadLinkedConfiguration(core::Pole2048 &frame, bool useConfiguredFormat) {
  // The wait window leaves the main window usable: a second start of the
  // same read while one waits would share its reply and open its window twice.
  static bool reading = false;
  if (reading) return false;
  const QScopedValueRollback<bool> busy(reading, true);
  TLinkState &st = State();
  const quint8 addressing = st.RequestAddressing;
  st.RequestClass = 0x01;
  st.RequestCode = 0x05;
  st.RequestAddressing = 0;
  st.RequestTarget = 0;
  quint16 length = 12;
  SendFrame(frame, length, useConfiguredFormat, 0);
  st.LocalReplyFlags[0] = false;
  st.LinkStateTimer = 0;
  core::WaitEndedByUser = false;
  core::ShowWait(core::TranslateText(QStringLiteral("Waiting for configuration...")));
  const int timeout = core::TextToInt(core::Settings.ParObec.TimeOutInst.str());
  // Sleeps between events rather than polling them; the flags that end the
  // wait are looked at every 10 ms.
  const auto waiting = [&] {
    return !st.LocalReplyFlags[0] && st.LinkStateTimer <= timeout && !core::WaitAborted &&
           !core::WaitEndedByUser;
  };
  if (waiting()) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (!waiting()) loop.quit();
    });
    check.start(10);
    loop.exec();
  }
  // Esc, Enter or the close box of the wait window: the user's end, not the station's.
  const bool aborted = core::WaitAborted || core::WaitEndedByUser;
  core::WaitAborted = false;
  core::HideWait();
  st.RequestAddressing = addressing;
  if (st.LocalReplyFlags[0]) return true;
  if (!aborted)
    core::ShowError(core::TranslateText(QStringLiteral("Missing configuration, function is canceled")));
  return false;
}

}  // namespace qlink
