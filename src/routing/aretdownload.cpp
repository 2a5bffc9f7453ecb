/*
 * Fetches routing tables from stations, decodes them and keeps them in two files: a text of LOG
 * and CAB blocks and a binary file of fixed-size records. ZjistiAutoRetab asks a station,
 * TakeAretReply spreads the reply over Pres, Stat and Lev, and DecodeAretReply or DecodeRouteReply
 * turns those arrays into text and list lines. RunNeighbours handles one station, RunNetwork
 * spreads out from the connected one and RunBetweenTwo follows a route both ways. The arrays hold
 * one table at a time, so a newly loaded one replaces the former. A set IoError ends the loops, as
 * does a stop request.
 */
#include "routing/aretdownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/derivedfiles.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "routing/aretfile.h"

namespace routing {

namespace {

using core::Tr;
QString N(int v) { return QString::number(v); }
QString Hex4(quint16 v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); }

// The number after a block line's first four characters, up to the first ",".
int DownloadBlockNumber(const QString &line) {
  // Skips "LOG " or "CAB ": "LOG 12,Unknown=0" leaves "12,Unknown=0", of which the part before the
  // comma gives 12.
  return core::TextToInt(line.mid(4).section(u',', 0, 0).trimmed());
}
bool IsHeaderOf(const QString &line, int lc) {
  // The whole number is compared, so the block of station 1 is not mistaken for that of station
  // 12.
  return line.startsWith(u"LOG") && DownloadBlockNumber(line) == lc;
}

QString DerivedName(const QString &extension) {
  const QString folder = core::NormalizeDir(core::Settings.Adresare.ARET);
  const QString db = core::Settings.AktuDbf.trimmed();
  // Without an open database the files get a fixed name; otherwise only the last extension is
  // replaced, so "net.a.dbf" gives "net.a.DTA".
  if (db.isEmpty()) return folder + QStringLiteral("NENI") + extension;
  return folder + QFileInfo(db).completeBaseName() + extension;
}

quint8 At(const QByteArray &b, int i, quint8 missing = 0) {
  // Reading past the end yields the stand-by value instead of failing, which lets the decoders
  // work through short replies.
  return i >= 0 && i < b.size() ? quint8(b[i]) : missing;
}
// High byte first: 0x12 followed by 0x34 gives 0x1234.
quint16 Word(const QByteArray &b, int i) { return quint16((At(b, i) << 8) | At(b, i + 1)); }

}  // namespace

QString GetDtaFileName() { return DerivedName(QStringLiteral(".DTA")); }

QString AretHeaderText(quint8 flag) {
  // Two flag bits and a five-bit age share the byte: 0x45 has 0x40 set and 0x20 clear, so it reads
  // Unknown=0, Changes=1 and age 5.
  return QStringLiteral("Unknown=") + ((flag & 0x20) ? u'1' : u'0') + QStringLiteral(",Changes=") +
         ((flag & 0x40) ? u'1' : u'0') + u',' + Tr("Age") + u'=' + N(flag & 0x1F);
}

// The route walk's record file: in the working folder, which is the
// program folder once a folder setting has been resolved.
QString RecordFileName() {
  const QString folder = core::ProgramDir.isEmpty() ? QDir::currentPath() : core::ProgramDir;
  return QDir(folder).filePath(QStringLiteral("DRETABX.000"));
}

bool ReadAretLines(const QString &file, QStringList &lines, QString *error) {
  lines.clear();
  QFile f(file);
  // A file that does not exist yet counts as an empty text, so the first block of a run can be
  // added without preparation.
  if (!f.exists()) return true;
  if (f.size() > MaxAretFileSize || !f.open(QIODevice::ReadOnly)) {
    if (error) *error = file + QStringLiteral(": ") + f.errorString();
    return false;
  }
  QString why;
  if (SplitAretText(f.readAll(), lines, &why)) return true;
  if (error) *error = file + QStringLiteral(": ") + why;
  return false;
}

bool WriteAretLines(const QString &file, const QStringList &lines, bool append, QString *error) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile f(file);
  if (!f.open(append ? QIODevice::WriteOnly | QIODevice::Append
                     : QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (error) *error = file + QStringLiteral(": ") + f.errorString();
    return false;
  }
  QByteArray out;
  // The text is encoded in full before writing, so the byte count can be compared and a short
  // write is noticed. An empty list without append simply empties the file.
  for (const QString &l : lines) out += core::ToCp1250(l) + "\r\n";
  if (f.write(out) != out.size()) {
    if (error) *error = file + QStringLiteral(": ") + f.errorString();
    return false;
  }
  return true;
}

