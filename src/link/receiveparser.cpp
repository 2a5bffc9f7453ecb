/*
 * Feeds queued bytes one by one through a state table that recognises acknowledgements, FT1.2
 * frames and link frames beginning 0x6D 0xAB. A link frame passes twice: raw bytes are parsed up
 * to the end of the address part and handed to the engine with the rest, then the engine's plain
 * copy comes back through the queue, is matched with the request and finished. Progress lives in
 * file-wide variables, so a frame may spread over many ParseReceiveQueue calls. That function has
 * to be called regularly, since the timeout for broken-off frames counts calls, not time.
 */
#include "link/receiveparser.h"

#include <optional>

#include "core/conversions.h"
#include "core/crcstep.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "link/linkstate.h"

namespace qlink {

quint8 RslpSessionState = 0;

// 0 is idle; 1 and 201 wait for the byte after 0x06 and 0x15; 3 to 11, 107, 108, 127 to 132 and
// 230 to 233 read a link frame; 100 passes the rest of a raw frame to the engine; 240 to 248 read
// FT1.2.
quint8 ParserState = 0;
quint8 SplitTicks = 0;
// Counted from 1: FrameBytes[1] is 0x6D, [3] the header, and FrameByteCount is the index of the
// last byte kept.
std::array<quint8, 3001> FrameBytes{};
quint16 FrameByteCount = 0;
quint16 RxCrc = 0xFFFF;
// Not the header's own bits but their translation in state 4: 0 one-byte addresses, 1 path, 2 net
// and address, 3 two-byte addresses.
quint8 RxAddrMode = 0;
bool RxGenerated = false;
quint16 RxInfoWord = 0;
quint8 RxMsgBits = 0;
// In state 100 it counts down the bytes still to go to the engine, CRC included.
quint16 RxDataLength = 0;
quint16 RxDestAddr = 0;
quint16 RxSrcAddr = 0;
TRxExtAddress RxExtAddress;
quint16 RxDataCount = 0;
// Until FinishFrame has set it, a wrong class or code is rejected without a log line.
bool ServiceMessageSeen = false;
TReceiveParserHooks ReceiveParserHooks;

namespace {

// Path bytes still expected (state 108).
int PathRemaining = 0;
// The engine's split drops when the frame in state 100 was handed to it.
quint32 EngineDropsAtHandOver = 0;
// The link frame being parsed came raw from the transport.
bool FrameIsRaw = false;
// A raw frame whose parse waits while an engine copy that came amid its
// pieces is read.
struct THeldRawFrame {
  // The initialiser in HoldRawFrame goes by this order. A variable added to the frame state has to
  // be added here, there and in ResumeRawFrame, or the raw frame goes on with the engine copy's
  // value.
  quint8 State;
  std::array<quint8, 3001> Bytes;
  quint16 ByteCount, Crc;
  quint8 AddrMode;
  bool Generated;
  quint16 InfoWord;
  quint8 MsgBits;
  quint16 DataLength, DestAddr, SrcAddr;
  TRxExtAddress ExtAddress;
  quint16 DataCount;
  int PathRemaining;
  quint32 DropsAtHandOver;
};
std::optional<THeldRawFrame> HeldRawFrame;
// FT1.2 frame: its length byte and running sum.
quint8 Ft12L = 0;
quint8 Ft12Sum = 0;

TReceiveParserHooks &H() { return ReceiveParserHooks; }

void Log(const QString &line) {
  const QString context = H().GetLogContext ? H().GetLogContext() : QString();
  if (H().WriteLog) H().WriteLog(line + context);
}

bool AutoAnswer() { return core::Settings.kAutoOdp != 0 && core::Settings.ParPrenos.TypPortu != 1; }

void SendAck(quint8 status) {
  if (H().SendFrame) H().SendFrame(QByteArray("\x06", 1) + char(status));
}

// Back to state 0 after a link frame, leaving the results alone.
void BackToIdle() {
  RxCrc = 0xFFFF;
  ParserState = 0;
  FrameByteCount = 0;
}

void HoldRawFrame() {
  HeldRawFrame =
      THeldRawFrame{ParserState, FrameBytes,   FrameByteCount, RxCrc,         RxAddrMode,
                    RxGenerated, RxInfoWord,   RxMsgBits,      RxDataLength,  RxDestAddr,
                    RxSrcAddr,   RxExtAddress, RxDataCount,    PathRemaining, EngineDropsAtHandOver};
  BackToIdle();
}

void ResumeRawFrame() {
  const THeldRawFrame &f = *HeldRawFrame;
  ParserState = f.State;
  FrameBytes = f.Bytes;
  FrameByteCount = f.ByteCount;
  RxCrc = f.Crc;
  RxAddrMode = f.AddrMode;
  RxGenerated = f.Generated;
  RxInfoWord = f.InfoWord;
  RxMsgBits = f.MsgBits;
  RxDataLength = f.DataLength;
  RxDestAddr = f.DestAddr;
  RxSrcAddr = f.SrcAddr;
  RxExtAddress = f.ExtAddress;
  RxDataCount = f.DataCount;
  PathRemaining = f.PathRemaining;
  EngineDropsAtHandOver = f.DropsAtHandOver;
  // Not stored, because only raw frames are held; the engine copy may have set it to false
  // meanwhile.
  FrameIsRaw = true;
  HeldRawFrame.reset();
}

quint8 Header() { return FrameBytes[3]; }
bool CrcPresent() { return Header() & 0x08; }

void Ft12Keep(quint8 b) {
  if (State().Ft12Frame.Length < 255) {
    State().Ft12Frame.Bytes[State().Ft12Frame.Length] = b;
    ++State().Ft12Frame.Length;
  }
}

// Sees each byte before ProcessByte does. A byte that breaks the telegram sets state 0, and
// ProcessByte then takes that same byte as a possible start of something new.
void ParseFt12Byte(quint8 b) {
  switch (ParserState) {
    case 240:
      Ft12Keep(b);
      Ft12L = b;
      ParserState = 241;
      break;
    case 241:
      Ft12Keep(b);
      ParserState = b == Ft12L ? 242 : 0;
      break;
    case 242:
      if (b == 0x68) {
        Ft12Keep(b);
        ParserState = 243;
      } else {
        ParserState = 0;
      }
      break;
    case 243:
      Ft12Keep(b);
      Ft12Sum = b;
      ParserState = 244;
      break;
    case 244:
    case 245:
      Ft12Keep(b);
      Ft12Sum = quint8(Ft12Sum + b);
      ParserState = ParserState + 1;
      break;
    case 246:
      Ft12Keep(b);
      Ft12Sum = quint8(Ft12Sum + b);
      if (State().Ft12Frame.Length >= Ft12L + 4) ParserState = 247;
      break;
    case 247:
      ParserState = b == Ft12Sum ? 248 : 0;
      break;
    case 248:
      if (b == 0x16) {
        State().Ft12Frame.Flag = 1;
        // The checksum and the end byte count in the length though they are not stored: L 8 gives
        // 14.
        State().Ft12Frame.Length = quint8(Ft12L + 6);
      }
      ParserState = 0;
      break;
    default:
      break;
  }
}

// A service reply (kind 1 in the header) must match in class and code, other kinds in class alone.
bool CheckReplyIdentification(quint8 cls, quint8 code, bool log) {
  const bool service = (Header() & 0x03) == 1;
  const bool ok =
      service ? (cls == State().RequestClass && code == State().RequestCode) : cls == State().RequestClass;
  if (!ok && log && ServiceMessageSeen) {
    QString s = QStringLiteral("Invalid identification,") + QStringLiteral("Expected:") +
                core::ByteToHex(State().RequestClass);
    if (service) s += QStringLiteral(",") + core::ByteToHex(State().RequestCode);
    s += QStringLiteral(",") + QStringLiteral("Received:") + core::ByteToHex(cls);
    if (service) s += QStringLiteral(",") + core::ByteToHex(code);
    Log(s + QStringLiteral(" "));
  }
  return ok;
}

bool CheckReplyMessageNumber(bool log) {
  if (!State().CheckMessageNumber) {
    // With the check off the received number is replaced by the expected one, so AckState[2] holds
    // the request's number afterwards.
    State().AckState[2] = State().MessageNumber;
    return true;
  }
  const bool ok = State().AckState[2] == State().MessageNumber;
  if (!ok && log) Log(QStringLiteral("Invalid mess. number"));
  return ok;
}

// Addressing 0 accepts any sender; 1 requires path addressing and a first path entry, kept by
// state 108 in AckState[4] to [6], equal to the target; other values fail.
bool CheckReplyAddressing(bool log) {
  bool ok = false;
  if (State().RequestAddressing == 0)
    ok = true;
  else if (State().RequestAddressing == 1)
    ok = State().AckState[4] == State().RequestTargetSn[0] &&
         State().AckState[5] == State().RequestTargetSn[1] &&
         State().AckState[6] == State().RequestTargetSn[2] && (Header() >> 6) == 3;
  if (!ok && log) Log(QStringLiteral("Invalid addressing"));
  return ok;
}

bool CheckAnswerFlag(bool log) {
  const bool ok = Header() & 0x20;
  if (!ok && log) Log(QStringLiteral("No answer flag"));
  return ok;
}

// The frame is complete: its last byte (when it has a CRC) is collected.
// Returns true when the loop is to end for this tick.
bool FinishFrame(quint32 ip) {
  bool end = false;
  // With this address form six address bytes follow the five of start, header and info word, so 12
  // and 13 are the first two data bytes.
  const bool service = RxAddrMode == 2 && FrameByteCount >= 13 && FrameBytes[12] == 1 && FrameBytes[13] == 12;
  if (service) {
    State().ConnectEvent[0] = 1;
    ServiceMessageSeen = true;
    if (H().ServiceMessage) H().ServiceMessage();
  } else if (CrcPresent() && RxCrc != 0) {
    // The CRC was run over its own two bytes as well, which leaves 0 for an intact frame.
    if (AutoAnswer()) SendAck(1);
    Log(QStringLiteral("Invalid CRC"));
  } else {
    const auto &m = State().ReceivedMessage;
    if (H().TerminalMessageType && H().TerminalMessageType() == 3 && m[1] == 1 && m[2] == 31 &&
        H().CopyToTerminalAscii)
      for (int i = 3; i <= RxDataCount && i <= ReplyBufferSize; ++i) H().CopyToTerminalAscii(m[size_t(i)]);
    if (m[1] == 1) {
      if (m[2] == 39) State().JournalAnswerFlag = true;
      if (m[2] == 33) State().ErrorReplyFlag = true;
      if (m[2] == 28) State().RadioSlaveAnswerFlag = true;
      if (m[2] == 38) {
        State().SpectrumAnswerFlag = true;
        auto &answers = State().SpectrumAnswers;
        // The oldest answer makes room. The copy below is cut to the buffer size because
        // RxDataCount goes on counting past what was stored.
        if (answers.size() >= MaxSpectrumAnswers) answers.removeFirst();
        answers.append(
            QByteArray(reinterpret_cast<const char *>(&m[1]), qMin<int>(RxDataCount, ReplyBufferSize)));
      }
    }
    State().MessageReceived = true;
    if (State().ConnectEvent[1] == 1 && State().ConnectEvent[2] == 13) {
      State().AliasReply =
          QByteArray(reinterpret_cast<const char *>(&m[1]), qMin<int>(RxDataCount, ReplyBufferSize));
      State().LocalReplyFlags[1] = true;
    }
    if (State().ConnectEvent[1] == 1 && State().ConnectEvent[2] == 25 && RxDataCount > 2 &&
        H().QueueIdentification)
      H().QueueIdentification(QByteArray(reinterpret_cast<const char *>(&m[1]), 15), ip);
    const quint8 cls = State().ConnectEvent[1];
    // A generated frame completes the reply only for classes 4, 5, 7 and 8; with another class it
    // is noted above and the wait goes on.
    if (!RxGenerated || cls == 4 || cls == 5 || cls == 7 || cls == 8) {
      if (State().ConnectEvent[1] == 1 && State().ConnectEvent[2] == 5 &&
          GetReplySerial() == ActiveConnectedStation().SN)
        State().LocalReplyFlags[0] = true;
      State().ReplyComplete = true;
      // Stops the loop, so bytes of the next frame stay queued and ReceivedMessage keeps this
      // reply until the next call.
      end = true;
      State().ReplyLength = RxDataCount;
    }
  }
  BackToIdle();
  return end;
}

// Data byte of a frame queued by the engine (state 9).
bool DataByte(quint8 b, quint32 ip) {
  CollectFrameByte(b);
  // CollectFrameByte gave the frame up at its limit; going on would continue a frame that is gone.
  if (ParserState == 0) return false;
  // No data: this byte is already the first of the CRC, and state 11 takes the second. Without a
  // CRC the frame was finished in ParseReceiveQueue.
  if (RxDataLength == 0) {
    ParserState = 11;
    return false;
  }
  ++RxDataCount;
  if (core::ProgramSwitches.PlneniObecPrijPovoleno && RxDataCount <= ReplyBufferSize)
    State().ReceivedMessage[RxDataCount] = b;
  if (RxDataCount == 1) State().ConnectEvent[1] = b;
  if (RxDataCount == 2) State().ConnectEvent[2] = b;
  bool end = false;
  // Class and code are known from byte 2 on, and the checks repeat for each byte after it. Logging
  // at byte 3 alone gives at most one line per frame, naming the first check that failed.
  if (RxDataCount >= 2) {
    const bool log = RxDataCount == 3;
    const bool pass = CheckReplyIdentification(State().ConnectEvent[1], State().ConnectEvent[2], log) &&
                      CheckReplyMessageNumber(log) && CheckReplyAddressing(log) && CheckAnswerFlag(log);
    if (pass) {
      State().ReplyComplete = false;
      if (State().RequestPending) {
        State().ReplyBuffer[1] = State().ConnectEvent[1];
        State().ReplyBuffer[2] = State().ConnectEvent[2];
        if (RxDataCount <= ReplyBufferSize) State().ReplyBuffer[RxDataCount] = b;
      }
      State().MatchFlags[0] = 1;
      // Ends the loop once at the match, with the rest of the reply left for the next call.
      if (RxDataCount == 2) end = true;
    }
  }
  if (RxDataCount >= RxDataLength) {
    if (CrcPresent())
      ParserState = 10;
    else
      end = FinishFrame(ip) || end;
  }
  return end;
}

// After the address part: raw frames go to the engine, queued ones on to
// their data.
void AddressDone() {
  // Both kinds go to state 9; for a raw frame ParseReceiveQueue changes it to 100 or idle before
  // the next byte is read.
  RxDataCount = 0;
  ParserState = 9;
}

// One byte through the state table. Returns true when the loop is to end.
bool ProcessByte(quint8 b, bool fromEngine, quint32 ip) {
  switch (ParserState) {
    case 0:
      if (b == 0x06)
        ParserState = 1;
      else if (b == 0x15)
        ParserState = 201;
      else if (b == 0x68) {
        State().Ft12Frame.Bytes[0] = 0x68;
        State().Ft12Frame.Length = 1;
        ParserState = 240;
      } else if (b == 0x6D) {
        // Needed even in state 0: after giving up a frame, CollectFrameByte still steps the CRC
        // once, and a new one must start from 0xFFFF.
        BackToIdle();
        FrameIsRaw = !fromEngine;
        CollectFrameByte(b);
        ParserState = 3;
      } else if (b == 0xE5) {
        State().Ft12Frame.Bytes[0] = 0xE5;
        State().Ft12Frame.Length = 1;
        State().Ft12Frame.Flag = 1;
      }
      return false;
    case 1:
      if (b == 0) {
        State().AckState[0] = 1;
        if (H().PlaySoundAck) H().PlaySoundAck();
        // For these two requests the acknowledgement is the whole reply, so it ends the wait.
        if (State().RequestClass == 1 && (State().RequestCode == 9 || State().RequestCode == 11)) {
          State().ReplyComplete = true;
          State().MatchFlags[0] = 1;
          // Back to idle like any acknowledgement: waiting on in this state
          // took the first byte of the next frame as a status.
          BackToIdle();
          return true;
        }
      }
      BackToIdle();
      return false;
    case 201:
      if (b == 0) State().AckState[1] = 1;
      BackToIdle();
      return false;
    case 3:
      if (b == 0xAB) {
        CollectFrameByte(b);
        if (ParserState != 0) ParserState = 4;
      } else {
        BackToIdle();
      }
      return false;
    case 4: {
      CollectFrameByte(b);
      State().MatchFlags[1] = b;
      RxGenerated = (b & 0x03) == 2;
      static constexpr quint8 modes[4] = {0, 2, 3, 1};
      RxAddrMode = modes[b >> 6];
      ParserState = 5;
      return false;
    }
    case 5:
      CollectFrameByte(b);
      RxInfoWord = b;
      // The top three bits of the info word are the message number. Bytes 0xB0 0x0A give number 5,
      // then RxInfoWord 0x100A and a length of 10.
      State().AckState[2] = b >> 5;
      RxMsgBits = b & 0xE0;
      ParserState = 6;
      return false;
    case 6: {
      CollectFrameByte(b);
      RxInfoWord = quint16(((RxInfoWord & 0x1F) << 8) + b);
      RxDataLength = RxInfoWord & 0x7FF;
      static constexpr quint8 next[4] = {7, 107, 127, 230};
      ParserState = next[RxAddrMode];
      return false;
    }
    case 7:
      CollectFrameByte(b);
      RxDestAddr = b;
      ParserState = 8;
      return false;
    case 8:
      CollectFrameByte(b);
      RxSrcAddr = b;
      AddressDone();
      return false;
    case 107: {
      CollectFrameByte(b);
      const int n = (b >> 4) == 0 ? 16 : (b >> 4);
      PathRemaining = 3 * n;
      State().AckState[3] = 0;
      ParserState = 108;
      return false;
    }
    case 108:
      CollectFrameByte(b);
      // AckState[3] counts path bytes; the first three, entry 1, land in [4] to [6] for
      // CheckReplyAddressing.
      State().AckState[3] = quint8(State().AckState[3] + 1);
      if (State().AckState[3] <= 3) State().AckState[3 + State().AckState[3]] = b;
      if (--PathRemaining <= 0) AddressDone();
      return false;
    case 127:
    case 128:
    case 129:
    case 130:
    case 131:
    case 132: {
      CollectFrameByte(b);
      auto &e = RxExtAddress;
      switch (ParserState) {
        case 127:
          e.DestNet = quint16(b << 8);
          break;
        case 128:
          e.DestNet = quint16(e.DestNet | b);
          break;
        case 129:
          e.DestLog = b;
          break;
        case 130:
          e.SrcNet = quint16(b << 8);
          break;
        case 131:
          e.SrcNet = quint16(e.SrcNet | b);
          break;
        default:
          e.SrcLog = b;
          break;
      }
      if (ParserState == 132)
        AddressDone();
      else
        ++ParserState;
      return false;
    }
    case 230:
      CollectFrameByte(b);
      RxDestAddr = quint16(b << 8);
      ParserState = 231;
      return false;
    case 231:
      CollectFrameByte(b);
      RxDestAddr = quint16(RxDestAddr | b);
      ParserState = 232;
      return false;
    case 232:
      CollectFrameByte(b);
      RxSrcAddr = quint16(b << 8);
      ParserState = 233;
      return false;
    case 233:
      CollectFrameByte(b);
      RxSrcAddr = quint16(RxSrcAddr | b);
      AddressDone();
      return false;
    case 9:
      return DataByte(b, ip);
    case 10:
      CollectFrameByte(b);
      if (ParserState != 0) ParserState = 11;
      return false;
    case 11:
      CollectFrameByte(b);
      if (ParserState == 0) return false;  // abandoned at the byte cap
      return FinishFrame(ip);
    case 100:
      if (H().EngineReceiveData) H().EngineReceiveData(&b, 1);
      if (RxDataLength > 0) --RxDataLength;
      if (RxDataLength == 0) BackToIdle();
      return false;
    default:
      return false;  // 240..248: FT1.2, handled before
  }
}

}  // namespace

// Unlike BackToIdle this also withdraws ReplyComplete and discards a held raw frame.
void ResetReceiveState() {
  RxCrc = 0xFFFF;
  ParserState = 0;
  State().ReplyComplete = false;
  FrameByteCount = 0;
  HeldRawFrame.reset();
}

// In calls of ParseReceiveQueue. With 5, the sixth call without a byte raises the timeout flag and
// the seventh drops the frame.
int GetSplitLimit() { return core::Settings.ParPrenos.TypPortu == 2 ? 180 : 5; }

void CollectFrameByte(quint8 b) {
  ++FrameByteCount;
  if (FrameByteCount > MaxKeptFrameBytes)
    BackToIdle();  // abandoned
  else
    FrameBytes[FrameByteCount] = b;
  core::CrcStep16(b, RxCrc);
}

qint32 GetReplySerial() {
  return qint32((quint32(State().ReceivedMessage[15]) << 16) | (quint32(State().ReceivedMessage[16]) << 8) |
                State().ReceivedMessage[17]);
}

void ParseReceiveQueue(TReceiveSource &queue) {
  auto &h = ReceiveParserHooks;
  // Bytes stay in the queue and the split count stands still while either of these is set.
  if (RslpSessionState != 0 || State().LoaderOwnsPort) return;
  if (State().TestModeLink) {
    if (h.HandleCalibrationSamples) h.HandleCalibrationSamples();
    return;
  }
  if (h.StepRfCalibration) h.StepRfCalibration();
  if (h.RunConnectionStateMachine) h.RunConnectionStateMachine();

  // Over TCP the engine gives a stalled frame up long before we do; fed on,
  // it would take the next frame for the rest of that one.
  if (ParserState == 100 && h.EngineSplitDrops && h.EngineSplitDrops() != EngineDropsAtHandOver) BackToIdle();

  if (ParserState != 0) {
    if (State().SplitTimeoutFlag) {
      State().SplitTimeoutFlag = false;
      const quint8 s = ParserState;
      // The engine waits far longer for the rest: left to it, it would take
      // the next frame for that rest and lose both.
      if (s == 100 && h.EngineDropFrame) h.EngineDropFrame();
      // With a single start byte seen (1, 3, 201) or the rest in the engine's hands (100) the
      // frame is dropped without refusal or log line.
      if (s != 1 && s != 3 && s != 100 && s != 201) {
        if (AutoAnswer()) SendAck(2);
        Log(QStringLiteral("Split message"));
      }
      ResetReceiveState();
    } else {
      if (SplitTicks < 255) ++SplitTicks;
      if (SplitTicks > GetSplitLimit()) State().SplitTimeoutFlag = true;
    }
  }

  if (State().MonitoringActive) {
    if (h.ObsluhaMonitoring) h.ObsluhaMonitoring();
    if (h.MonitoringOverLink && h.MonitoringOverLink()) return;
  }

  // At most 1000 bytes per call, so a steady stream cannot hold the caller here.
  int taken = 0;
  bool end = false;
  while (!end && taken < 1000 && queue.NrChar() > 0) {
    const quint8 b = queue.GetChar();
    const bool fromEngine = queue.GetRdBlockFromEngine();
    const quint32 ip = queue.GetRdBlockIp();
    ++taken;
    SplitTicks = 0;
    if (h.RunConnectionStateMachine) h.RunConnectionStateMachine();
    if (fromEngine && FrameIsRaw && ParserState >= 3 && ParserState < 240) {
      // On a slow link the next raw frame comes in pieces, and the engine's
      // copy of the frame before it lands between them: the copy is read on
      // its own and the raw frame goes on after it (a cut one is left to the
      // split watchdog). Fed on, it would swallow the copy as its rest.
      HoldRawFrame();
    } else if (!fromEngine && HeldRawFrame) {
      ResumeRawFrame();  // the engine queues whole frames: a copy left open was bad
    }
    ParseFt12Byte(b);
    end = ProcessByte(b, fromEngine, ip);
    if (HeldRawFrame && ParserState == 0) ResumeRawFrame();
    if (ParserState == 9 && !fromEngine) {
      // A raw frame: the engine checks it and queues the plain copy again.
      if (h.SetSrcDstSockets) h.SetSrcDstSockets(ip);
      // Taken before the bytes go in, so a drop during the hand-over shows as a change at the next
      // call.
      if (h.EngineSplitDrops) EngineDropsAtHandOver = h.EngineSplitDrops();
      if (h.EngineReceiveData) h.EngineReceiveData(&FrameBytes[1], FrameByteCount);
      // The two CRC bytes go to the engine as well: 10 data bytes leave 12 to pass on.
      if (CrcPresent()) RxDataLength = quint16(RxDataLength + 2);
      // A frame without data and CRC ends with its address part.
      if (RxDataLength == 0)
        BackToIdle();
      else
        ParserState = 100;
    } else if (ParserState == 9 && RxDataLength == 0 && !CrcPresent()) {
      // An engine copy with neither data nor CRC gets no further byte to finish it.
      end = FinishFrame(ip) || end;
    }
  }
}

}  // namespace qlink
