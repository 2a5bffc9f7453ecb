/*
 * Carries out over the station link the steps that put a SIM card into service: writing the
 * configuration, registering the PIN, reading the card number, logging out and watching the
 * connection. The steps share the global link state and configuration blocks, so one must end
 * before the next starts. Requests are laid out from index 1, and answers are read from the same
 * base. The wait loops here process events while they poll and end early once stop_ is set, so
 * window handlers can run in the middle of a step.
 */
#include "maintenance/ui/simlineup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "core/arrayofbyte.h"
#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/translate.h"
#include "core/waits.h"
#include "diag/gprsstate.h"
#include "diag/ui/tfstavprip.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "maintenance/simregister.h"
#include "params/checkwritereply.h"
#include "params/configread.h"
#include "params/configwrite.h"
#include "params/stationimage.h"

namespace maintenance {

namespace {
using core::Tr;
constexpr quint8 WriteControl = 0x19;
constexpr int Attempts = 4;
constexpr int MessageAttempts = 3;
constexpr quint32 ConnectedBits = 0x40000 | 0x20000 | 0x100000;

// The check for an empty name matters: without it, two empty names would compare equal and count
// as a particular APN.
bool particularApn(const TSimStationValues &v) {
  return !v.ParticularApn.isEmpty() && v.DefApn == v.ParticularApn;
}

int receiveTimeout() {
  const int t = int(core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str()));
  return t > 0 ? t : 2000;
}
}  // namespace

// Changes only some bytes of the shared blocks, so they must already hold the station's own
// configuration. Two-byte values go high byte first: 300 is stored as 1, 44.
void SetSimConfigFields(const TSimStationValues &v, bool firstWrite) {
  auto &b = params::BasicConfigBlock;
  b[11] = quint8(v.CisSitePing >> 8);
  b[12] = quint8(v.CisSitePing);
  const bool particular = particularApn(v);
  const bool withIp = firstWrite ? v.CardType != 0 && !particular : !particular;
  for (int i = 0; i < 4; ++i) b[size_t(26 + i)] = withIp ? quint8(v.Ip >> (24 - 8 * i)) : 0;
  const QByteArray dns = DottedBytes(v.GlobalDns);
  for (int i = 0; i < 4; ++i) {
    b[size_t(30 + i)] = quint8(dns[i]);
    b[size_t(34 + i)] = quint8(dns[i]);  // the second DNS as the first
  }
  const QByteArray apn = core::ToCp1250(v.DefApn);
  b[211] = quint8(qMin<qsizetype>(apn.size(), 255));
  for (int i = 0; i < 21 && i < apn.size(); ++i) b[size_t(212 + i)] = quint8(apn[i]);
  // Later writes leave these two bytes as they are in the block.
  if (firstWrite) {
    auto &e = params::ExtendedConfigBlock;
    e[109] = particular ? 0x59 : 0;
    e[110] = particular ? 0xD9 : 0;
  }
}

QByteArray SimWriteMessage(int connectedPort) {
  params::TConfigBlockBytes basic{}, ext{};
  quint16 basicLen = 0, extLen = 0;
  params::BuildWriteBlocks(basic, basicLen, ext, extLen);
  // Each section's length travels in one byte, so a longer block cannot be sent; the empty result
  // tells the caller to give up. An empty extended block is allowed and goes out with length 0.
  if (basicLen == 0 || basicLen > 255 || extLen > 255) return {};
  QByteArray m;
  m.append(char(1)).append(char(6));
  m.append(char(params::StationImage.ReadStamp[0])).append(char(params::StationImage.ReadStamp[1]));
  m.append(char(0x10)).append(char(basicLen));
  m.append(reinterpret_cast<const char *>(basic.data()), basicLen);
  m.append(char(0x70)).append(char(extLen));
  m.append(reinterpret_cast<const char *>(ext.data()), extLen);
  // The connected port as transparent: protocol 00 09, then its three
  // bytes. The length byte counts what follows it, as in every port
  // section (block length + 2 for the protocol id): 3 + 2. The length of
  // the port's block as read from the station would claim bytes that are
  // not in the message, and the station would take the section as bad.
  const QByteArray port = QByteArray::fromHex("0009") + QByteArray("\x1E\x02\x00", 3);
  // Port sections are numbered from 0x21: connectedPort 0 gives 0x21, 2 gives 0x23.
  m.append(char(0x20 + (connectedPort + 1))).append(char(port.size()));
  m.append(port);
  return m;
}