// --- requests

bool TAretDownload::ZjistiAutoRetab(quint8 adresovani, quint16 lc) {
  // The engine clears the stop as it sends: a stop given since the last
  // answer ends the run here.
  if (core::StopRequest) return false;
  // The request bytes start at index 1; the 4 passed to SendRequest covers the two code bytes and
  // the network address, high byte first.
  core::Pole2048 request{};
  const quint16 na = core::CurrentNetworkView().ActiveNa();
  request[1] = 0x01;
  request[2] = 0x07;
  request[3] = quint8(na >> 8);
  request[4] = quint8(na);
  const QString line = QStringLiteral("LOG=") + N(lc);
  add1(line);
  const quint8 result = qlink::SendRequest(true, adresovani, lc, request, 4, AretControl);
  if (result != 0) {
    setLast1(line + Tr("..error"));
    return false;
  }
  setLast1(line + QStringLiteral("..OK"));
  core::PlaySoundAnswer();
  const qlink::TLinkState &st = qlink::State();
  const int length = qMin<int>(st.ReplyLength, qlink::ReplyBufferSize);
  // Copied from index 1 of the link's buffer, so offset 0 in LastReply is the buffer's byte 1. The
  // copy keeps the reply apart from later exchanges.
  LastReply = QByteArray(reinterpret_cast<const char *>(st.ReplyBuffer.data() + 1), length);
  return true;
}

void TAretDownload::pauseAfterFailure() {
  const int ms = core::TextToInt(core::Settings.ParObec.ProdlevaZprav.str());
  // Limited before the cast to quint16, where -1 would otherwise turn into 65535. The wait ends
  // early when the user stops the run or skips the station.
  core::DelayMsUntil(quint16(qBound(0, ms, int(core::MaxDelayMs))),
                     [] { return core::StopRequest || core::SkipStation; });
}

bool TAretDownload::ZjistiKabelyZpravou0135(quint8 adresovani, quint16 lc) {
  // A reply kept from earlier in the run is used first; only without one is the station asked, up
  // to three times. Either way the reply is decoded, and its text goes into the file once per
  // station.
  QByteArray reply;
  bool ok = false;
  for (const QByteArray &cached : ZalohaDatKabelu)
    if (!cached.isEmpty() && lc <= 255 && At(cached, 0) == lc) {
      // Byte 0 of a kept entry is the station number and the reply follows it, so only stations up
      // to 255 can be kept.
      reply = cached.mid(1);
      ok = true;
      break;
    }
  if (!ok) {
    qlink::TLinkState &st = qlink::State();
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
      if (core::StopRequest) return false;  // given since the last answer
      // Cleared so that the test for an unknown request below cannot be met by a message left from
      // an earlier exchange.
      st.ReceivedMessage[1] = 0;
      st.ReceivedMessage[2] = 0;
      core::Pole2048 request{};
      request[1] = 0x01;
      request[2] = 0x35;
      const QString line = QStringLiteral("LOG=") + N(lc);
      add1(line);
      if (qlink::SendRequest(true, adresovani, lc, request, 2, AretControl) == 0) {
        setLast1(line + QStringLiteral("..OK"));
        core::PlaySoundAnswer();
        const int length = qMin<int>(st.ReplyLength, qlink::ReplyBufferSize);
        reply = QByteArray(reinterpret_cast<const char *>(st.ReplyBuffer.data() + 1), length);
        ok = true;
        break;
      }
      setLast1(line + Tr("..error"));
      // The station does not know the request: no point in asking again.
      if (st.ReceivedMessage[1] == 0x01 && st.ReceivedMessage[2] == 0x21) return false;
      if (!core::WaitAborted && !core::StopRequest) pauseAfterFailure();
      if (core::StopRequest || core::SkipStation) break;
    }
    if (!ok) return false;
    if (lc <= 255) ZalohaDatKabelu << (QByteArray(1, char(lc)) + reply);
  }
  // Decoded even when it came from the cache, because this sets AR_PrvniKabel, which cableStep
  // reads next. It must also precede the setting of ZadostiOKabel, which decides whether the
  // decoder lists the block.
  const QString text = DecodeCableReply(lc, reply);
  if (lc >= 1 && lc <= 255 && !ZadostiOKabel[lc]) {
    QStringList lines{QStringLiteral("CAB ") + N(lc)};
    if (!text.isEmpty()) lines += text.split(QStringLiteral("\r\n"));
    QString error;
    if (!WriteAretLines(GetCopFileName(), lines, true, &error)) {
      IoError = error;
      return false;
    }
    // Set only after the write succeeded, so a failed write does not count the block as stored.
    ZadostiOKabel[lc] = true;
  }
  return true;
}

