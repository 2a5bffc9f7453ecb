/*
 * Decodes link traffic for the terminal display, feeds received packets to the packet ring and
 * writes terminal exports to disk. Sent bytes go through Qel98Send, received bytes through
 * Qel98Rec and Qel981. The first two turn finished packets into coloured text lines, and received
 * ones must also pass AcceptLinkFrame before they are stored in LastQel98Packet and the ring.
 * While the firmware upload owns the port, packets are handled under LoaderLock() and Qel98Rec's
 * acknowledgements go out on the link. The constructor registers the object as the terminal view
 * and the destructor takes it back.
 */
#include "link/moncom.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "core/translate.h"
#include "link/linkcrypt.h"
#include "link/linkframe.h"
#include "link/linkstate.h"
#include "link/packetring.h"
#include "link/programlog.h"
#include "link/sendframe.h"

namespace qlink {

TTerminalHooks TerminalHooks;
TMonCom *MonCom = nullptr;

namespace {

constexpr int PieceLength = 201;
constexpr int HexBytesPerLine = 27;

// Shifts the bytes into a 1-based frame buffer, cutting them at MaxFrameLength before the length
// is narrowed to 16 bits.
void sendRawFrame(const QByteArray &bytes, bool useConfiguredFormat, quint32 targetIp) {
  core::Pole2048 frame{};
  const int n = qMin<int>(int(bytes.size()), MaxFrameLength);
  for (int i = 0; i < n; ++i) frame[size_t(i + 1)] = quint8(bytes[i]);
  quint16 length = quint16(n);
  SendFrame(frame, length, useConfiguredFormat, targetIp);
}

// Header length of a link frame by its addressing bits (byte 2).
int headerLength(const QByteArray &f) {
  switch (quint8(f[2]) >> 6) {
    case 0:
      return 7;
    case 1:
      return 11;
    case 2:
      return 9;
    default: {
      // The high nibble counts 3-byte path entries, with 0 standing for 16: 2 entries give 12
      // bytes, 0 gives 54. Byte 5 is read here, so the frame needs more than 5 bytes.
      const int n = quint8(f[5]) >> 4;
      return 6 + 3 * (n == 0 ? 16 : n);
    }
  }
}

}  // namespace

QStringList PacketListLines(const QString &text) {
  const qsizetype at = text.indexOf(QStringLiteral("DataLen"));
  if (at < 0) return {text};
  QStringList lines;
  // The two characters before DataLen are dropped, and the rest is cut into pieces of 201: 450
  // characters give 201, 201 and 48, each with a space put in front.
  lines << text.left(qMax<qsizetype>(0, at - 2));
  const QString rest = u' ' + text.mid(at);
  for (qsizetype i = 0; i < rest.size(); i += PieceLength) lines << u' ' + rest.mid(i, PieceLength);
  return lines;
}

QStringList PevixExportLines(const QList<TPevixLine> &lines) {
  QStringList out;
  for (const TPevixLine &l : lines) {
    const QString t = l.text.trimmed();
    out << (l.color != PevixSentColor ? QStringLiteral("  ") + t : t);
  }
  return out;
}

QStringList TrafficHexLines(const QByteArray &chars, const QByteArray &attrs, int from, int to) {
  QStringList out;
  // Both ends are clamped to the data, so an empty array makes to -1 and yields no lines.
  to = qMin<int>(to, int(chars.size()) - 1);
  if (from < 0) from = 0;
  QStringList group;
  bool groupSent = false;
  auto writeHexGroup = [&] {
    // A group of 60 bytes gives lines of 27, 27 and 6; received lines are indented by two spaces.
    for (qsizetype i = 0; i < group.size(); i += HexBytesPerLine) {
      const QString line = group.mid(i, HexBytesPerLine).join(u' ');
      out << (groupSent ? line : QStringLiteral("  ") + line);
    }
    group.clear();
  };
  for (int i = from; i <= to; ++i) {
    // A byte without an attribute counts as received. A change of direction ends the group, even
    // mid-line, before groupSent is updated, because the indent is taken from it.
    const bool sent = i < attrs.size() && (quint8(attrs[i]) & 0x80);
    if (!group.isEmpty() && sent != groupSent) writeHexGroup();
    groupSent = sent;
    group << QStringLiteral("%1").arg(quint8(chars[i]), 2, 16, QLatin1Char('0')).toUpper();
  }
  if (!group.isEmpty()) writeHexGroup();
  return out;
}

bool WriteExportFile(const QString &path, const QStringList &lines, QString *error) {
  QByteArray bytes;
  for (const QString &l : lines) bytes += core::ToCp1250(l) + "\r\n";
  // Captured traffic may carry a configuration block with the station
  // password: the owner's alone, as the other files holding it.
  return core::WriteFileSafely(path, bytes, error, true);
}

bool SaveTerminalExport(const QStringList &lines, QString *error) {
  core::FileRequest request;
  request.mode = core::FileRequest::Save;
  request.folder = core::NormalizeDir(core::Settings.Adresare.MON);
  request.filter = QStringLiteral("*.txt (*.txt)");
  // Overwriting is asked about below, on the final path: the chosen name may still gain the .txt
  // suffix or the program folder and so mean another file.
  request.callerAsksOverwrite = true;
  QString path = core::FileDialog(request);
  if (path.isEmpty()) return false;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".txt");
  if (QFileInfo(path).isRelative() && !core::ProgramDir.isEmpty())
    path = QDir(core::ProgramDir).filePath(path);
  if (core::FileHasData(path)) {
    core::MessageRequest ask;
    ask.kind = core::MsgKind::Question;
    ask.text = core::TranslateText(QStringLiteral("File ")) + path +
               core::TranslateText(QStringLiteral(" exist, overwrite?"));
    ask.buttons = core::mbYes | core::mbNo;
    ask.defaultButton = core::mbNo;
    if (core::MessageBox(ask) != core::mbYes) return false;
  }
  QString why;
  if (!WriteExportFile(path, lines, &why)) {
    WriteLog(QStringLiteral("Terminal export not written: ") + path + QStringLiteral(": ") + why);
    core::ShowError(core::TranslateText(QStringLiteral("File not written: ")) + path + QStringLiteral("\n") +
                    why);
    if (error) *error = why;
    return false;
  }
  return true;
}

