/*
 * Reads extended configurations from a station and writes them to it, one request at a time. Each
 * transfer is a small state machine driven by its own 100 ms timer: state 1 sends, state 2 waits
 * for the answer in the shared LastQel98Packet or for the timeout. ReadAllExtConfigs and
 * SendExtConfig set up a TExtConfTransfer, start one timer and block in WaitDone until ConfigDone
 * is set; ConfigRes then tells success. Blocks of protocol 68 travel in parts: a write is cut into
 * messages beforehand, while a read asks for the next part after each answer.
 */
#include "extconf/extconftransfer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/translate.h"
#include "core/waits.h"
#include "extconf/extconfig.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "link/unipath.h"
#include "network/tdbxml.h"
#include "params/moduletable.h"

namespace extconf {

namespace {
using core::Tr;

void putWord(QByteArray &b, quint16 v) { b.append(char(v >> 8)).append(char(v)); }
// Gives 0 when either byte lies beyond the end, so callers check lengths first where 0 would
// mislead.
quint16 wordAt(const QByteArray &b, qsizetype i) {
  return i + 1 < b.size() ? quint16(quint8(b[i]) << 8 | quint8(b[i + 1])) : 0;
}

// Hex characters From..From+3 (from 1) of a stored IEC text as a number.
bool hexField(const QString &text, int from, quint16 &value) {
  bool ok = false;
  value = quint16(text.mid(from - 1, 4).toUInt(&ok, 16));
  // The length test is needed because mid() near the end returns fewer characters, which would
  // still convert.
  return ok && text.size() >= from + 3;
}

qint64 replyTimeoutMs() { return core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str()); }

// Continuation requests of one read-out; a station that never completes
// its IEC blocks does not keep the read going for ever.
constexpr int MaxContinuations = 64;
}  // namespace

// After 01 31 and two bytes not used here comes the entry count, then for each entry the port, a
// protocol word, a length word and the data. On False the entries read so far stay in the list,
// which RdTimerTimer relies on.
bool ParseExtConfAnswer(const QByteArray &data, QList<TExtConfEntry> &entries) {
  entries.clear();
  if (data.size() < 5 || quint8(data[0]) != 0x01 || quint8(data[1]) != 0x31) return false;
  const int count = quint8(data[4]);
  qsizetype p = 5;
  for (int i = 0; i < count; ++i) {
    if (p + 5 > data.size()) return false;
    TExtConfEntry e;
    // The station counts ports from 0, this program from 1.
    e.Port = quint8(quint8(data[p]) + 1);
    e.ProtId = wordAt(data, p + 1);
    const quint16 len = wordAt(data, p + 3);
    p += 5;
    if (p + len > data.size()) return false;
    e.Data = data.mid(p, len);
    p += len;
    entries << e;
  }
  return true;
}

// Each message starts with 01 32; what follows depends on the protocol. The offsets in
// WriteEchoBytes match these layouts, so a change here must be made there too.
bool BuildExtConfWriteMessages(quint16 protId, const QByteArray &block, QList<QByteArray> &messages,
                               QString *error) {
  messages.clear();
  const auto refuse = [error](const QString &why) {
    if (error) *error = why;
    return false;
  };
  const QByteArray head("\x01\x32", 2);
  switch (protId) {
    case 61:
      if (block.size() < 3) return refuse(Tr("Extended configuration is too short."));
      // The block's first byte is dropped and the rest starts at byte 19 of the message. The
      // minimum of 3 bytes above guarantees the two bytes WriteEchoBytes takes from there.
      messages << head + QByteArray(17, '\0') + block.mid(1);
      break;
    case 68: {
      if (block.size() < 7) return refuse(Tr("Extended configuration is too short."));
      const quint16 total = wordAt(block, 1);
      // The total counts the bytes after the 7-byte header. Zero would give no message at all, and
      // a shorter block would give parts with less data than they announce.
      if (total == 0 || block.size() < 7 + total) return refuse(Tr("Extended configuration is damaged."));
      // Each part repeats the block's first three bytes, then gives its own offset and length. If
      // MaxIecPartLength were 400, a total of 1000 would give offsets 0, 400 and 800 with lengths
      // 400, 400 and 200.
      for (int offset = 0; offset < total;) {
        const int part = qMin(total - offset, MaxIecPartLength);
        QByteArray m = head + block.left(3);
        putWord(m, quint16(offset));
        putWord(m, quint16(part));
        m += block.mid(7 + offset, part);
        messages << m;
        offset += part;
      }
      break;
    }
    case 69:
    case 2915: {
      QByteArray m = head;
      putWord(m, quint16(block.size()));
      messages << m + block;
      break;
    }
    default:
      return refuse(Tr("Protocol has no extended configuration."));
  }
  if (messages.size() > MaxTxQueue) {
    messages.clear();
    return refuse(Tr("Extended configuration is too long to be sent."));
  }
  for (const QByteArray &m : messages)
    if (m.size() > MaxWriteMessageLength) {
      messages.clear();
      return refuse(Tr("Extended configuration is too long to be sent."));
    }
  return true;
}