// --- decoding

void TAretDownload::TakeAretReply(const QByteArray &reply) {
  // Byte 4 holds the number of entries n and byte 5 the header flag; then come n bytes each of
  // Pres, Stat and Lev. With n = 3, Pres lies at 6 to 8, Stat at 9 to 11 and Lev at 12 to 14. A
  // missing Stat becomes 255, the value the decoders treat as no entry.
  const int n = At(reply, 4);
  MaxLC = quint8(n);
  Header = At(reply, 5);
  KabelExistuje = false;
  // A reply shorter than it announces leaves the rest without entries.
  for (int k = 1; k <= n; ++k) {
    Pres[k] = At(reply, 5 + k);
    Stat[k] = At(reply, 5 + n + k, 255);
    Lev[k] = At(reply, 5 + 2 * n + k);
    if (Lev[k] == 10) KabelExistuje = true;
  }
}

void TAretDownload::DecodeAretReply(bool fromFile) {
  // The binary records do not hold the header flag, so a table loaded from the file gets 0 rather
  // than the flag of the table before it.
  if (fromFile) Header = 0;
  KabelExistuje = false;
  if (!fromFile)
    for (int k = 1; k <= MaxLC; ++k)
      if (Lev[k] == 10) KabelExistuje = true;
  int lc = 0;
  // The table's owner is the first entry with both Stat and Lev 0. Its number heads the block, not
  // the address that was asked; without such an entry nothing is stored or listed.
  for (int k = 1; k <= MaxLC && lc == 0; ++k)
    if (Stat[k] == 0 && Lev[k] == 0) lc = k;
  if (lc == 0) return;
  TAretEntries entries;
  for (int k = 1; k <= MaxLC; ++k) {
    if (Stat[k] == 255) continue;
    if (Lev[k] == 10) KabelExistuje = true;
    entries.append(
        {quint8(k), core::IntToPadded(k, 3) + u':' + N(Pres[k]) + u':' + N(Stat[k]) + u':' + N(Lev[k])});
  }
  if (!StoreTable(quint16(lc), Header, entries)) return;
  // LCZapsano keeps a station's table from being listed twice in a run.
  const bool list = !LCZapsano[lc];
  if (list) add2(QStringLiteral("LOG ") + N(lc) + u',' + AretHeaderText(Header));
  QString memo;
  for (const auto &[k, e] : std::as_const(entries)) {
    if (!memo.isEmpty()) memo += u',';
    memo += e.rightJustified(15, u' ');
    // Entries are padded to 15 characters, so with commas the line grows 15, 31, 47, 63 and is put
    // out after four of them.
    if (memo.size() >= 60) {
      if (list) add2(memo);
      memo.clear();
    }
  }
  if (!memo.isEmpty() && list) add2(memo);
  LCZapsano[lc] = true;
  // A table that came from the file is not appended to it again.
  if (!fromFile) ZaznamPrijmuDoSouboru(quint8(lc));
}