// --- the engines

TMonCom::TMonCom(QObject *parent) : QObject(parent) {
  Qel98Send = new TQel98(this);
  Qel98Rec = new TQel98(this);
  Qel981 = new TQel98(this);
  for (TQel98 *e : {Qel98Send, Qel98Rec, Qel981}) e->SetSplitTimeout(250);
  Qel98Rec->SetConfirmation(coEnabled);
  auto onPacket = [this](TQel98 *s, std::unique_ptr<TPacket> p) { Qel98SendReceivePacket(s, std::move(p)); };
  auto onAck = [this](TQel98 *s, quint8 d) { Qel98ReceiveACK(s, d); };
  Qel98Send->OnReceivePacket = onPacket;
  Qel98Rec->OnReceivePacket = onPacket;
  Qel98Send->OnReceiveACK = onAck;
  Qel98Rec->OnReceiveACK = onAck;
  Qel98Rec->OnSendData = [this](TQel98 *s, const quint8 *d, quint32 n) { Qel98RecSendData(s, d, n); };
  // Qel981 gets no packet or NAK handler, so the bytes it shares with Qel98Rec are not listed
  // twice; only its outgoing data is used.
  Qel981->OnSendData = [this](TQel98 *s, const quint8 *d, quint32 n) { Qel981SendData(s, d, n); };
  TPacketRing &ring = State().PacketRing;
  ring.PacketRingWr = 0;
  ring.PacketRingRd = 0;
  MonCom = this;
  SetTerminalView(this);
}

TMonCom::~TMonCom() {
  // Cleared only if still pointing here, so a later TMonCom that took over stays registered.
  if (&CurrentTerminalView() == this) SetTerminalView(nullptr);
  if (MonCom == this) MonCom = nullptr;
}

void TMonCom::SentBytes(const QByteArray &bytes) { Qel98Send->ReceiveData(bytes); }

void TMonCom::ReceivedByte(quint8 b) {
  Qel98Rec->ReceiveData(&b, 1);
  Qel981->ReceiveData(&b, 1);
}

// The communication window leaves out raw bytes in the AT command type and
// passes the text of AT answers instead.
void TMonCom::AsciiByte(quint8 b) {
  if (State().LoaderOwnsPort) return;
  emit AsciiReceived(b);
}

void TMonCom::Qel98SendReceivePacket(TQel98 *sender, std::unique_ptr<TPacket> packet) {
  // The recursive lock lets a caller that already holds LoaderLock() come through here again;
  // without an upload the lock object stays empty.
  std::unique_lock<QRecursiveMutex> loaderLock;
  if (State().LoaderOwnsPort) loaderLock = std::unique_lock<QRecursiveMutex>(LoaderLock());
  handlePacket(sender, std::move(packet));
}