// The two message bytes the station must repeat in its acknowledgement: the first data bytes for
// 61, the part's length for 68, the block's size for 69 and 2915. Empty for another protocol or a
// message too short.
QByteArray WriteEchoBytes(quint16 protId, const QByteArray &message) {
  int at = -1;
  if (protId == 61)
    at = 19;
  else if (protId == 68)
    at = 7;
  else if (protId == 69 || protId == 2915)
    at = 2;
  if (at < 0 || message.size() < at + 2) return {};
  return message.mid(at, 2);
}

// Asks for everything still missing: port 2 with 300 of 1000 bytes received gives 01 31 01 02 01
// 2C 02 BC.
QByteArray ContinuationRequest(int port, quint16 received, quint16 total) {
  QByteArray m("\x01\x31", 2);
  m.append(char(port - 1)).append('\x02');
  putWord(m, received);
  putWord(m, quint16(total - received));
  return m;
}

// Replaces each port's stored text by the answer's, except that a 68 part is joined to the one
// already stored. A port whose protocol has no extended configuration, or whose data is empty,
// gets an empty field.
void StoreAnswerToDbxml(network::TDBXML &db, const QList<TExtConfEntry> &entries) {
  for (const TExtConfEntry &e : entries) {
    const QByteArray section = "P" + QByteArray::number(e.Port);
    QString text = HasExtConfig(e.ProtId) ? ConfigBytesToHex(e.Data) : QString();
    if (text.isEmpty()) {
      db.SetPol(section, "EXTCONF", QString());
      continue;
    }
    QString stored;
    if (e.ProtId == 68 && db.GetExtConf(e.Port, true, false, stored)) {
      quint16 a = 0, b = 0, c = 0;
      // Characters 11-14 hold the length and 7-10 the offset, so the new part must start exactly
      // where the stored data ends. A repeated or skipped part leaves the stored text unchanged.
      if (!hexField(stored, 11, a) || !hexField(text, 7, b) || !hexField(text, 11, c) || a != b)
        continue;  // not the part that follows what is stored
      // The new part's 7-byte header (14 characters) is left out and the stored length grows: 0190
      // and a part of 0064 make 01F4. RequestNextIecPart compares this length with the total.
      QString joined = stored + text.mid(14);
      joined.replace(10, 4, QStringLiteral("%1").arg(quint16(a + c), 4, 16, QLatin1Char('0')).toUpper());
      text = joined;
    }
    db.SetPol(section, "EXTCONF", text);
    db.AddPolHexSum(section, "EXTCONF");
  }
}

TExtConfTransfer::TExtConfTransfer() {
  RdTimer.setInterval(100);
  TdTimer.setInterval(100);
  connect(&RdTimer, &QTimer::timeout, this, &TExtConfTransfer::RdTimerTimer);
  connect(&TdTimer, &QTimer::timeout, this, &TExtConfTransfer::TdTimerTimer);
  clock_.start();
}

// Takes the port and address counts from the module table. The database is kept by pointer and
// must outlive the transfer.
bool TExtConfTransfer::InitFromDbxml(network::TDBXML &db) {
  if (!db.GetModuleId(ModuleId)) return false;
  const int idx = params::FindModuleEntry(quint32(ModuleId));
  if (idx < 1 || idx > params::ModuleCount) return false;
  const params::TModuleEntry &m = params::ModuleTable[size_t(idx - 1)];
  NrSevatAddr = m.numaddr;
  NrCom = m.com;
  NrEvp = m.eth;
  NrPort = NrCom + NrEvp;
  Dbf = &db;
  return true;
}

// Finds the first address entry whose route leads to the port. The masked route counts ports from
// 0: with mask 0x07, route 0x0A gives 2, so port 3. On False the out values are not to be used.
bool TExtConfTransfer::FindPortAddress(int port, quint16 &na, quint16 &ia, quint8 &route) {
  params::TAddrFormat f;
  if (!Dbf || !params::GetAddrFormat(quint32(ModuleId), f)) return false;
  for (int i = 1; i <= NrSevatAddr; ++i) {
    if (!Dbf->GetSevatAddr(i, na, ia, route)) continue;  // an unused entry: the next ones still count
    const bool naOk = (na >= 0x0001 && na <= 0x3FFF) || (na >= 0x6000 && na <= 0x7FFE) ||
                      (na >= 0x8001 && na <= 0x81FF) || (na >= 0x8201 && na <= 0xFFFE);
    if ((route & f.RouteMask) + 1 == port && naOk) return true;
  }
  return false;
}