// 255 stands for "no state known". Its low bits are set, so neither test in WatchConnectionState
// takes it for a finished state.
quint32 SimStateWord(bool answered) {
  if (!answered) return 255;
  const qlink::TLinkState &st = qlink::State();
  const QByteArray answer(reinterpret_cast<const char *>(st.ReplyBuffer.data()) + 1,
                          qMin<int>(st.ReplyLength, qlink::ReplyBufferSize));
  quint32 word = 255;
  return diag::GprsStateWord(answer, word) ? word : 255;
}

TSimStationSteps::TSimStationSteps(TSimStationValues values, std::function<void(const QString &)> line,
                                   const bool &stop)
    : v_(std::move(values)), line_(std::move(line)), stop_(stop) {
  // The card goes into the station on the link, whatever station an
  // earlier function addressed; so do all the steps of the run.
  qlink::State().TargetIa = 0;
}

void TSimStationSteps::pause(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms && !stop_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
  }
}

bool TSimStationSteps::writeOnce() {
  qlink::TLinkState &st = qlink::State();
  const QByteArray m = SimWriteMessage(qlink::ActiveConnectedStation().Port);
  if (m.isEmpty()) {
    line_(Tr("Station configuration is not stored"));
    return false;
  }
  // Index 0 stays unused. The message takes at most 525 bytes: 4 of head, 257 for each block
  // section and 7 for the port.
  core::Pole2048 request{};
  std::copy(m.begin(), m.end(), request.begin() + 1);
  const quint8 addressing = quint8(core::Settings.DruhAdresovani);
  // Worked out before sending, because a restart may change the connected station's IA and the
  // comparison would then fail. Clearing ConnectEvent next makes a nonzero value afterwards mean a
  // connection during this very send.
  const bool self = addressing == core::SitZnamaAdr && st.TargetIa == qlink::ActiveConnectedStation().IA;
  st.ConnectEvent[0] = 0;
  quint8 reply = qlink::SendRequest(false, addressing, st.TargetIa, request, quint16(m.size()), WriteControl);
  // A station that restarted meanwhile gets the write once more, at its
  // new address when it is the connected one.
  if (reply == qlink::NoReply && st.ConnectEvent[0] != 0) {
    if (self) st.TargetIa = qlink::ActiveConnectedStation().IA;
    st.ConnectEvent[0] = 0;
    reply = qlink::SendRequest(false, addressing, st.TargetIa, request, quint16(m.size()), WriteControl);
  }
  if (reply == qlink::NoReply) {
    line_(Tr("Station configuration is not stored"));
    return false;
  }
  // Any reply ends the sending; ok stays false unless CheckWriteReply accepts it, and
  // ConfigurationWrite then tries again.
  bool ok = false;
  quint16 code = 0;
  params::CheckWriteReply(reply, ok, false, code, false);
  return ok;
}

// True needs more than an accepted write: the closing Logout must be acknowledged too. The read
// precedes SetSimConfigFields, which patches the blocks in place.
bool TSimStationSteps::ConfigurationWrite(bool first) {
  line_(Tr("Getting station configuration"));
  bool read = false;
  for (int i = 0; i < Attempts && !read && !stop_; ++i)
    read = params::ReadConfigFromStation(quint8(core::SitZnamaAdr), false, nullptr);
  if (!read) {
    line_(Tr("Station configuration does not read"));
    return false;
  }
  line_(Tr("Writing configuration into station..."));
  SetSimConfigFields(v_, first);
  bool accepted = false;
  for (int i = 0; i < Attempts && !accepted && !stop_; ++i) accepted = writeOnce();
  if (!accepted) {
    line_(Tr("Configuration is not stored into station"));
    return false;
  }
  line_(Tr("Station "));
  pause(2000);
  return Logout();
}

// Waits for one message with the given code and at least one byte after it, which callers read
// from index 3. Other messages are dropped without extending the time-out. On success the message
// stays in ReceivedMessage for the caller.
bool TSimStationSteps::waitMessage(quint8 code) {
  qlink::TLinkState &st = qlink::State();
  st.AckState[0] = 0;
  st.MessageReceived = false;
  core::TWatchedTime t;
  t.start();
  const int timeout = receiveTimeout();
  bool got = false;
  while (!got && t.elapsed() <= timeout && !stop_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
    if (!st.MessageReceived) continue;
    got = st.ReceivedMessage[1] == 1 && st.ReceivedMessage[2] == code && st.ReplyLength > 2;
    if (!got) st.MessageReceived = false;
  }
  st.WaitingForReply[0] = 0;
  return got;
}

