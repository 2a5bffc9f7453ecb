/*
 * Builds link frames for station requests, sends them and, in the waiting variants, holds the
 * caller in a loop that keeps processing events until an answer, the time-out or the user ends it.
 * SendRequest repeats SendRequestOnce, which waits for an idle link, records the pending request,
 * frames and sends it, then polls in WaitForReply. The reply comes back through the shared state
 * of State(): the loops also run the queued bytes through fKomun, and the wait sees the result as
 * flags and ReplyBuffer. Requests answered by a radio packet are matched against the packet ring
 * instead. The pending class, code and message number have to be in place before a frame goes out.
 */
#include "link/requestengine.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/conversions.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/serialnumber.h"
#include "core/translate.h"
#include "core/waits.h"
#include "link/accesscode.h"
#include "link/connection.h"
#include "link/komun.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "link/sendframe.h"
#include "link/unipath.h"

namespace qlink {

namespace {

// Borrowed, not owned: nothing here deletes the view, so its owner has to install nullptr before
// destroying it.
TimeGaugeView *gauge = nullptr;
ModuleTimeoutLookup moduleTimeouts;
WriteReplyChecker writeReplyChecker;

// Passes the value on unclamped; the wait loops already compute it within 0..100. Outside callers
// go through ShowGaugeProgress, which clamps.
void gaugeProgress(int percent) {
  if (gauge) gauge->SetProgress(percent);
}

// One pass of the wait loops: window messages, then a pause of at most
// 10 ms that any event (a received datagram, the parser's 10 ms tick) ends
// early. Bytes that arrived meanwhile are parsed at once rather than on the
// next ticks: a reply passes the parser in three steps (raw frame to the
// packet engine, its checked copy up to the reply checks, the rest), which
// on the 10 ms tick alone would add 20 to 30 ms to every request.
bool parseQueued() {
  // True means that parsing passes ran, not that a reply is complete. The limit of four covers the
  // three steps of a reply with one to spare, and keeps a steady stream of bytes from holding the
  // wait loop here.
  if (!fKomun || !fKomun->Timer2Duty || fKomun->DataBuffer.NrChar() == 0) return false;
  for (int i = 0; i < 4 && fKomun->DataBuffer.NrChar() > 0; ++i) fKomun->Timer2Timer();
  return true;
}

void processAndPause(QTimer &pulse) {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (parseQueued()) return;  // the caller looks at the result at once
  // The repeating timer guarantees an event within its interval. Without it the blocking call
  // below could sleep on a quiet link, and the caller would not get to check its time-out.
  if (!pulse.isActive()) pulse.start();
  if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
    d->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  parseQueued();
}

qint32 settingMs(const QString &text) { return core::TextToInt(text); }

// The module table goes first; the general setting serves when no lookup is installed or the table
// does not list the module. A listed value is taken as it is, even 0.
qint32 moduleTimeoutOf(const TConnectedStation &s) {
  if (moduleTimeouts)
    if (const std::optional<qint32> ms = moduleTimeouts(s.ModuleId)) return *ms;
  return settingMs(core::Settings.ParObec.TimeOutInst.str());
}

// The first connected entry (1..ConnectedCount) that matches.
template <class Pred>
const TConnectedStation *findConnected(Pred pred) {
  // Entries count from 1. The second bound keeps the index inside the array should ConnectedCount
  // exceed it. The result points into the shared state, so use it before events can change the
  // table.
  const TLinkState &st = State();
  for (int i = 1; i <= st.ConnectedCount && i <= MaxConnectedStations; ++i)
    if (pred(st.ConnectedStations[size_t(i)])) return &st.ConnectedStations[size_t(i)];
  return nullptr;
}

// Empty when no object is selected, when its position lies outside 0..4096, or when the view has
// no serial number for it. Callers then fall back to a general time-out or match no packet.
std::optional<qint32> selectedSerial() {
  const core::NetworkView &v = core::CurrentNetworkView();
  const std::optional<qint32> pos = v.ModifikovanyObjekt();
  if (!pos || *pos < 0 || *pos > 4096) return std::nullopt;
  return v.StationSerial(*pos);
}

// The top bit is masked off before classes are compared, so 0x81 and 0x01 both count as class 1.
quint8 replyClass() { return State().ReplyBuffer[1] & 0x7F; }

// The replies that carry a status byte, and where.
int statusPosition(quint8 cls, quint8 code) {
  // Position 0 stands for "no status byte", which works because the positions in use are 3 and 5.
  // A reply 1/16 has its status in ReplyBuffer[3], a reply 1/5 in ReplyBuffer[5], and a reply of
  // class 2 has none.
  if (cls != 1) return 0;
  if (code == 5 || code == 17) return 5;
  if (code == 6 || code == 16 || code == 18) return 3;
  return 0;
}

// Pads to two digits, so 7 gives "07" and 171 gives "AB".
QString hex2(quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

// Takes the third byte of an error reply: WaitForReply reads it from ReceivedMessage[3],
// SendRequestAndWaitPacket from the packet's Data[2].
QString errorKindText(quint8 kind) {
  switch (kind) {
    case 0x00:
    case 0x04:
      return QStringLiteral("RF error");
    case 0x44:
      return QStringLiteral("unknown IP addr.");
    case 0x84:
      return QStringLiteral("unk. mess.");
    default:
      return QStringLiteral("???");
  }
}

}  // namespace

// The clock is a function-local static because the core keeps using its address after this
// returns. A second call installs the same object again. It holds no values itself and reads the
// link state on each call.
void InstallLinkDelayClock() {
  class LinkDelayClock : public core::DelayClock {
   public:
    quint16 DelayTimer() const override { return State().DelayTimer; }
    void ResetDelayTimer() override { State().DelayTimer = 0; }
    bool ConnectEventSet() const override { return State().ConnectEvent[0] != 0; }
  };
  static LinkDelayClock clock;
  core::SetDelayClock(&clock);
}

bool TimeGaugeViewInstalled() { return gauge != nullptr; }
void SetTimeGaugeView(TimeGaugeView *view) { gauge = view; }

void ShowGaugeText(const QString &text) {
  if (gauge) gauge->SetCaption(text);
}

void ShowGaugeProgress(int percent) {
  if (gauge) gauge->SetProgress(std::clamp(percent, 0, 100));
}

bool ModuleTimeoutLookupInstalled() { return bool(moduleTimeouts); }
void SetModuleTimeoutLookup(ModuleTimeoutLookup lookup) { moduleTimeouts = std::move(lookup); }

bool WriteReplyCheckerInstalled() { return bool(writeReplyChecker); }
void SetWriteReplyChecker(WriteReplyChecker checker) { writeReplyChecker = std::move(checker); }

// Without an installed checker, ok and errorCode stay as the caller set them, so they need
// sensible values beforehand.
void CheckWriteReplyOfLink(quint8 status, bool &ok, bool showSaved, quint16 &errorCode, bool checkBlocks) {
  if (writeReplyChecker) writeReplyChecker(status, ok, showSaved, errorCode, checkBlocks);
}

// --- station error texts

bool IsKnownStationError(quint8 code) {
  // This list decides what EvaluateReply calls a known error. With evaluate set, that is what
  // makes a status-carrying reply a failure, so adding or removing a code changes the outcome of
  // requests and not just their text.
  switch (code) {
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 15:
    case 27:
    case 43:
    case 44:
    case 45:
    case 46:
    case 59:
    case 60:
    case 75:
    case 76:
    case 107:
    case 123:
    case 254:
    case 255:
      return true;
    default:
      return false;
  }
}

void GetStationErrorText(quint8 code, QString &text) {
  const char *t = "";
  switch (code) {
    case 7:
      t = "Invalid code.";
      break;
    case 8:
      t = "Invalid password.";
      break;
    case 9:
      t = "Empty password.";
      break;
    case 10:
      t = "Password can not be changed.";
      break;
    case 11:
      t = "Invalid message length.";
      break;
    case 15:
      t = "Invalid password.";
      break;
    case 27:
      t = "Basic configuration invalid length.";
      break;
    case 43:
      t = "Port configuration invalid length.";
      break;
    case 44:
      t = "Invalid port identification.";
      break;
    case 45:
      t = "Invalid port function identification.";
      break;
    case 46:
      t = "Invalid port software identification.";
      break;
    case 59:
      t = "Invalid routing table length.";
      break;
    case 60:
      t = "Invalid routing table identification.";
      break;
    case 75:
      t = "Invalid relay table length.";
      break;
    case 76:
      t = "Invalid relay table identification or no space.";
      break;
    case 107:
      t = "Invalid ";
      break;
    case 123:
      t = "Invalid length of extended parameters";
      break;
    case 255:
      t = "Comm. error.";
      break;
    default:
      break;
  }
  // Text is assigned on every path, so a message left over from an earlier call does not survive.
  text = *t ? core::TranslateText(QString::fromLatin1(t)) : QString();
}

// NoReply has the value 255, which is a known code, so the result of an unanswered request reads
// "Comm. error." here. A code outside the list shows in hex: 33 gives "Unknown error 21.".
QString StatusText(quint8 status) {
  QString text;
  if (IsKnownStationError(status)) {
    GetStationErrorText(status, text);
  } else if (status == 0) {
    text = QStringLiteral("OK");
  } else {
    text = core::TranslateText(QStringLiteral("Unknown error ")) + hex2(status) + u'.';
  }
  return text;
}

// 0 means either that the station reported success or that the reply carries no status. Where the
// difference matters, ask statusPosition, as EvaluateReply does.
quint8 ReplyStatus() {
  const int at = statusPosition(replyClass(), State().ReplyBuffer[2]);
  return at ? State().ReplyBuffer[size_t(at)] : 0;
}

// Judges what is in ReplyBuffer now, so call it before another request overwrites the reply. With
// status 8, for example, knownError is true, errorCode is 8, success is false and the text is that
// of the invalid password.
void EvaluateReply(bool evaluate, bool &knownError, bool &success, QString &text, quint16 &errorCode,
                   bool logIt) {
  const quint8 status = ReplyStatus();
  knownError = true;
  errorCode = 0;
  if (IsKnownStationError(status)) {
    errorCode = status;
    GetStationErrorText(status, text);
    if (logIt) WriteLog(text);
  } else if (status == 0) {
    text = QStringLiteral("OK");
    knownError = false;
  } else {
    if (!evaluate) {
      text = StatusText(status);
      if (logIt) WriteLog(text);
    }
    knownError = false;
  }
  if (evaluate) {
    // Every reply that carries a status is judged by it, so a refused write
    // is not taken for a success.
    if (statusPosition(replyClass(), State().ReplyBuffer[2]) != 0) {
      success = !knownError;
    } else {
      // ReplyStatus gave 0 here merely because there is no status byte, so the "OK" set above is
      // removed again: the reply counts as a success, but the station gave no verdict to show.
      knownError = false;
      success = true;
      text.clear();
    }
  } else {
    // Without evaluation any non-zero status is a failure, listed or not.
    success = status == 0;
  }
}

// --- time-outs and waits

qint32 GetReplyTimeout(quint8 mode, quint16 address) {
  // The order of the tests is the priority. The two fixed values, 10 and 400 seconds, override
  // everything, then comes the GSM case, and only then is the target looked up among the connected
  // stations.
  const TLinkState &st = State();
  if (st.CioCalibrationActive) return 10000;
  if (st.BerMeasurementActive) return 400000;
  const qint32 network = settingMs(core::Settings.ParObec.TimeOutPrijem.str());
  if (st.GsmRequestActive) return network;
  // Along the serial-number path the address says nothing about the target, so the station is
  // found by the selected serial number. One that is not connected gets the network time-out.
  if (mode == 1) {
    const std::optional<qint32> sn = selectedSerial();
    const TConnectedStation *s =
        sn ? findConnected([&](const TConnectedStation &c) { return core::SameSerial(c.SN, *sn); }) : nullptr;
    return s ? moduleTimeoutOf(*s) : network;
  }
  if (address != 0) {
    const TConnectedStation *s = findConnected([&](const TConnectedStation &c) { return c.IA == address; });
    return s ? moduleTimeoutOf(*s) : network;
  }
  // Address 0 also means the selected station, but here the fallback is TimeOutInst and not the
  // network time-out used above.
  const std::optional<qint32> sn = selectedSerial();
  const TConnectedStation *s =
      sn ? findConnected([&](const TConnectedStation &c) { return core::SameSerial(c.SN, *sn); }) : nullptr;
  return s ? moduleTimeoutOf(*s) : settingMs(core::Settings.ParObec.TimeOutInst.str());
}

// Returns nothing, so the caller can't tell an idle link from 3000 ms run out; SendRequestOnce
// goes on to send in both cases and holds back only after a stop or when the window was left.
void WaitLinkIdle() {
  const core::AnswerWait waiting;
  TLinkState &st = State();
  st.IdleWaitTimer = 0;
  ShowGaugeText(QStringLiteral("..."));
  QTimer pulse;
  pulse.setInterval(10);
  // The condition is tested before the first pause, so a link that is already idle costs no delay.
  while (!(AddressQueryState == 0 && st.ConnectionState == 3) && st.IdleWaitTimer < 3000 &&
         !core::StopRequest && !core::WaitLeft())
    processAndPause(pulse);
  ShowGaugeText(QString());
}

namespace {
bool lastWaitEndedByUser = false;
}  // namespace

bool LastWaitEndedByUser() { return lastWaitEndedByUser; }

// Expects RequestClass, RequestCode and WaitingForReply to be set already and clears them on
// return, so each attempt has to set them anew. The flags of the previous reply are reset before
// the loop first processes events; otherwise an old reply could end this wait at once.
bool WaitForReply(qint32 timeoutMs, bool &abort) {
  const core::AnswerWait waiting;
  lastWaitEndedByUser = false;
  TLinkState &st = State();
  st.ConnectEvent[0] = 0;
  st.RequestPending = true;
  abort = false;
  core::WaitEndedByUser = false;
  core::StopRequest = false;
  st.ReplyTimer = 0;
  st.ReplyComplete = false;
  st.MatchFlags[0] = 0;
  st.ErrorReplyFlag = false;
  bool matched = false;
  // No percentage equals -1, so the first pass draws the gauge.
  int shown = -1;
  // Copies, because handlers run by the loop can change the shared fields; the comparison below
  // stays with the request this wait began for.
  const quint8 reqClass = st.RequestClass;
  const quint8 reqCode = st.RequestCode;

  QTimer pulse;
  pulse.setInterval(10);
  for (;;) {
    processAndPause(pulse);
    // With a time-out of 5000 ms and 1250 ms gone, p is 25, the gauge shows 75 and the caption
    // "TimeOut:3", as whole seconds are cut. A time-out of 0 or less counts as used up, which also
    // avoids dividing by it.
    const int p =
        timeoutMs <= 0 ? 100 : int(std::lround(std::min(100.0, double(st.ReplyTimer) * 100.0 / timeoutMs)));
    if (p != shown) {
      shown = p;
      gaugeProgress(100 - p);
      ShowGaugeText(QStringLiteral("TimeOut:") + QString::number((timeoutMs - st.ReplyTimer) / 1000));
    }
    if (st.ReplyComplete && st.MatchFlags[0]) matched = true;
    // A second check on top of the parser's match flag. Requests of class 1, and those with code 9
    // in any class, skip it. The others need the same class without its top bit, the same message
    // number and, for service replies, the same code.
    if (reqClass != 1 && reqCode != 9 && st.ReplyComplete) {
      const bool service = HeaderKind(st.MatchFlags[1]) == fkService;
      const bool same = st.MatchFlags[0] && (st.ReplyBuffer[1] & 0x7F) == (reqClass & 0x7F) &&
                        (!service || st.ReplyBuffer[2] == reqCode) &&
                        st.MessageNumber == quint8(st.AckState[2]);
      if (!same) {  // someone else's reply: keep waiting for ours
        // The flags are lowered so that the parser's next reply can be noticed, and the full
        // time-out starts again from zero.
        matched = false;
        st.MatchFlags[0] = 0;
        st.ReplyComplete = false;
        st.ReplyTimer = 0;
      }
    }
    if (matched || st.ReplyTimer > timeoutMs || st.ConnectEvent[0] || abort || core::WaitEndedByUser ||
        core::StopRequest || core::SkipStation || st.ErrorReplyFlag || core::WaitLeft())
      break;
  }

  // A wait the user ended (Esc, Enter, a Stop, a skip, its window left) is
  // not the station's silence: it is neither shown nor logged as such, and
  // the gauge does not stay on the count-down it stopped at.
  const bool userEnded =
      abort || core::WaitEndedByUser || core::StopRequest || core::SkipStation || core::WaitLeft();
  // A match wins over a stop that arrived in the same pass: the user is named as the cause only
  // when no reply was found.
  lastWaitEndedByUser = userEnded && !matched;
  if (matched) {
    ShowGaugeText(core::TranslateText(QStringLiteral("Data OK")));
  } else {
    if (userEnded) {
      gaugeProgress(0);
      ShowGaugeText(QStringLiteral(" "));
    } else if (!st.ErrorReplyFlag) {
      ShowGaugeText(core::TranslateText(QStringLiteral("Comm. error")));
    } else {
      const quint8 kind = st.ReceivedMessage[3];
      ShowGaugeText(QStringLiteral("Error(") + hex2(kind) + QStringLiteral(") ") + errorKindText(kind));
    }
    // A reply can be complete without having matched. Lowering the flag makes the result below
    // false for it after a time-out, an error reply or a reconnection.
    if (!abort && !core::WaitEndedByUser) st.ReplyComplete = false;
  }
  if (!matched && !userEnded)
    WriteLog(QStringLiteral("Message not received, TimeOut=") + core::Settings.ParObec.TimeOutPrijem.str() +
             LogContext());

  // A reply noticed after the limit has passed counts as none, while one at exactly timeoutMs is
  // still accepted.
  const bool result = st.ReplyComplete && !(st.ReplyTimer > timeoutMs);
  st.WaitingForReply[0] = 0;
  st.RequestClass = 0;
  st.RequestCode = 0;
  return result;
}

// --- requests

quint8 SendRequestOnce(bool evaluate, quint8 mode, quint16 address, core::Pole2048 &data, quint16 length,
                       quint8 control, bool &needsAccessCode) {
  // Data is working storage here: the access code is written into it. SendRequest therefore passes
  // a fresh copy for each attempt.
  TLinkState &st = State();
  // Nothing more goes out for a run whose window the user left.
  if (core::WaitLeft()) {
    needsAccessCode = false;
    return NoReply;
  }
  // Forgets a stop meant for an earlier request. From here on a stop counts for this one, which is
  // why it is tested again after the idle wait.
  core::StopRequest = false;
  WaitLinkIdle();
  // A stop given while the link was busy ends the request unsent; the wait
  // for the reply would clear it and wait out its time.
  if (core::StopRequest || core::WaitLeft()) {
    needsAccessCode = false;
    return NoReply;
  }
  st.WaitingForReply[0] = 1;
  st.RequestClass = data[1];
  st.RequestCode = data[2];
  needsAccessCode = NeedsAccessCode(data[1], data[2]);
  // The number has to be settled before the frame is built, since InfoWord packs it with the
  // length into bytes 4 and 5.
  NextMessageNumber(st.MessageNumber);

  // Frames and request data count from index 1; byte 0 is not used. That is why the copy below
  // starts at data.data() + 1.
  core::Pole2048 frame{};
  frame[1] = FrameSync1;
  frame[2] = FrameSync2;
  frame[3] = RequestHeader(control, core::Settings.ParPrenos.TypPortu, mode, core::UseLargeAddressing());
  st.RequestAddressing = EffectiveAddressing(mode);
  quint16 next = 0;
  quint32 ip = 0;
  const bool built = BuildAddressHeader(frame, next, mode, ip, address);
  // The code goes in before the length check, the info word and the copy, so that all three work
  // on the request as it will be sent.
  if (needsAccessCode) InsertAccessCode(data, length);
  // next is the index of the first data byte, so next + length + 1 is the index of the second CRC
  // byte. With next = 8 and length = 10 the data fills 8..17 and the CRC 18 and 19.
  if (!built || next + length + 1 > MaxFrameLength || length > MaxFrameData) {
    if (built) WriteLog(QStringLiteral("Request too long, not sent") + LogContext());
    // Nothing was sent, so the pending request is withdrawn; otherwise a later frame could be
    // taken for its reply.
    st.WaitingForReply[0] = 0;
    st.RequestClass = 0;
    st.RequestCode = 0;
    return NoReply;
  }
  const quint16 info = InfoWord(st.MessageNumber, length);
  frame[4] = quint8(info >> 8);
  frame[5] = quint8(info);
  std::memcpy(frame.data() + next, data.data() + 1, length);
  quint16 frameLength = quint16(next - 1 + length);
  // Computed after header, info word and data are complete, and before the CRC bytes themselves
  // are added. Like the info word, it goes out high byte first.
  const quint16 crc = FrameCrc16(frame, frameLength);
  frame[size_t(++frameLength)] = quint8(crc >> 8);
  frame[size_t(++frameLength)] = quint8(crc);
  // 1/9 and 1/11 may be answered by a positive acknowledgement alone, which
  // stores no reply; a cleared class tells it from a full answer.
  const bool ackAnswers = data[1] == 1 && (data[2] == 9 || data[2] == 11);
  if (ackAnswers) st.ReplyBuffer[1] = st.ReplyBuffer[2] = 0;
  SendFrame(frame, frameLength, false, ip);

  core::WaitAborted = false;
  const qint32 timeout = GetReplyTimeout(mode, address);
  bool ok = WaitForReply(timeout, core::WaitAborted);
  // Has to come before the class and code comparison below, which the cleared ReplyBuffer would
  // fail.
  if (ok && ackAnswers && st.ReplyBuffer[1] == 0) {
    core::WaitAborted = false;
    return 0;  // acknowledged: accepted
  }
  // A service reply must repeat both class and code, a generated one only the class. Other kinds
  // are accepted on the word of WaitForReply.
  const quint8 kind = control & HdrKindMask;
  if (ok && kind == fkService)
    ok = (st.ReplyBuffer[1] & 0x7F) == (data[1] & 0x7F) && st.ReplyBuffer[2] == data[2];
  else if (ok && kind == fkGenerated)
    ok = (st.ReplyBuffer[1] & 0x7F) == (data[1] & 0x7F);

  quint8 result = NoReply;
  if (ok) {
    bool known = false, success = false;
    QString text;
    quint16 errorCode = 0;
    EvaluateReply(evaluate, known, success, text, errorCode, true);
    // With evaluate the result is the known error code or 0: a 1/16 reply with 8 in byte 3 returns
    // 8. Without it the raw status byte is returned, or byte 5 when the reply has no status, so
    // that value is then data and not a verdict.
    const int at = statusPosition(replyClass(), st.ReplyBuffer[2]);
    if (evaluate)
      result = at != 0 && known ? st.ReplyBuffer[size_t(at)] : 0;
    else
      result = st.ReplyBuffer[size_t(at != 0 ? at : 5)];
  }
  core::WaitAborted = false;
  return result;
}

quint8 SendRequest(bool evaluate, quint8 mode, quint16 address, const core::Pole2048 &data, quint16 length,
                   quint8 control) {
  // Also between the attempts, whose pause processes events.
  const core::AnswerWait waiting;
  // Cleared here as well as in WaitForReply, since an attempt can end before its wait begins and
  // would otherwise leave the answer of an earlier request standing.
  lastWaitEndedByUser = false;
  int attempts = 0;
  quint8 result = NoReply;
  bool needsCode = false;
  bool again = false;
  do {
    // Each attempt starts from the caller's untouched data; reusing the buffer would insert an
    // access code into a request that already holds one.
    core::Pole2048 work = data;
    result = SendRequestOnce(evaluate, mode, address, work, length, control, needsCode);
    // Answer 15 leads to a repeat only if the request carried a code; for other requests it is
    // returned as an ordinary result.
    again = needsCode && result == 15;
    ++attempts;
    QCoreApplication::processEvents();
    // A stop handled here would be cleared by the next send: it ends the
    // repeats, and the run, as it ends a wait.
    if (again && (core::StopRequest || core::WaitLeft())) {
      result = NoReply;
      break;
    }
  } while (needsCode && again && attempts <= 5);
  // Reached from every exit of the loop. WaitForReply raises RequestPending and leaves it up, so
  // it spans all attempts; direct callers of WaitForReply or SendRequestOnce get no such reset.
  State().PasswordRequestDone = true;
  State().RequestPending = false;
  return result;
}

namespace {

// Unlike SendRequestOnce this inserts no access code, does not raise WaitingForReply and sends the
// message number as it stands. A caller that needs any of these has to see to it first. When the
// address header can't be built or the frame would be too long, it returns without a sign.
void sendRequestNoWait(const core::Pole2048 &data, int length, quint16 address, bool keepConfirm) {
  if (core::WaitLeft()) return;
  TLinkState &st = State();
  const quint8 mode = quint8(core::Settings.DruhAdresovani);
  // Data beyond the limit is cut off, not refused; a negative length becomes 0.
  length = std::clamp(length, 0, MaxFrameData);
  core::Pole2048 frame{};
  frame[1] = FrameSync1;
  frame[2] = FrameSync2;
  // Port type 0 keeps the confirmation bit that UDP otherwise drops.
  frame[3] = RequestHeader(CtrlServiceRequest, keepConfirm ? 0 : core::Settings.ParPrenos.TypPortu, mode,
                           core::UseLargeAddressing());
  st.RequestAddressing = EffectiveAddressing(mode);
  quint16 next = 0;
  quint32 ip = 0;
  if (!BuildAddressHeader(frame, next, mode, ip, address)) return;
  if (next + length + 1 > MaxFrameLength) return;
  std::memcpy(frame.data() + next, data.data() + 1, size_t(length));
  // Recorded only after the checks above, so a frame that is not sent leaves the class and code of
  // the previous request alone.
  st.RequestClass = data[1];
  st.RequestCode = data[2];
  st.SendLength = quint16(next - 1 + length);
  const quint16 info = InfoWord(st.MessageNumber, quint16(length));
  frame[4] = quint8(info >> 8);
  frame[5] = quint8(info);
  const quint16 crc = FrameCrc16(frame, st.SendLength);
  frame[size_t(++st.SendLength)] = quint8(crc >> 8);
  frame[size_t(++st.SendLength)] = quint8(crc);
  quint16 sendLength = st.SendLength;
  SendFrame(frame, sendLength, false, ip);
}

}  // namespace

void SendRequestNoWait(const core::Pole2048 &data, int length, quint16 address) {
  sendRequestNoWait(data, length, address, false);
}

void SendConfirmedRequestNoWait(const core::Pole2048 &data, int length, quint16 address) {
  sendRequestNoWait(data, length, address, true);
}

// --- requests answered by a radio packet

void SendFrameToSelected(const core::Pole2048 &data, quint16 length, bool confirm) {
  // Length is cut to the maximum, and a frame that can't be built is dropped silently. The message
  // number advances only once the frame is known to fit.
  if (core::WaitLeft()) return;
  TLinkState &st = State();
  const quint8 mode = quint8(core::Settings.DruhAdresovani);
  length = quint16(qMin<int>(length, MaxFrameData));
  core::Pole2048 frame{};
  frame[1] = FrameSync1;
  frame[2] = FrameSync2;
  frame[3] = RequestHeader(confirm ? CtrlServiceRequest : quint8(CtrlServiceRequest & ~HdrConfirm),
                           core::Settings.ParPrenos.TypPortu, mode, core::UseLargeAddressing());
  quint16 next = 0;
  quint32 ip = 0;
  if (!BuildAddressHeader(frame, next, mode, ip, st.TargetIa)) return;
  if (next + length + 1 > MaxFrameLength) return;
  st.RequestAddressing = EffectiveAddressing(mode);
  st.RequestTarget = st.TargetIa;
  NextMessageNumber(st.MessageNumber);
  std::memcpy(frame.data() + next, data.data() + 1, length);
  st.SendLength = quint16(next - 1 + length);
  const quint16 info = InfoWord(st.MessageNumber, length);
  frame[4] = quint8(info >> 8);
  frame[5] = quint8(info);
  const quint16 crc = FrameCrc16(frame, st.SendLength);
  frame[size_t(++st.SendLength)] = quint8(crc >> 8);
  frame[size_t(++st.SendLength)] = quint8(crc);
  // The pending request is entered as 1/10 whatever data holds. SendRequestAndWaitPacket keeps the
  // real class and code itself and compares them with the packet.
  st.RequestClass = 1;
  st.RequestCode = 10;
  // The match flag and the packet mark are cleared before sending, so that what they show
  // afterwards arrived after this request.
  st.MatchFlags[0] = 0;
  st.WaitingForReply[0] = 1;
  st.LastQel98Packet.NewPacket = 0;
  st.LoaderAckWatch = true;
  quint16 sendLength = st.SendLength;
  SendFrame(frame, sendLength, false, ActiveConnectedStation().IP);
}

bool SendRequestAndWaitPacket(const core::Pole2048 &data, quint16 length, TBufPevix &packet) {
  if (core::WaitLeft()) return false;
  const core::AnswerWait waiting;
  TLinkState &st = State();
  // The request counts from 1 and the packet from 0, so data[1] is compared with received.Data[0]
  // and data[2] with received.Data[1].
  const quint8 cls = data[1], code = data[2];
  QElapsedTimer clock;
  // This wait measures its own time and does not use ReplyTimer. The clock starts before the frame
  // is sent, so sending counts towards the time-out.
  clock.start();
  core::StopRequest = false;
  const quint8 mode = quint8(core::Settings.DruhAdresovani);
  const qint32 timeout = GetReplyTimeout(mode, st.TargetIa);
  SendFrameToSelected(data, length, true);
  const std::optional<qint32> selected = selectedSerial();

  bool matched = false, refused = false;
  QTimer pulse;
  pulse.setInterval(10);
  for (;;) {
    processAndPause(pulse);
    const qint64 elapsed = clock.elapsed();
    const bool timedOut = elapsed >= timeout;
    // After 1500 of 6000 ms, used is 25, the gauge shows 75 and the caption 4 seconds. A time-out
    // of 0 ends the loop after its first pass.
    const qint64 used = timeout > 0 ? std::min<qint64>(100, elapsed * 100 / timeout) : 100;
    gaugeProgress(int(100 - used));
    ShowGaugeText(QStringLiteral("TimeOut:") + QString::number(timedOut ? 0 : (timeout - elapsed) / 1000));
    if (HasReceivedPacket()) {
      TBufPevix received;
      // One packet is taken per pass and leaves the ring for good: one that does not belong to
      // this request is discarded here.
      PopReceivedPacket(received);
      // With serial-number addressing the source serial must equal the selected one, and without a
      // selection nothing matches. Otherwise either form of the source address may equal TargetIa.
      const bool fromTarget = EffectiveAddressing(mode) == 1
                                  ? selected && TUniPath::SameSerial(received.SrcUni, quint32(*selected))
                                  : received.SrcLargeLog == st.TargetIa || received.SrcLog == st.TargetIa;
      // The number was set by SendFrameToSelected for this request, so late answers to earlier
      // ones are passed over. A refusal has to pass the same test before it ends the wait.
      if (received.PIN == st.MessageNumber && fromTarget) {
        if (received.Data[0] == cls && received.Data[1] == code) {
          packet = received;
          core::PlaySoundAnswer();
          matched = true;
        } else if (IsRefusalPacket(received)) {
          // The station will not answer this request: no use waiting on.
          packet = received;
          refused = true;
        }
      }
    }
    // Next (skip this station) ends the wait as Stop does.
    if (matched || refused || timedOut || core::StopRequest || core::SkipStation || core::WaitLeft()) break;
  }
  if (matched) {
    // The count-down ends with the answer, as every other reply wait ends.
    ShowGaugeText(core::TranslateText(QStringLiteral("Data OK")));
  } else if (refused) {
    ShowGaugeText(QStringLiteral("Error(") + hex2(packet.Data[2]) + QStringLiteral(") ") +
                  errorKindText(packet.Data[2]));
  } else if (!matched && (core::StopRequest || core::SkipStation || core::WaitLeft())) {
    // Ended by the user: no count-down left standing.
    gaugeProgress(0);
    ShowGaugeText(QStringLiteral(" "));
  }
  // False covers a time-out, a refusal and an end by the user. As packet is written only on a
  // match or a refusal, a caller that tests it with IsRefusalPacket should pass in an empty one.
  st.WaitingForReply[0] = 0;
  return matched;
}

bool IsRefusalPacket(const TBufPevix &packet) {
  // The length is tested first, so bytes beyond the end of a shorter packet are not read as a
  // refusal.
  return packet.Delka >= 2 && packet.Data[0] == 0x01 && packet.Data[1] == 0x21;
}

}  // namespace qlink