void TExtConfTransfer::sendTo(const QByteArray &message, quint16 ia) {
  core::Pole2048 data{};
  // Data goes in from index 1, so one byte less than the array fits; a longer message is cut.
  const int n = int(qMin<qsizetype>(message.size(), qsizetype(data.size() - 1)));
  std::copy_n(message.constData(), n, data.begin() + 1);
  qlink::SendRequestNoWait(data, n, ia);
}

void TExtConfTransfer::RequestExtConfig() { sendTo(QByteArray("\x01\x31", 2), qlink::State().TargetIa); }

// Sends a request for the rest of an unfinished 68 block. More tells whether one was sent; False
// means that it could not be worked out or addressed, and the caller ends the read as failed.
bool TExtConfTransfer::RequestNextIecPart(bool &more) {
  more = false;
  quint16 na = 0, ia = 0, total = 0, received = 0;
  quint8 route = 0;
  if (!ReadOutMode) {
    const QByteArray block = OnIecBlockData ? OnIecBlockData() : QByteArray();
    // Without a whole 7-byte header there is no total to compare, so the block counts as finished.
    if (block.size() < 7) return true;
    total = wordAt(block, 1);
    received = wordAt(block, 5);
    if (total <= received) return true;
    if (!FindPortAddress(PortNr, na, ia, route)) return false;
    more = true;
    sendTo(ContinuationRequest(PortNr, received, total), ia);
    return true;
  }
  if (!Dbf) return true;
  // Stops at the first incomplete port. Once its answer is stored, the next call scans from port 1
  // again and passes over the ports that are complete by then.
  for (int port = 1; port <= NrPort; ++port) {
    quint16 id = 0;
    if (!Dbf->GetProtoId(port, NrCom, NrEvp, id)) return false;
    if (id != 68) continue;
    if (!FindPortAddress(port, na, ia, route)) return false;
    QString stored;
    // A port the station sent no block for has nothing to continue.
    if (!Dbf->GetExtConf(port, true, false, stored) || !hexField(stored, 3, total) ||
        !hexField(stored, 11, received))
      continue;
    if (total != received) {
      PortNr = quint8(port);
      more = true;
      break;
    }
  }
  // The request goes to the address found for this port, not to TargetIa as the first one does.
  if (more) sendTo(ContinuationRequest(PortNr, received, total), ia);
  return true;
}

bool TExtConfTransfer::currentStationSent() const {
  const std::optional<qint32> n = core::CurrentNetworkView().ModifikovanyObjekt();
  return n && qlink::TUniPath::SameSerial(qlink::State().LastQel98Packet.SrcUni,
                                          quint32(core::CurrentNetworkView().StationSerial(*n)));
}

// Without a target every sender is accepted. In Uni addressing the serial number decides,
// otherwise either of the packet's two source addresses may match.
bool TExtConfTransfer::packetFromTarget() const {
  const qlink::TLinkState &st = qlink::State();
  const qlink::TLastQel98Packet &p = st.LastQel98Packet;
  if (st.TargetIa == 0) return true;
  if (core::Settings.DruhAdresovani == core::Uni) return currentStationSent();
  return p.SrcLargeLog == st.TargetIa || p.SrcLog == st.TargetIa;
}

