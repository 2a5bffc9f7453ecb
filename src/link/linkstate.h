#pragma once
// The state the parts of the station link share: the pending request, what
// the receive side delivers, the stations reached on the link and the
// millisecond counters every time-out is built on. It lives once, here, for
// the whole program; everything runs on the user-interface thread (the
// firmware upload thread builds frames while it owns the link).
//
// Arrays keep the 1-based positions of the program's frame buffers: element 0
// of a [1..N] array is unused.

#include <QtGlobal>
#include <array>

namespace qlink {

// --- pending request (written by the request side, read by the parser)
extern quint16 TargetIa;
extern quint8 MessageNumber;      // 0..7
extern quint8 RequestAddressing;  // 0 network addressing, 1 serial-number path
extern quint16 RequestTarget;
extern std::array<quint8, 3> RequestTargetSn;  // path bytes of the target station
extern quint8 RequestClass;                    // 0 while no exchange is in progress
extern quint8 RequestCode;
extern bool RequestPending;                    // initial True
extern bool CheckMessageNumber;                // initial True
extern std::array<quint8, 1> WaitingForReply;  // [0] an exchange is in progress
extern quint16 SendLength;
extern bool PasswordRequestDone;

// --- receive results (written by the receive parser)
constexpr int ReplyBufferSize = 4000;
extern std::array<quint8, ReplyBufferSize + 1> ReplyBuffer;  // [1] class, [2] code, data
extern quint16 ReplyLength;
extern bool ReplyComplete;
extern std::array<quint8, ReplyBufferSize + 1> ReceivedMessage;  // [1] class, [2] code
extern bool MessageReceived;
extern std::array<quint8, 3> MatchFlags;  // [0] answer bytes arrived, [1] last header byte
// [0] 06 00 seen, [1] 15 00 seen, [2] last message number, [3] path byte
// counter, [4..6] first path entry of the last frame.
extern std::array<quint8, 7> AckState;
// [0] a station announced itself / the link reconnected; [1] class, [2] code.
extern std::array<quint8, 3> ConnectEvent;
extern std::array<bool, 2> LocalReplyFlags;
extern bool JournalAnswerFlag;
extern bool ErrorReplyFlag;
extern bool RadioSlaveAnswerFlag;
extern bool SpectrumAnswerFlag;

struct TFt12Frame {
  quint8 Flag = 0;  // 1 = complete
  quint8 Length = 0;
  std::array<quint8, 256> Bytes{};  // from the first 0x68 (or the 0xE5) on
};
extern TFt12Frame Ft12Frame;
extern bool SplitTimeoutFlag;

// --- connected stations (written by the connection state machine)
struct TConnectedStation {
  bool Valid = false;
  quint16 NA = 0;
  quint16 IA = 0;
  quint8 Port = 0;  // 0-based: shown as COM Port + 1
  quint8 ModuleId = 0;
  qint32 SN = 0;  // 24 bits
  quint16 FwVersion = 0;
  quint8 FwBuild = 0;
  quint8 FwFlags = 0;  // bit 7: "(u)" firmware
  quint32 IP = 0;      // first octet high; 0 on serial and TCP
};

constexpr int MaxConnectedStations = 254;
extern std::array<TConnectedStation, MaxConnectedStations + 1> ConnectedStations;  // [1..254]
extern quint8 ConnectedCount;
extern quint32 ActiveStationIndex;  // initial 1

// The entry requests go through; the cleared entry when the index is out of
// range.
const TConnectedStation &ActiveConnectedStation();

// --- millisecond counters (users reset them to 0 and compare)
extern quint16 IdleWaitTimer;
extern quint16 AddressQueryTimer;
extern quint16 MonitorTimer;
extern quint16 KeepAliveTimer;
extern quint16 TickCount100;
extern quint16 DelayTimer;
extern quint16 LinkStateTimer;
extern qint32 ReplyTimer;

// One 100 ms step of every counter: +100 (TickCount100 +1), the saturating
// ones stop at 65435 or more, LinkStateTimer turns to 0 there instead,
// TickCount100 wraps, ReplyTimer has no bound.
void StepCounters100ms();

// Everything back to its start value (program start; tests).
void ResetLinkState();

}  // namespace qlink
