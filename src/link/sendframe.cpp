#include "link/sendframe.h"

#include "core/eventsounds.h"
#include "core/fcfg.h"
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
  k->WriteToTransport(frame.data() + 1, length);
  core::PlaySoundSend();
  k->NoteSent(frame.data() + 1, length);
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
  for (QChar c : text) packet.PutByte(quint8(c.unicode() & 0xFF));
  packet.AddressMode = TAddressMode::amNetBase;
  packet.DestLog = quint8(destLog);
  return engine->AsyncSendPacket(&packet) == rrOK;
}

}  // namespace qlink