// One tick of the read: state 1 sends the first request, state 2 handles stop, timeout and answer
// in that order. A continuation stays in state 2.
void TExtConfTransfer::RdTimerTimer() {
  qlink::TLastQel98Packet &packet = qlink::State().LastQel98Packet;
  // The user's stop ends the read as every wait of a function, also before
  // it is sent; so does a way out taken before the first tick.
  if (Stav == 1 && (core::StopRequest || core::WaitAborted)) {
    Stav = 0;
    ConfigDone = true;
    RdTimer.stop();
    return;
  }
  if (Stav == 1) {
    RequestExtConfig();
    Stav = 2;
    clock_.restart();
    // Drops a packet that came earlier, so it cannot pass for the answer to this request.
    packet.NewPacket = 0;
    core::WaitEndedByUser = false;
    core::ShowWait(Tr("Waiting for protocol external configuration.."));
    return;
  }
  // Some ends below leave the timer running until WaitDone stops it; ConfigDone keeps a late tick
  // from doing the work again.
  if (Stav != 2 || ConfigDone) return;
  // Esc aborts the read; Enter ends its wait as every reply wait's: the
  // read ends without data and the station is not blamed for it.
  if (core::WaitAborted || core::WaitEndedByUser || core::StopRequest) {
    core::HideWait();
    ConfigDone = true;
    return;
  }
  if (replyTimeoutMs() <= elapsedMs()) {
    Stav = 0;
    core::HideWait();
    if (core::ProgramSwitches.PovolitHlaseni) core::ShowError(Tr("Comm. error."));
    ConfigDone = true;
    return;
  }
  ShowTimeoutProgress();
  if (!packet.NewPacket || !packetFromTarget()) return;
  const QByteArray data(reinterpret_cast<const char *>(packet.Data.data()),
                        qMin<int>(packet.Delka, int(packet.Data.size())));
  // Other packets are passed over and the wait goes on; only 01 21 (function not supported) and 01
  // 31 (the data) end it.
  if (data.size() <= 2 || quint8(data[0]) != 0x01 || (quint8(data[1]) != 0x21 && quint8(data[1]) != 0x31))
    return;
  packet.NewPacket = 0;  // taken once, also while a message of its handling is open
  core::HideWait();
  if (quint8(data[1]) == 0x21) {
    ConfigDone = true;
    core::ShowError(Tr("Unsupported function"));
    return;
  }
  QList<TExtConfEntry> entries;
  ParseExtConfAnswer(data, entries);  // a cut answer keeps its whole entries
  if (ReadOutMode && Dbf)
    StoreAnswerToDbxml(*Dbf, entries);
  else if (!ReadOutMode && OnAnswer)
    OnAnswer(entries);
  bool more = false;
  // Only requests really sent are counted. The 65th ends the read without setting ConfigRes, so it
  // counts as failed.
  if (!RequestNextIecPart(more) || (more && ++continuations_ > MaxContinuations)) {
    ConfigDone = true;
    return;
  }
  if (more) {
    // The timeout starts anew for each part, so a long block may take longer than one timeout in
    // total.
    clock_.restart();
    packet.NewPacket = 0;
    core::WaitEndedByUser = false;
    core::ShowWait(Tr("Waiting for protocol external configuration.."));
    return;
  }
  ConfigRes = true;
  ConfigDone = true;
  RdTimer.stop();
}

// Common end of a write that was stopped or not acknowledged. ConfigDone releases WaitDone, and
// the emptied queue leaves nothing to send.
void TExtConfTransfer::endWriteFailed() {
  core::HideWait();
  StavVysilani = 0;
  NrMesInTxQueue = 0;
  ConfigRes = false;
  ConfigDone = true;
  TdTimer.stop();
}

// One tick of the write: state 1 sends the message at IdxVyslZpravy, state 2 waits for its
// acknowledgement. The next message goes out only after the current one is acknowledged, so the
// station gets the parts in order.
void TExtConfTransfer::TdTimerTimer() {
  qlink::TLastQel98Packet &packet = qlink::State().LastQel98Packet;
  // The user's stop ends the write, in a message's wait or before the next
  // one is sent; Esc in its wait window alone does not.
  if ((StavVysilani == 1 || StavVysilani == 2) && core::StopRequest) {
    endWriteFailed();
    return;
  }
  if (StavVysilani == 1) {
    if (NrMesInTxQueue == 0) return;
    const TExtConfTxItem &item = FrontaVyslZprav[IdxVyslZpravy];
    sendTo(item.Obsah, item.AdrKam);
    const QByteArray echo = WriteEchoBytes(item.IdPort, item.Obsah);
    // Kept for the check in state 2: the acknowledgement must carry these two bytes.
    if (echo.size() == 2) {
      WordCountH = quint8(echo[0]);
      WordCountL = quint8(echo[1]);
    }
    StavVysilani = 2;
    packet.NewPacket = 0;
    clock_.restart();
    // Shown for the first try only; on a repeat the window is still open, as only an
    // acknowledgement or the end of the write hides it.
    if (TryNr == 1) core::ShowWait(Tr("Transfer to station") + QStringLiteral(".."));
    return;
  }
  if (StavVysilani != 2) return;
  ShowTimeoutProgress();
  if (replyTimeoutMs() < elapsedMs()) {
    // The same message is sent up to three times; a third timeout gives up the whole write,
    // including the messages still queued.
    if (TryNr < 3) {
      ++TryNr;
      StavVysilani = 1;
      return;
    }
    endWriteFailed();
    return;
  }
  if (!packet.NewPacket) return;
  // Only the station written to acknowledges (by the IA written to, or the
  // station's own target IA); no target set widens that to no other station.
  const quint16 to = FrontaVyslZprav[IdxVyslZpravy].AdrKam;
  const bool fromStation =
      (qlink::State().TargetIa != 0 && packetFromTarget()) ||
      (core::Settings.DruhAdresovani == core::Uni ? currentStationSent()
                                                  : packet.SrcLargeLog == to || packet.SrcLog == to);
  // A packet that does not match is ignored and the timeout keeps running. The bytes compared are
  // those WriteEchoBytes took from the message sent.
  const bool ack = fromStation && packet.Delka >= 4 && packet.Data[0] == 0x01 && packet.Data[1] == 0x32 &&
                   packet.Data[2] == WordCountH && packet.Data[3] == WordCountL;
  if (!ack) return;
  packet.NewPacket = 0;
  core::HideWait();
  if (--NrMesInTxQueue == 0) {
    StavVysilani = 0;
    ConfigRes = true;
    ConfigDone = true;
    TdTimer.stop();
    return;
  }
  // The next message leaves on the following tick with a fresh count of tries.
  ++IdxVyslZpravy;
  TryNr = 1;
  StavVysilani = 1;
}