QString TAretDownload::DecodeCableReply(quint16 lc, const QByteArray &reply) {
  // Reset for every reply: 0 left at the end tells cableStep that no peer was found.
  AR_PrvniKabel = 0;
  const bool fresh = lc >= 1 && lc <= 255 && !ZadostiOKabel[lc];
  if (fresh) add2(QStringLiteral("CAB ") + N(lc));
  // The announced port count is limited because it becomes an index into DataKabelu.
  PocPortuKab = quint8(qMin<int>(At(reply, 3), MaxCablePorts));
  const quint16 activeNa = core::CurrentNetworkView().ActiveNa();
  QStringList lines;
  for (int p = 1; p <= PocPortuKab; ++p) {
    // Ports start at byte 8, one every CablePortSize bytes. Within a port come NA, IA, a four-byte
    // SN and nine pairs of neighbour NA and IA.
    const int at = 8 + (p - 1) * CablePortSize;
    TCablePort &port = DataKabelu[size_t(p)];
    port.NA = Word(reply, at);
    port.IA = Word(reply, at + 2);
    // Two words, the higher first: 0x0001 and 0x0002 make 0x00010002, which is 65538.
    port.SN = (quint32(Word(reply, at + 4)) << 16) | Word(reply, at + 6);
    QStringList neighbours;
    for (int j = 0; j < 9; ++j) {
      port.NbNa[size_t(j)] = Word(reply, at + 8 + 4 * j);
      port.NbIa[size_t(j)] = Word(reply, at + 10 + 4 * j);
      const quint16 na = port.NbNa[size_t(j)], ia = port.NbIa[size_t(j)];
      if (na == 0 || ia == 0 || na == 0x8200) continue;
      // The peer at the other end of the cable: a neighbour after the first
      // one when the port lists several, else the only one (a
      // point-to-point cable); never the port itself.
      if (na == activeNa && port.IA == AR_PresCojeKabel && ia != port.IA &&
          (!neighbours.isEmpty() || AR_PrvniKabel == 0))
        AR_PrvniKabel = quint8(ia);
      // Appended only after the peer test, which relies on the neighbours counted so far. If a
      // matching port lists 5 and then 9 in the active network, 5 is taken as the first candidate
      // and 9 then replaces it.
      neighbours << Hex4(na) + u'/' + N(ia);
    }
    if (!neighbours.isEmpty())
      lines << Hex4(port.NA) + u'/' + N(port.IA) + u':' + QString::number(port.SN) + u',' +
                   neighbours.join(u',');
  }
  if (fresh)
    for (const QString &l : lines) add2(l);
  return lines.join(QStringLiteral("\r\n"));
}

// --- files

bool TAretDownload::ZaznamPrijmuDoSouboru(quint8 lc) {
  const QString name = GetDtaFileName();
  QDir().mkpath(QFileInfo(name).absolutePath());
  QFile f(name);
  // ReadWrite creates a missing file but keeps the existing records; WriteOnly alone would
  // truncate it.
  if (!f.open(QIODevice::ReadWrite)) {
    IoError = name + QStringLiteral(": ") + f.errorString();
    return false;
  }
  QByteArray record(AretRecordSize, '\0');
  record[0] = char(lc);
  record[1] = char(MaxLC);
  // All 255 places are written whatever MaxLC is, giving fixed offsets: Pres at 2 to 256, Stat at
  // 257 to 511 and Lev at 512 to 766. ZjistiDataZeSouboru reads by the same offsets, so both must
  // change together.
  for (int k = 1; k <= 255; ++k) {
    record[1 + k] = char(Pres[k]);
    record[256 + k] = char(Stat[k]);
    record[511 + k] = char(Lev[k]);
  }
  // A torn last record is overwritten.
  if (!f.seek(f.size() / AretRecordSize * AretRecordSize) || f.write(record) != record.size()) {
    IoError = name + QStringLiteral(": ") + f.errorString();
    return false;
  }
  return true;
}

bool TAretDownload::ZjistiDataZeSouboru(quint16 lc, bool &nalez) {
  nalez = false;
  QFile f(GetDtaFileName());
  // No file or an empty one is no failure: the result is true and nalez stays false.
  if (!f.exists() || f.size() == 0) return true;
  if (!f.open(QIODevice::ReadOnly)) {
    IoError = f.fileName() + QStringLiteral(": ") + f.errorString();
    return false;
  }
  while (!f.atEnd()) {
    const QByteArray r = f.read(AretRecordSize);
    // An incomplete record can only be the last one, so the search ends there.
    if (r.size() < AretRecordSize) break;
    // Reading stops at the station's first record; until one matches, the arrays keep their former
    // contents.
    if (quint8(r[0]) != lc) continue;
    MaxLC = quint8(r[1]);
    for (int k = 1; k <= MaxLC; ++k) {
      Pres[k] = quint8(r[1 + k]);
      Stat[k] = quint8(r[256 + k]);
      Lev[k] = quint8(r[511 + k]);
    }
    nalez = true;
    return true;
  }
  return true;
}