void TMonCom::handlePacket(TQel98 *sender, std::unique_ptr<TPacket> packet) {
  if (!packet) return;
  // Taken before the packet is released below. A received frame that is refused on the way returns
  // early and is not listed.
  const QString text = packet->ToStr(PacketTextMaxData, false);
  const bool received = sender == Qel98Rec;
  if (received) {
    TByteBuffer encoded(2102);
    if (sender->EncodePacket(packet.get(), &encoded) != rrOK) return;
    QByteArray frame(reinterpret_cast<const char *>(encoded.DataPtr()), qsizetype(encoded.Length()));
    if (frame.size() <= 5) return;
    const auto answer = [](quint8 status) {
      if (State().LoaderOwnsPort) sendRawFrame(QByteArray(1, char(AckByte)) + char(status), false, 0);
    };
    if (!AcceptLinkFrame(frame, EncryptionOn() ? core::Settings.AesKey : QString(),
                         QStringLiteral("TfKomun.Qel98ReceivePacket"), answer))
      return;
    // headerLength and the CRC flag test read bytes 2 and 5, so at least 6 bytes are needed; this
    // is checked again once AcceptLinkFrame has had the frame.
    if (frame.size() > 2048 || frame.size() <= 5) return;
    const int header = headerLength(frame);
    const bool crc = quint8(frame[2]) & HdrCrc;
    // A 20-byte frame with addressing bits 0 and a CRC leaves 20 - 7 - 2 = 11 data bytes. A
    // negative result means the header claims more than arrived.
    const int delka = int(frame.size()) - header - (crc ? 2 : 0);
    if (delka < 0) return;

    TLastQel98Packet &last = State().LastQel98Packet;
    TBufPevix entry;
    entry.SrcUni = packet->UniPath.GetSrcMID();
    entry.SrcLargeLog = packet->SrcLargeLog;
    entry.SrcLog = packet->SrcLog;
    entry.Delka = delka;
    entry.PIN = packet->PIN;
    // The copy is bounded by the entry's array, while Delka keeps the full length.
    std::copy_n(frame.constData() + header, qMin<int>(delka, int(entry.Data.size())), entry.Data.begin());
    last.SrcUni = entry.SrcUni;
    last.SrcLargeLog = entry.SrcLargeLog;
    last.SrcLog = entry.SrcLog;
    last.Delka = quint16(delka);
    last.PIN = entry.PIN;
    std::copy_n(frame.constData() + header, qMin<int>(delka, int(last.Data.size())), last.Data.begin());
    last.NewPacket = 1;
    PushReceivedPacket(entry);
  }
  packet.reset();
  const int color = received ? PevixReceivedColor : PevixSentColor;
  for (const QString &line : PacketListLines(text)) AddPevixLine(line, color);
}

void TMonCom::Qel98ReceiveACK(TQel98 *sender, quint8 desc) {
  if (desc < 1 || desc > 127) return;
  AddPevixLine(QStringLiteral("NAK (") + TQel98::ResultText(desc) + u')',
               sender == Qel98Rec ? PevixReceivedColor : PevixSentColor);
}

void TMonCom::Qel981SendData(TQel98 *, const quint8 *data, quint32 size) {
  if (size == 2 || !fKomun) return;  // its own acknowledgements stay here
  fKomun->VysliJenBuffer(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
}

void TMonCom::Qel98RecSendData(TQel98 *, const quint8 *data, quint32 size) {
  // Only two-byte acknowledgements go out, and only during an upload; the size test also covers
  // the reads of data[1].
  if (!State().LoaderOwnsPort || size != 2) return;
  sendRawFrame(QByteArray(reinterpret_cast<const char *>(data), 2), false,
               fKomun ? fKomun->DataBuffer.GetRdBlockIp() : 0);
  if (data[1] == ackCrcError)
    WriteLog(QStringLiteral("Invalid CRC") + LogContext() + QStringLiteral(" (Qel98RecSendData)"));
  else if (data[1] == ackSplit)
    WriteLog(QStringLiteral("Split message") + LogContext() + QStringLiteral(" (Qel98RecSendData)"));
}

void TMonCom::AddPevixLine(const QString &text, int color) {
  if (State().MonitoringActive && State().FLinkou) return;
  emit PevixLine(text, color);
}

bool TMonCom::SendTypedChar(QChar ch) {
  const QByteArray b = core::ToCp1250(QString(ch));
  // A '?' for any other character means it has no CP1250 form, so it is refused instead of being
  // sent as a question mark.
  if (b.size() != 1 || (b[0] == '?' && ch != u'?')) return false;
  sendRawFrame(b, true, 0);
  return true;
}

void TMonCom::SendComposed(const QByteArray &frame) {
  if (!frame.isEmpty()) sendRawFrame(frame, true, 0);
}

}  // namespace qlink
