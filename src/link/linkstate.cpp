#include "link/linkstate.h"

#include <limits>

namespace qlink {

quint16 TargetIa;
quint8 MessageNumber;
quint8 RequestAddressing;
quint16 RequestTarget;
std::array<quint8, 3> RequestTargetSn;
quint8 RequestClass;
quint8 RequestCode;
bool RequestPending = true;
bool CheckMessageNumber = true;
std::array<quint8, 1> WaitingForReply;
quint16 SendLength;
bool PasswordRequestDone;

std::array<quint8, ReplyBufferSize + 1> ReplyBuffer;
quint16 ReplyLength;
bool ReplyComplete;
std::array<quint8, ReplyBufferSize + 1> ReceivedMessage;
bool MessageReceived;
std::array<quint8, 3> MatchFlags;
std::array<quint8, 7> AckState;
std::array<quint8, 3> ConnectEvent;
std::array<bool, 2> LocalReplyFlags;
bool JournalAnswerFlag;
bool ErrorReplyFlag;
bool RadioSlaveAnswerFlag;
bool SpectrumAnswerFlag;
TFt12Frame Ft12Frame;
bool SplitTimeoutFlag;

std::array<TConnectedStation, MaxConnectedStations + 1> ConnectedStations;
quint8 ConnectedCount;
quint32 ActiveStationIndex = 1;

quint16 IdleWaitTimer;
quint16 AddressQueryTimer;
quint16 MonitorTimer;
quint16 KeepAliveTimer;
quint16 TickCount100;
quint16 DelayTimer;
quint16 LinkStateTimer;
qint32 ReplyTimer;

const TConnectedStation &ActiveConnectedStation() {
  if (ActiveStationIndex >= 1 && ActiveStationIndex <= quint32(MaxConnectedStations))
    return ConnectedStations[ActiveStationIndex];
  static const TConnectedStation cleared;
  return cleared;
}

namespace {

constexpr quint16 CounterStop = 65435;

void StepSaturating(quint16 &counter) {
  if (counter < CounterStop) counter = quint16(counter + 100);
}

}  // namespace

void StepCounters100ms() {
  StepSaturating(IdleWaitTimer);
  StepSaturating(AddressQueryTimer);
  StepSaturating(MonitorTimer);
  StepSaturating(KeepAliveTimer);
  StepSaturating(DelayTimer);
  ++TickCount100;  // wraps at 65535
  LinkStateTimer = LinkStateTimer >= CounterStop ? 0 : quint16(LinkStateTimer + 100);
  // Unbounded in principle; held at the top instead of overflowing.
  if (ReplyTimer <= std::numeric_limits<qint32>::max() - 100) ReplyTimer += 100;
}

void ResetLinkState() {
  TargetIa = 0;
  MessageNumber = 0;
  RequestAddressing = 0;
  RequestTarget = 0;
  RequestTargetSn = {};
  RequestClass = 0;
  RequestCode = 0;
  RequestPending = true;
  CheckMessageNumber = true;
  WaitingForReply = {};
  SendLength = 0;
  PasswordRequestDone = false;

  ReplyBuffer = {};
  ReplyLength = 0;
  ReplyComplete = false;
  ReceivedMessage = {};
  MessageReceived = false;
  MatchFlags = {};
  AckState = {};
  ConnectEvent = {};
  LocalReplyFlags = {};
  JournalAnswerFlag = false;
  ErrorReplyFlag = false;
  RadioSlaveAnswerFlag = false;
  SpectrumAnswerFlag = false;
  Ft12Frame = {};
  SplitTimeoutFlag = false;

  ConnectedStations = {};
  ConnectedCount = 0;
  ActiveStationIndex = 1;

  IdleWaitTimer = 0;
  AddressQueryTimer = 0;
  MonitorTimer = 0;
  KeepAliveTimer = 0;
  TickCount100 = 0;
  DelayTimer = 0;
  LinkStateTimer = 0;
  ReplyTimer = 0;
}

}  // namespace qlink