// Shows the share of the timeout still left: 750 of 3000 ms gone gives 75. A timeout of 0 is
// skipped, as it would divide by zero.
void TExtConfTransfer::ShowTimeoutProgress() const {
  const qint64 t = replyTimeoutMs();
  if (t != 0)
    qlink::ShowGaugeProgress(int(qMax<qint64>(0, qRound64(double(t - elapsedMs()) * 100.0 / double(t)))));
}

// Blocks the caller while the timer slots run inside the nested loop, so every way a transfer ends
// has to set ConfigDone. Other events are handled meanwhile too.
void TExtConfTransfer::WaitDone() {
  // Waits for events in slices instead of spinning; the timers run meanwhile.
  while (!ConfigDone) {
    QEventLoop slice;
    QTimer::singleShot(20, &slice, &QEventLoop::quit);
    slice.exec();
  }
  RdTimer.stop();
  TdTimer.stop();
}

// Reads all ports of the station into the prepared record. True needs a finished read and, for a
// 68 port, a stored block whose CRC is right; the first port that fails ends the check.
bool ReadAllExtConfigs(network::TDBXML &db) {
  core::WaitAborted = false;
  TExtConfTransfer w;
  if (!w.InitFromDbxml(db)) return false;  // the database was not prepared for this station
  w.ReadOutMode = true;
  w.RdTimer.start();
  w.WaitDone();
  if (!w.ConfigRes) return false;
  bool result = false;
  for (int port = 1; port <= w.NrPort; ++port) {
    quint16 id = 0;
    if (db.GetProtoId(port, w.NrCom, w.NrEvp, id)) {
      if (id == 68) {
        // The CRC covers only what follows the 7-byte header, and the payload ends with its own
        // CRC, hence mode 1 and the comparison with 0.
        QString stored;
        result =
            db.GetExtConf(port, true, false, stored) && IecCrc32(HexToConfigBytes(stored).mid(7), 1) == 0;
      } else {
        result = true;
      }
    }
    if (!result) break;
  }
  return result;
}

bool SendExtConfig(int port, quint16 ia, quint16 protId, const QString &text) {
  core::WaitAborted = false;
  bool hexOk = true;
  const QByteArray bytes = HexToConfigBytes(text, &hexOk);
  QList<QByteArray> messages;
  QString why;
  // Text that is not hex, empty or of odd length fails without a message; only a refusal by
  // BuildExtConfWriteMessages is shown to the user.
  if (!hexOk || bytes.isEmpty() || !BuildExtConfWriteMessages(protId, bytes, messages, &why)) {
    if (!why.isEmpty()) core::ShowError(why);
    return false;
  }
  TExtConfTransfer w;
  w.PortNr = quint8(port);
  w.ProtID = protId;
  // The queue is filled from index 1, and state, index and try count are set before the timer
  // starts, as the first tick already sends.
  w.NrMesInTxQueue = quint8(messages.size());
  for (int i = 0; i < messages.size(); ++i)
    w.FrontaVyslZprav[size_t(i + 1)] = {ia, messages[i], protId, quint8(port)};
  w.IdxVyslZpravy = 1;
  w.StavVysilani = 1;
  w.TryNr = 1;
  w.TdTimer.start();
  w.WaitDone();
  return w.ConfigRes;
}

}  // namespace extconf