bool TAretDownload::StartAretText(int function, quint16 sourceIa, quint16 targetIa) {
  LCZapsano.fill(false);
  // The first line of the new text names the run: function 11 with stations 3 and 8 gives "TRACE
  // AR=3 AR=8".
  QString trace = QStringLiteral("TRACE ");
  switch (function) {
    case 9:
      trace += QStringLiteral("AR=") + N(sourceIa);
      break;
    case 10:
      trace += QStringLiteral("AR=") + N(sourceIa) + QStringLiteral(" ALL");
      break;
    case 11:
      trace += QStringLiteral("AR=") + N(sourceIa) + QStringLiteral(" AR=") + N(targetIa);
      break;
    case 12:
      trace += QStringLiteral("ALL");
      break;
    default:
      break;
  }
  QString error;
  // Written without append, so the text of the previous run is replaced.
  if (!WriteAretLines(GetCopFileName(), {trace}, false, &error)) {
    IoError = error;
    return false;
  }
  return true;
}

bool TAretDownload::ZaznamLogAdr(quint16 lc, quint8 flag) {
  QStringList lines;
  QString error;
  if (!ReadAretLines(GetCopFileName(), lines, &error)) {
    IoError = error;
    return false;
  }
  // An existing block keeps its header, even when the flag given now differs.
  for (const QString &l : lines)
    if (IsHeaderOf(l, lc)) return true;
  if (!WriteAretLines(GetCopFileName(), {QStringLiteral("LOG ") + N(lc) + u',' + AretHeaderText(flag)}, true,
                      &error)) {
    IoError = error;
    return false;
  }
  return true;
}

namespace {

// Adds to the block of MainLog every entry whose destination the block
// does not hold yet, in order, each to the block's last entry line while
// that is shorter than 50 characters, else on a line of its own. An entry
// once stored keeps its values. False when nothing was added.
bool addEntries(QStringList &lines, quint16 mainLog, const TAretEntries &entries) {
  // Works on the lines in memory only; the caller writes them back when the result is true.
  int header = -1;
  for (int i = 0; i < lines.size() && header < 0; ++i)
    if (IsHeaderOf(lines[i], mainLog)) header = i;
  if (header < 0) return false;
  int end = header + 1;  // the terminating line or the end
  while (end < lines.size() && !lines[end].startsWith(u"LOG") && !lines[end].startsWith(u"CAB")) ++end;
  std::array<bool, 256> held{};
  for (int i = header + 1; i < end; ++i)
    for (const QString &item : lines[i].split(u',', Qt::SkipEmptyParts)) {
      // The destination is the part before the first colon, so an entry counts as held whatever
      // its other values are.
      const int dest = core::TextToInt(item.section(u':', 0, 0).trimmed());
      if (dest >= 0 && dest <= 255) held[size_t(dest)] = true;
    }
  bool added = false;
  for (const auto &[dest, s] : entries) {
    if (held[dest]) continue;
    held[dest] = true;
    // The first condition keeps entries off the header line. The length is tested before
    // appending, so a line of 49 characters still takes one more entry and ends up longer than 50.
    if (end > header + 1 && lines[end - 1].size() < 50) {
      lines[end - 1] += u',' + s;
    } else {
      lines.insert(end, s);
      // The insertion pushed the terminating line down by one, so the end of the block moves with
      // it.
      ++end;
    }
    added = true;
  }
  return added;
}

}  // namespace

bool TAretDownload::ZaznamDoPres(quint8 mainLog, quint8 inLog, const QString &s) {
  QStringList lines;
  QString error;
  if (!ReadAretLines(GetCopFileName(), lines, &error)) {
    IoError = error;
    return false;
  }
  QCoreApplication::processEvents();
  // An entry already held, or a block that does not exist, leaves the file untouched and still
  // counts as success.
  if (!addEntries(lines, mainLog, {{inLog, s}})) return true;
  return replaceCop(lines);
}

