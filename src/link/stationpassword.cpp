/*
 * Stores a new password in a station and turns the reply into a TPasswordOutcome.
 * SendStationPassword records the request in the shared link state, sends a serial or a network
 * frame, then blocks in WaitForReply behind the wait window. The status byte of the reply decides
 * between Saved and Refused, while a wait that brings no reply gives NoReply.
 */
#include "link/stationpassword.h"

#include <cstring>

#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/waits.h"
#include "link/accesscode.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "link/requestengine.h"
#include "link/sendframe.h"

namespace qlink {

namespace {

QByteArray first8(const QByteArray &password) {
  // Both frames have a fixed field of 8 bytes, and the network one copies exactly 8, so a shorter
  // password must be filled up: "abc" becomes its 3 bytes and five zeros.
  QByteArray p = password.left(8);
  if (p.size() < 8) p.append(QByteArray(8 - p.size(), '\0'));
  return p;
}

void sendPlain(const QByteArray &bytes) {
  core::Pole2048 frame{};
  // Frames start at index 1, so the length is also the index of the last byte; index 0 stays
  // unused.
  std::memcpy(frame.data() + 1, bytes.constData(), size_t(bytes.size()));
  quint16 length = quint16(bytes.size());
  SendFrame(frame, length, false, 0);
}

// 1/45 over UDP or TCP, to the target station, with an access code.
bool sendNetworkRequest(const QByteArray &password) {
  TLinkState &st = State();
  const quint8 mode = quint8(core::Settings.DruhAdresovani);
  core::Pole2048 frame{};
  frame[1] = FrameSync1;
  frame[2] = FrameSync2;
  frame[3] =
      RequestHeader(CtrlServiceRequest, core::Settings.ParPrenos.TypPortu, mode, core::UseLargeAddressing());
  // 18 counts the bytes after the address header: the two request bytes, 8 of access code and 8 of
  // password.
  const quint16 info = InfoWord(st.MessageNumber, 18);  // the number is not advanced
  frame[4] = quint8(info >> 8);
  frame[5] = quint8(info);
  st.RequestAddressing = EffectiveAddressing(mode);
  quint16 next = 0;
  quint32 ip = 0;
  // Nothing is sent when no address header can be built. On success next is the index of the first
  // byte after the header.
  if (!BuildAddressHeader(frame, next, mode, ip, st.TargetIa)) return false;
  frame[next] = 0x01;
  frame[size_t(next + 1)] = 0x2D;
  const TAccessCode code = MakeAccessCode();
  std::copy(code.begin(), code.end(), frame.begin() + next + 2);
  const QByteArray pw = first8(password);
  std::memcpy(frame.data() + next + 10, pw.constData(), 8);
  // The password fills next+10 to next+17, so this is the last index the CRC covers; the CRC
  // itself goes to next+18 and next+19, high byte first.
  quint16 length = quint16(next + 17);
  const quint16 crc = FrameCrc16(frame, length);
  frame[size_t(++length)] = quint8(crc >> 8);
  frame[size_t(++length)] = quint8(crc);
  SendFrame(frame, length, false, 0);
  return true;
}

}  // namespace

QByteArray StationPasswordFrame(quint8 messageNumber, const QByteArray &password) {
  QByteArray f;
  f.append(char(FrameSync1)).append(char(FrameSync2)).append(char(CtrlServiceRequest));
  // Only the low three bits of the number survive the shift: 3 gives 0x60, and 9 gives 0x20 just
  // as 1 does. 0x0A is the 10 bytes that follow the addresses: two request bytes and the password.
  f.append(char(quint8(messageNumber << 5))).append(char(0x0A));
  f.append(char(0)).append(char(0));  // network base addressing, both addresses 0
  f.append(char(0x01)).append(char(0x10));
  f.append(first8(password));
  const quint16 crc = FrameCrc16(ByteSpan(f));
  f.append(char(crc >> 8)).append(char(crc & 0xFF));
  return f;
}

TPasswordOutcome SendStationPassword(const QByteArray &password) {
  TLinkState &st = State();
  const bool serial = core::Settings.ParPrenos.TypPortu == 0;
  st.RequestClass = 1;
  if (serial) {
    st.RequestCode = 16;
    // Must come before the frame is built, which takes its number from the link state.
    NextMessageNumber(st.MessageNumber);
    st.RequestAddressing = 0;
    st.RequestTarget = ActiveConnectedStation().IA;
    sendPlain(StationPasswordFrame(st.MessageNumber, password));
  } else {
    st.RequestCode = 45;
    if (!sendNetworkRequest(password)) {
      // No request went out, so the class and code set above are taken back.
      st.RequestClass = 0;
      st.RequestCode = 0;
      return TPasswordOutcome::NoReply;
    }
  }
  st.WaitingForReply[0] = 1;

  core::ShowWait(core::TranslateText(QStringLiteral("Wait, setting password into station.")));
  bool abort = false;  // its own flag: Esc in the wait window does not end this wait
  const bool ok = WaitForReply(core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str()), abort);
  core::HideWait();

  // Its window left while it waited: the station's silence is not the
  // user's way out, so nothing is logged or shown.
  if (!ok && core::WaitLeft()) return TPasswordOutcome::NoReply;
  if (!ok) {
    // Enter, Stop or the dialog left ended the wait: not the station's silence.
    if (core::WaitEndedByUser || core::StopRequest || core::SkipStation || core::WaitLeft())
      return TPasswordOutcome::NoReply;
    const QString text = core::TranslateText(QStringLiteral("Comm. error."));
    WriteLog(text + LogContext());
    core::ShowError(text);
    return TPasswordOutcome::NoReply;
  }
  const quint8 status = st.ReplyBuffer[3];
  if (serial) {
    bool saved = false;
    quint16 errorCode = 0;
    // The outcome rests on the status byte alone; saved and errorCode are not looked at
    // afterwards.
    CheckWriteReplyOfLink(status, saved, true, errorCode, false);
    return status == 0 ? TPasswordOutcome::Saved : TPasswordOutcome::Refused;
  }
  // Each status other than 0 counts as Refused; 8 and 9 also get a message of their own.
  switch (status) {
    case 0:
      core::ShowInfo(core::TranslateText(QStringLiteral("Data is saved into station.")));
      return TPasswordOutcome::Saved;
    case 8:
      core::ShowError(core::TranslateText(QStringLiteral("Invalid password.")));
      break;
    case 9:
      core::ShowError(core::TranslateText(QStringLiteral("Empty password.")));
      break;
    default:
      break;
  }
  return TPasswordOutcome::Refused;
}

}  // namespace qlink