bool TSimStationSteps::RegisterPin() {
  line_(Tr("PIN registrtion..."));
  const QByteArray pin = PaddedPin(v_.Pin).toLatin1().left(4);
  qlink::TLinkState &st = qlink::State();
  bool got = false;
  // Repeats only while no answer comes; a refused PIN is not sent again. PIN 1234 travels as 01 29
  // 31 32 33 34, length 6.
  for (int i = 0; i < MessageAttempts && !got && !stop_; ++i) {
    core::Pole2048 data{};
    data[1] = 0x01;
    data[2] = 0x29;
    for (int k = 0; k < pin.size(); ++k) data[size_t(3 + k)] = quint8(pin[k]);
    qlink::SendRequestNoWait(data, 2 + int(pin.size()), st.TargetIa);
    got = waitMessage(0x29);
  }
  if (got && st.ReceivedMessage[3] == 0) {
    line_(Tr("PIN registration OK"));
    return true;
  }
  line_(Tr("Invalid PIN registration"));
  return false;
}

bool TSimStationSteps::ReadSimNumber() {
  line_(Tr("Getting SIM number..."));
  qlink::TLinkState &st = qlink::State();
  bool got = false;
  for (int i = 0; i < MessageAttempts && !got && !stop_; ++i) {
    core::Pole2048 data{};
    data[1] = 0x01;
    data[2] = 0x2A;
    qlink::SendRequestNoWait(data, 2, st.TargetIa);
    got = waitMessage(0x2A);
  }
  if (!got) {
    line_(Tr("SIM number not detected"));
    return false;
  }
  // ReplyLength counts the two leading code bytes, so a length of 22 leaves 20 characters,
  // starting at index 3.
  const int length = qMin<int>(st.ReplyLength, qlink::ReplyBufferSize);
  SimNumber = core::FromCp1250(
      QByteArray(reinterpret_cast<const char *>(st.ReceivedMessage.data()) + 3, qMax(0, length - 2)));
  line_(Tr("SIM number : ") + SimNumber);
  return true;
}

bool TSimStationSteps::Logout() {
  line_(Tr("Logout message sent"));
  qlink::TLinkState &st = qlink::State();
  for (int i = 0; i < MessageAttempts && !stop_; ++i) {
    core::Pole2048 data{};
    data[1] = 0x01;
    data[2] = 0x28;
    data[3] = 0x00;
    // Cleared before each send, so that an acknowledge of an earlier request is not taken for this
    // one's.
    st.AckState[0] = 0;
    // Its only answer is the acknowledge, which UDP sends only when asked.
    qlink::SendConfirmedRequestNoWait(data, 3, st.TargetIa);
    core::TWatchedTime t;
    t.start();
    while (st.AckState[0] == 0 && t.elapsed() <= 1000 && !stop_) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(5);
    }
    st.WaitingForReply[0] = 0;
    if (st.AckState[0] != 0) {
      line_(Tr("Logout successful"));
      return true;
    }
  }
  line_(Tr("Invalid logout"));
  return false;
}

// Runs without a time limit until the state fits or stop_ is set. Mode 1 wants the low 16 bits
// zero; other modes allow no bit outside ConnectedBits. 0x10000 thus ends mode 1 but not the
// others, while 0x60000 ends both.
bool TSimStationSteps::WatchConnectionState(int mode) {
  auto done = [mode](quint32 w) { return mode == 1 ? (w & 0xFFFF) == 0 : (w & ~ConnectedBits) == 0; };
  bool first = true;
  diag::TGprsState before;
  quint32 word = 255;
  while (true) {
    QCoreApplication::processEvents();
    const bool answered = diag::RequestConnectionState();
    word = SimStateWord(answered);
    if (answered && word != 255) {
      const diag::TGprsState now = diag::DecodeGprsState(word);
      // The first known state is only the base for comparison; events are reported from the second
      // on. Unanswered rounds leave the base untouched.
      if (!first)
        for (const QString &e : diag::GprsStateEvents(before, now)) line_(e);
      before = now;
      first = false;
    }
    if (done(word) || stop_) break;
    pause(int(core::TextToInt(core::Settings.ParObec.ProdlevaZprav.str())));
  }
  // Judged by the last word even after a stop, so a state reached in the final round still counts.
  return done(word);
}

}  // namespace maintenance