bool TAretDownload::StoreTable(quint16 lc, quint8 flag, const TAretEntries &entries) {
  QStringList lines;
  QString error;
  if (!ReadAretLines(GetCopFileName(), lines, &error)) {
    IoError = error;
    return false;
  }
  QCoreApplication::processEvents();
  bool headed = false;
  for (const QString &l : std::as_const(lines))
    if (IsHeaderOf(l, lc)) headed = true;
  const QString header = QStringLiteral("LOG ") + N(lc) + u',' + AretHeaderText(flag);
  // The header joins the lines in memory first, because addEntries needs the block to exist;
  // header and entries then reach the file in one replacement.
  if (!headed) lines << header;
  if (addEntries(lines, lc, entries)) return replaceCop(lines);
  if (headed) return true;
  // Only the header is new: appended as the block header alone would be.
  if (!WriteAretLines(GetCopFileName(), {header}, true, &error)) {
    IoError = error;
    return false;
  }
  return true;
}

bool TAretDownload::replaceCop(const QStringList &lines) {
  // A text reached through a link is written where the link leads.
  const QByteArray named =
      core::SaveTarget(QFile::encodeName(QFileInfo(GetCopFileName()).absoluteFilePath()));
  if (named.isEmpty()) {
    IoError = GetCopFileName() + QStringLiteral(": ") + Tr("cannot be written");
    return false;
  }
  const QString cop = QFile::decodeName(named);
  // Beside the text file, so the rename that replaces it stays in one
  // folder; the rename replaces the old file in one step, so an
  // interruption leaves either the old text or the new one.
  const QString work = QFileInfo(cop).dir().filePath(QStringLiteral("ARETPOM.TXT"));
  // The rename would replace a read-only file too, which a write could not.
  if (core::ReadOnlyFile(cop)) {
    IoError = cop + QStringLiteral(": ") + Tr("cannot be written");
    return false;
  }
  QString error;
  if (!WriteAretLines(work, lines, false, &error)) {
    IoError = error;
    return false;
  }
  // With an error code the rename reports failure here instead of throwing.
  std::error_code failed;
  std::filesystem::rename(std::filesystem::path(QFile::encodeName(work).toStdString()),
                          std::filesystem::path(QFile::encodeName(cop).toStdString()), failed);
  if (failed) {
    IoError = cop + QStringLiteral(": ") + Tr("cannot be written");
    return false;
  }
  return true;
}

// --- runs

void TAretDownload::ClearRun() {
  // Besides emptying the caches this clears IoError; left set, it would keep the request loops
  // from sending anything.
  ZalohaDatKabelu.clear();
  ZadostiOKabel.fill(false);
  LCZapsano.fill(false);
  IoError.clear();
}

void TAretDownload::RunNeighbours(quint16 targetIa) {
  bool found = false;
  ZjistiDataZeSouboru(targetIa, found);
  const quint8 adr = core::Settings.DruhAdresovani;
  bool ok = false;
  for (int attempt = 0; attempt < 3 && !ok && IoError.isEmpty(); ++attempt) {
    ok = ZjistiAutoRetab(adr, targetIa);
    if (ok) {
      TakeAretReply(LastReply);
      DecodeAretReply(false);
    } else if (!core::StopRequest) {
      pauseAfterFailure();
    }
    if (core::StopRequest || core::SkipStation) break;
  }
  // The cables are asked for only when the table just received had an entry with Lev 10.
  if (ok && KabelExistuje && IoError.isEmpty()) ZjistiKabelyZpravou0135(adr, targetIa);
}

bool TAretDownload::NextStationToAsk(quint8 &ia) const {
  // The lowest waiting number goes first, and 255 is never offered. Own covers numbers that a
  // table showed to belong to the station that sent it.
  for (int k = 1; k <= 254; ++k)
    if (Found[k] && !Asked[k] && !Own[k]) {
      ia = quint8(k);
      return true;
    }
  return false;
}

void TAretDownload::MarkStationsFromTable(quint8 /*lc*/) {
  for (int k = 1; k <= MaxLC; ++k) {
    // An entry with Stat 255 passes neither branch and marks nothing. Stat and Lev both 0 mean the
    // table's owner; other entries are followed only if the network knows a station with that
    // address.
    if (Stat[k] != 255 && (Stat[k] != 0 || Lev[k] != 0)) {
      if (core::FindStationByIa(quint16(k)) != 0) Found[k] = true;
    } else if (Stat[k] == 0) {
      Own[k] = true;
    }
  }
}

