#pragma once
// The state the parts of the station link share: the pending request, what
// the receive side delivers, the stations reached on the link, the
// millisecond counters every time-out is built on and the flags by which raw
// readers take the receive queue over. It lives once, in one object reached
// through State(); ResetState() puts all of it back to its start values.
//
// Everything runs on the user-interface thread, except what the firmware
// upload thread touches while it owns the link: the loader flags below. They
// are atomic, and the receive event and the 55 ms tick run inside
// LoaderLock() while LoaderOwnsPort is set.
//
// Arrays keep the 1-based positions of the program's frame buffers: element 0
// of a [1..N] array is unused.

#include <QByteArray>
#include <QList>
#include <QRecursiveMutex>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <vector>

#include "link/packetring.h"

namespace qlink {

// An atomic value that the state object can still copy and reset.
template <class T>
class SharedValue {
 public:
  SharedValue(T v = T{}) : v_(v) {}  // NOLINT: used like the value
  SharedValue(const SharedValue &o) : v_(o.v_.load()) {}
  SharedValue &operator=(const SharedValue &o) {
    v_.store(o.v_.load());
    return *this;
  }
  SharedValue &operator=(T v) {
    v_.store(v);
    return *this;
  }
  operator T() const { return v_.load(); }  // NOLINT

 private:
  std::atomic<T> v_;
};

struct TFt12Frame {
  quint8 Flag = 0;  // 1 = complete
  quint8 Length = 0;
  std::array<quint8, 256> Bytes{};  // from the first 0x68 (or the 0xE5) on
};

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

constexpr int ReplyBufferSize = 4000;
constexpr int MaxConnectedStations = 254;
constexpr int MaxSpectrumAnswers = 1000;

struct TLinkState {
  // --- pending request (written by the request side, read by the parser)
  quint16 TargetIa = 0;
  // With serial-number addressing: a station other than the map's selected
  // one that a run (the multi-station upload) talks to; 0 uses the map's.
  qint32 TargetSn = 0;
  quint8 MessageNumber = 0;      // 0..7
  quint8 RequestAddressing = 0;  // 0 network addressing, 1 serial-number path
  quint16 RequestTarget = 0;
  std::array<quint8, 3> RequestTargetSn{};  // path bytes of the target station
  quint8 RequestClass = 0;                  // 0 while no exchange is in progress
  quint8 RequestCode = 0;
  bool RequestPending = true;
  bool CheckMessageNumber = true;
  std::array<quint8, 1> WaitingForReply{};  // [0] an exchange is in progress
  quint16 SendLength = 0;
  bool PasswordRequestDone = false;
  // The network password as the dialog stored it: 8 scrambled bytes, empty
  // before any entry (its bytes then read as zero). Never logged.
  QByteArray NetworkPassword;
  // Windows whose requests take long set these while they run.
  bool CioCalibrationActive = false;  // reply time-out 10000 ms
  bool BerMeasurementActive = false;  // reply time-out 400000 ms
  // The GSM module's requests wait the reply time-out they set, not their
  // station's module time-out (it may be a few seconds; dialling takes longer).
  bool GsmRequestActive = false;

  // --- receive results (written by the receive parser)
  std::array<quint8, ReplyBufferSize + 1> ReplyBuffer{};  // [1] class, [2] code, data
  quint16 ReplyLength = 0;
  bool ReplyComplete = false;
  std::array<quint8, ReplyBufferSize + 1> ReceivedMessage{};  // [1] class, [2] code
  bool MessageReceived = false;
  std::array<quint8, 3> MatchFlags{};  // [0] answer bytes arrived, [1] last header byte
  // [0] 06 00 seen (also by the upload's acknowledge watch), [1] 15 00 seen,
  // [2] last message number, [3] path byte counter, [4..6] first path entry.
  std::array<SharedValue<quint8>, 7> AckState{};
  // [0] a station announced itself / the link reconnected; [1] class, [2] code.
  std::array<quint8, 3> ConnectEvent{};
  std::array<bool, 2> LocalReplyFlags{};
  // The last frame 1/13 as it came ([0] class, [1] code): the address query
  // reads it a tick later, when ReceivedMessage may hold another message.
  QByteArray AliasReply;
  bool JournalAnswerFlag = false;
  bool ErrorReplyFlag = false;
  bool RadioSlaveAnswerFlag = false;
  bool SpectrumAnswerFlag = false;
  // The spectral samples (class 1 code 0x26, class byte first) in the order
  // they came: a sweep's steps can come closer together than the window
  // looks, and ReceivedMessage keeps only the last message. At most
  // MaxSpectrumAnswers, the oldest going first.
  QList<QByteArray> SpectrumAnswers;
  TFt12Frame Ft12Frame;
  bool SplitTimeoutFlag = false;

  // --- connected stations (written by the connection state machine)
  std::array<TConnectedStation, MaxConnectedStations + 1> ConnectedStations{};  // [1..254]
  quint8 ConnectedCount = 0;
  quint32 ActiveStationIndex = 1;
  quint8 ConnectionState = 1;  // 3 = connected
  qint32 ConnectAttempts = 0;
  bool LinkPresent = false;  // UDP or TCP, or the serial carrier is on
  bool CarrierLost = false;

  // --- millisecond counters (users reset them to 0 and compare)
  quint16 IdleWaitTimer = 0;
  quint16 AddressQueryTimer = 0;
  quint16 MonitorTimer = 0;
  quint16 KeepAliveTimer = 0;
  quint16 TickCount100 = 0;
  quint16 DelayTimer = 0;
  quint16 LinkStateTimer = 0;
  qint32 ReplyTimer = 0;
  bool Timer1Busy = false;  // the 55 ms tick is running

  // --- owners of the receive queue besides the parser
  SharedValue<bool> LoaderOwnsPort = false;  // the firmware upload owns the link
  SharedValue<bool> LoaderAckWatch = false;  // watch for 06 00 in received bytes
  SharedValue<quint8> LoaderAckState = 0;
  bool TestModeLink = false;       // the service-cable window reads the queue raw
  bool LevelStreamActive = false;  // ... and the RF calibration takes its level bytes
  bool MonitoringActive = false;   // radio monitoring runs
  bool FLinkou = false;            // ... over the locally connected station

  // --- temporary stations the link put on the main window's map
  // (connectedstations.h)
  bool SnPathMode = false;
  // Their combo rows (from 0, ascending); the main window's own temporary
  // station may stand among them.
  std::vector<int> TempConnectedRows;
  bool ReselectPending = false;

  // --- packets decoded by the terminal's receive decoder
  TLastQel98Packet LastQel98Packet;
  TPacketRing PacketRing;
  quint8 LastMessageType = 0;  // the type the general-message window last built for
};

TLinkState &State();
// Everything back to its start value (program start; tests).
void ResetState();

// Held by the receive event and the 55 ms tick while the upload owns the link.
QRecursiveMutex &LoaderLock();

// The entry requests go through; the cleared entry when the index is out of
// range.
const TConnectedStation &ActiveConnectedStation();

// One 100 ms step of every counter: +100 (TickCount100 +1), the saturating
// ones stop at 65435 or more, LinkStateTimer turns to 0 there instead,
// TickCount100 wraps, ReplyTimer has no bound.
void StepCounters100ms();

}  // namespace qlink
