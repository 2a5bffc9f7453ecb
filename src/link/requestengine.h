#pragma once
// The request and reply engine: every window that talks to a station sends
// its request through here and waits for the matching reply, with the time
// gauge of the main window counting down, the program log told of a
// missing reply, and Esc, Enter, Stop and "Next" ending the wait. The waits
// are loops that process window messages, so the communication window's
// receive events and timers keep running meanwhile.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "core/arrayofbyte.h"
#include "link/packetring.h"

namespace qlink {

// The main window's time gauge as the engine sees it (installed by the
// main window; tests install a fake). Without it nothing is shown.
class TimeGaugeView {
 public:
  virtual ~TimeGaugeView() = default;
  virtual void SetProgress(int percent) = 0;
  virtual void SetCaption(const QString &text) = 0;  // repainted at once
};
void SetTimeGaugeView(TimeGaugeView *view);
bool TimeGaugeViewInstalled();
void ShowGaugeText(const QString &text);
void ShowGaugeProgress(int percent);

// The reply time-out of a module type (its TIMEOUT in the module table);
// none when the table does not list the id. Installed by the parameters.
using ModuleTimeoutLookup = std::function<std::optional<qint32>(quint32 moduleId)>;
void SetModuleTimeoutLookup(ModuleTimeoutLookup lookup);
bool ModuleTimeoutLookupInstalled();

// Judges the status of a write reply and tells the user (the parameter
// editor's CheckWriteReply), installed by the parameters.
using WriteReplyChecker =
    std::function<void(quint8 status, bool &ok, bool showSaved, quint16 &errorCode, bool checkBlocks)>;
void SetWriteReplyChecker(WriteReplyChecker checker);
bool WriteReplyCheckerInstalled();
void CheckWriteReplyOfLink(quint8 status, bool &ok, bool showSaved, quint16 &errorCode, bool checkBlocks);

// The core's delays count on the link's DelayTimer and end on its
// ConnectEvent[0] (core/waits.h); installed with the link's view.
void InstallLinkDelayClock();

// Result when no matching reply arrived.
constexpr quint8 NoReply = 255;

// Sends Data[1..Length] (class, code, request data) to the station at IA
// Address (Mode 0) or along the serial-number path (Mode 1) with header
// byte Control, waits for the matching reply and evaluates its status. A
// request that needs the access code and is answered 15 ("Invalid
// password.") goes again with a new code, at most six times in all. Data is
// not changed.
quint8 SendRequest(bool evaluate, quint8 mode, quint16 address, const core::Pole2048 &data, quint16 length,
                   quint8 control);
// One attempt; needsAccessCode tells whether the request carries the code.
quint8 SendRequestOnce(bool evaluate, quint8 mode, quint16 address, core::Pole2048 &data, quint16 length,
                       quint8 control, bool &needsAccessCode);
// Builds and sends a service request with the addressing kind of the
// settings and returns at once; the caller waits for the reply itself.
void SendRequestNoWait(const core::Pole2048 &data, int length, quint16 address);
// The same with the confirmation bit set also on UDP, where requests are
// otherwise sent without it: for requests whose only answer is the link
// acknowledge.
void SendConfirmedRequestNoWait(const core::Pole2048 &data, int length, quint16 address);

// Sends Data[1..Length] to the selected station (TargetIa, or its serial
// number with serial-number addressing) and waits for the answering packet
// in the terminal window's packet ring; True with it in Packet. The
// station's refusal of the request ends the wait at once: False with the
// refusal in Packet. Packet is otherwise left as it was.
bool SendRequestAndWaitPacket(const core::Pole2048 &data, quint16 length, TBufPevix &packet);
// A station's refusal: the error reply (class 1, code 0x21) with its kind
// in the third byte.
bool IsRefusalPacket(const TBufPevix &packet);
// The frame of that request, with the confirmation bit when Confirm.
void SendFrameToSelected(const core::Pole2048 &data, quint16 length, bool confirm);

// Waits until the link is idle and connected, at most 3000 ms; a stop
// ends it at once.
void WaitLinkIdle();
// The reply time-out in ms for a request to this target.
qint32 GetReplyTimeout(quint8 mode, quint16 address);
// Waits for the reply to the pending request; True with the reply in
// ReplyBuffer. Ends early on Abort, Enter in the wait window, Stop, "Next",
// an error reply or a reconnection.
bool WaitForReply(qint32 timeoutMs, bool &abort);
// The last reply wait was ended by the user (Esc, Enter, a Stop, a skip,
// its window left), not by the station's silence: no box or log line
// blames the station for it.
bool LastWaitEndedByUser();
// The status of the reply in ReplyBuffer, its text and whether it is a
// known station error.
void EvaluateReply(bool evaluate, bool &knownError, bool &success, QString &text, quint16 &errorCode,
                   bool logIt);
// The status byte of the reply in ReplyBuffer (0 for replies without one).
quint8 ReplyStatus();
// The text of a station error code; empty for unknown codes.
void GetStationErrorText(quint8 code, QString &text);
bool IsKnownStationError(quint8 code);
// What EvaluateReply reports for a status when not evaluating: the
// station's text, "OK", or "Unknown error XX.".
QString StatusText(quint8 status);

}  // namespace qlink