void TAretDownload::RunNetwork(quint16 connectedIa) {
  Stat.fill(0);
  Lev.fill(0);
  Found.fill(false);
  Asked.fill(false);
  Own.fill(false);
  // A connected station beyond the 8-bit addresses has no table to start from.
  if (connectedIa <= 255) Found[connectedIa] = true;
  quint8 lc = 0;
  // Tables read in the loop add to Found. If station 5 lists 3 and 9, both known, the next rounds
  // ask 3 and then 9. Each round marks one more station as asked, so the loop ends after 254
  // rounds at the latest.
  while (IoError.isEmpty() && !core::StopRequest && NextStationToAsk(lc)) {
    QCoreApplication::processEvents();
    // Set before the request, so a station that does not answer is not picked again.
    Asked[lc] = true;
    bool inFile = false;
    ZjistiDataZeSouboru(lc, inFile);
    // A stored table spares the request, and the stations it names are still followed.
    if (inFile) {
      DecodeAretReply(true);
      MarkStationsFromTable(lc);
    } else {
      bool ok = false;
      for (int attempt = 0; attempt < 3 && !ok && IoError.isEmpty(); ++attempt) {
        ok = ZjistiAutoRetab(core::SitZnamaAdr, lc);
        if (ok) {
          TakeAretReply(LastReply);
          DecodeAretReply(false);
          MarkStationsFromTable(lc);
          if (KabelExistuje && IoError.isEmpty()) ZjistiKabelyZpravou0135(core::Settings.DruhAdresovani, lc);
        } else if (!core::StopRequest) {
          pauseAfterFailure();
        }
        if (core::StopRequest || core::SkipStation) break;
      }
    }
    // A skip concerns the current station alone; left set, it would cut the next one's attempts
    // short.
    core::SkipStation = false;
  }
}

// --- route between two stations

void TAretDownload::DecodeRouteReply(quint8 x, quint8 to, bool fromFile) {
  if (fromFile) Header = 0;
  KabelExistuje = false;
  // Unlike DecodeAretReply, only the entry for the wanted destination counts as a cable here. Its
  // Pres is kept so that DecodeCableReply can recognise the port with that address.
  if (to >= 1 && to <= MaxLC && Stat[to] != 255 && Lev[to] == 10) {
    KabelExistuje = true;
    AR_PresCojeKabel = Pres[to];
  }
  const QString header = QStringLiteral("LOG ") + N(x) + u',' + AretHeaderText(Header);
  // Each visited station is recorded, even on a second visit, whereas the text file holds one
  // block per station.
  WriteAretLines(RecordFileName(), {header}, true);
  TAretEntries entries;
  for (int k = 1; k <= MaxLC; ++k) {
    if (Stat[k] == 255) continue;
    entries.append(
        {quint8(k), (core::IntToPadded(k, 3) + u':' + N(Pres[k]) + u':' + N(Stat[k]) + u':' + N(Lev[k]))
                        .rightJustified(15, u' ')});
  }
  if (!StoreTable(x, Header, entries)) return;
  const bool list = !LCZapsano[x];
  if (list) add2(header);
  QString memo;
  for (const auto &[k, e] : std::as_const(entries)) {
    if (!memo.isEmpty()) memo += u',';
    memo += e;
    if (memo.size() >= 60) {
      if (list) add2(memo);
      memo.clear();
    }
  }
  if (!memo.isEmpty() && list) add2(memo);
  LCZapsano[x] = true;
}

bool TAretDownload::FetchAret(quint8 x, quint8 to) {
  bool inFile = false;
  ZjistiDataZeSouboru(x, inFile);
  // A stored table counts as a successful fetch without any request.
  if (inFile) {
    DecodeRouteReply(x, to, true);
    return true;
  }
  bool ok = false;
  for (int attempt = 0; attempt < 3 && !ok && IoError.isEmpty(); ++attempt) {
    ok = ZjistiAutoRetab(core::SitZnamaAdr, x);
    if (ok) {
      TakeAretReply(LastReply);
      DecodeRouteReply(x, to, false);
    } else if (!core::StopRequest) {
      pauseAfterFailure();
    }
    if (core::StopRequest || core::SkipStation) break;
  }
  // Only a table fresh from the station is saved; the branch for stored ones has returned above.
  if (ok) ZaznamPrijmuDoSouboru(x);
  core::SkipStation = false;
  return ok;
}

bool TAretDownload::NextHop(quint8 to, quint8 &cur) const {
  // Entries past the table's end are not the table's.
  if (to < 1 || to > MaxLC) return false;
  // Set even when the result is false, so the caller must not take cur as a new station then.
  cur = Pres[to];
  if (cur == 0) return false;
  if (Stat[to] == 255) return true;
  // The walk goes on while the next station is not the target itself. For target 9, Pres 4 with
  // Stat 2 leads to station 4, while Pres 9 ends the walk.
  return Stat[to] != 0 && Pres[to] != to;
}

void TAretDownload::cableStep(quint8 &cur, quint8 to, bool &ok) {
  const quint8 adr = core::Settings.DruhAdresovani;
  if (!ok || !KabelExistuje || !IoError.isEmpty()) return;
  // Crosses the cable: the current station's ports name the peer at the other end, and without one
  // the walk stays where it is.
  if (!ZjistiKabelyZpravou0135(adr, cur) || AR_PrvniKabel == 0) return;
  cur = AR_PrvniKabel;
  // The result goes back through ok, so a peer that does not answer ends the walk in WalkPass.
  ok = FetchAret(cur, to);
  if (ok && KabelExistuje && IoError.isEmpty()) ZjistiKabelyZpravou0135(adr, cur);
}

void TAretDownload::WalkPass(quint8 from, quint8 to) {
  bool done = false, limit = false;
  quint8 cur = from;
  bool ok = FetchAret(from, to);
  cableStep(cur, to, ok);
  int steps = 0;
  do {
    if (ok) {
      if (NextHop(to, cur)) {
        ok = FetchAret(cur, to);
        cableStep(cur, to, ok);
        // Judged by the table fetched last, which is now the one in the arrays: the route is
        // complete when it leads straight to the target or belongs to it.
        done = to <= MaxLC && (Pres[to] == to || Stat[to] == 0);
      } else {
        done = true;
      }
    }
    // Ends a walk whose tables point at each other, such as 4 to 7 and back to 4, after eleven
    // rounds.
    if (++steps >= 11) limit = true;
  } while (!done && !limit && ok && IoError.isEmpty() && !core::StopRequest && !core::SkipStation);
  // A walk stopped by the limit, a failure or the user ends without the sound.
  if (done) core::PlaySoundEnd();
}

void TAretDownload::RunBetweenTwo(quint8 from, quint8 to) {
  ZalohaDatKabelu.clear();
  ZadostiOKabel.fill(false);
  // A stop left from earlier would make the first request return without being sent.
  core::StopRequest = false;
  core::SkipStation = false;
  // Empties the record file, to which both passes then append.
  WriteAretLines(RecordFileName(), {}, false);
  WalkPass(from, to);
  // The way back is walked separately, since it is read from other stations' tables and can
  // differ.
  if (!core::StopRequest && IoError.isEmpty()) WalkPass(to, from);
  core::SkipStation = false;
  core::StopRequest = false;
}

// --- saved copies and erasing

QString AretCopyBaseName() {
  QString base = QFileInfo(core::Settings.AktuDbf.trimmed()).fileName();
  const int dot = base.lastIndexOf(u'.');
  // The dot is kept, so "net.dbf" gives "net." and the copy's letter and number become the
  // extension. A name without a dot gives an empty text.
  return dot < 0 ? QString() : base.left(dot + 1);
}

QString ProposedAretCopyName() {
  const QString folder = core::NormalizeDir(core::Settings.Adresare.ARET);
  const QString base = AretCopyBaseName();
  for (int i = 1; i <= 98; ++i) {
    const QString name = base + u'A' + core::IntToTwoDigits(i);
    // A number is free when its file holds no data. If 1 to 98 are all taken, A99 is proposed
    // without looking.
    if (!core::FileHasData(core::FindPathCaseInsensitive(folder + name))) return name;
  }
  return base + QStringLiteral("A99");
}

void EraseAretFiles(TAretDownload &download) {
  core::DeleteFileIfData(GetDtaFileName());
  core::DeleteFileIfData(GetCopFileName());
  // Goes together with the files: a kept cable reply would otherwise still be used instead of
  // asking the station again.
  download.ZalohaDatKabelu.clear();
  AretMatrix.Clear();
  core::Settings.AktuAret.clear();
}

}  // namespace routing
