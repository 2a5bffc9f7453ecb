/*
 * Builds loader frames, checks the loader's answers and turns firmware text into blocks ready to
 * write. Nothing here talks to the station: the functions return byte arrays and judge the answers
 * handed to them. Firmware goes through ReadHexFile and ParseHexText into a THexFile, from which
 * THexBlockReader cuts blocks; a patch given as HEX passes the same parser. The reader relies on
 * the parser's byte count to know when it is done.
 */
#include "maintenance/exiobbsl.h"

#include <QBitArray>
#include <QFile>
#include <algorithm>
#include <cctype>

#include "core/translate.h"

namespace maintenance {

namespace {

using core::Tr;

QString LineError(int line, const QString &what) {
  return Tr("Programming file, line %1: ").arg(line) + what;
}

}  // namespace

// For the mass erase frame 80 18 04 04 00 00 00 00 the words 0x1880 and 0x0404 XOR to 0x1C84,
// whose complement is 0xE37B; BslFrame then appends 7B E3.
quint16 BslChecksum(const QByteArray &bytes) {
  quint16 x = 0;
  for (qsizetype i = 0; i < bytes.size(); i += 2) {
    const quint16 lo = quint8(bytes[i]);
    const quint16 hi = i + 1 < bytes.size() ? quint8(bytes[i + 1]) : 0;
    x ^= quint16(lo | (hi << 8));
  }
  return quint16(~x);
}

QByteArray BslFrame(quint8 command, quint16 address, quint16 count, const QByteArray &data) {
  // The 4 stands for the address and count fields, so 128 data bytes give 0x84. The length is one
  // byte, so callers must keep the data to 251 bytes or fewer.
  const quint8 l = quint8(data.size() + 4);
  QByteArray f;
  f.append(char(BslDataHeader)).append(char(command)).append(char(l)).append(char(l));
  f.append(char(address & 0xFF)).append(char(address >> 8));
  f.append(char(count & 0xFF)).append(char(count >> 8));
  f += data;
  const quint16 ck = BslChecksum(f);
  f.append(char(ck & 0xFF)).append(char(ck >> 8));
  return f;
}

QByteArray BslMassErase() { return BslFrame(0x18, 0, 0); }
QByteArray BslPassword() { return BslFrame(0x10, 0, 0, QByteArray(32, char(0xFF))); }
QByteArray BslReadVersion() { return BslFrame(0x14, 0x0FF0, 16); }
QByteArray BslTxVersion() { return BslFrame(0x1E, 0, 0); }
QByteArray BslWriteBlock(quint16 address, const QByteArray &data) {
  return BslFrame(0x12, address, quint16(data.size()), data);
}
QByteArray BslReadBlock(quint16 address, quint16 count) { return BslFrame(0x14, address, count); }
QByteArray BslLoadPc(quint16 address) { return BslFrame(0x1A, address, 0); }

QByteArray BslRequest(TBslSub sub, const QByteArray &frame) {
  QByteArray d;
  d.append(char(0x01)).append(char(0x37)).append(char(sub));
  // A frame passed with Enter or Leave is ignored; those requests are three bytes long.
  if (sub == TBslSub::Frame) d += frame;
  return d;
}

TBslVersion ParseBslVersion(const QByteArray &answer, QString &text) {
  text.clear();
  // The 16 version bytes start at index 7, as block data do in VerifyBlock, with two more bytes
  // after them: 7 + 16 + 2 = 25. Index 17 is therefore address 0x0FFA, ten past 0x0FF0.
  if (answer.size() != 25) return TBslVersion::BadLength;
  text = QString::asprintf("%02X%02X", quint8(answer[17]), quint8(answer[18]));
  if (text == QLatin1String("0161")) return TBslVersion::V161;
  if (text == QLatin1String("0110")) return TBslVersion::V110;
  return TBslVersion::Unsupported;
}

TBlockCheck VerifyBlock(const QByteArray &answer, quint16 blockLength, const QByteArray &blockData) {
  // Both length bytes of the answer must match. They are single bytes, so a blockLength above 255
  // can only give Length.
  if (answer.size() < 7 || quint8(answer[5]) != blockLength || quint8(answer[6]) != blockLength)
    return TBlockCheck::Length;
  // A short answer cannot hold the block.
  if (answer.size() < 7 + blockData.size()) return TBlockCheck::Data;
  return answer.mid(7, blockData.size()) == blockData ? TBlockCheck::Ok : TBlockCheck::Data;
}

// The records are stored as the lines pass, so after False the file may still hold those read
// before the bad line; use it only after True.
bool ParseHexText(const QByteArray &text, THexFile &file, QString *error) {
  file = THexFile{};
  const auto fail = [error](const QString &why) {
    if (error) *error = why;
    return false;
  };
  if (text.size() > MaxHexFileBytes) return fail(Tr("The programming file is too large for a 64 KB image."));
  QBitArray used(0x10000);  // a flash byte can be written only once
  bool ended = false;
  quint32 upper = 0;  // from extended-address records
  int lineNo = 0;
  for (qsizetype from = 0; from < text.size();) {
    qsizetype to = text.indexOf('\n', from);
    if (to < 0) to = text.size();
    const QByteArray line = text.mid(from, to - from).trimmed();
    from = to + 1;
    ++lineNo;
    if (line.isEmpty()) continue;
    if (ended) return fail(LineError(lineNo, Tr("data after the end record.")));
    const QByteArray hex = line.mid(1);
    const QByteArray bytes = QByteArray::fromHex(hex);
    // Ten digits are the shortest record: count, two address bytes, type and checksum. Each
    // character is tested as well because fromHex skips what is not a hex digit. The order of the
    // tests below matters: bytes[0] is read only once the line is known to have decoded to
    // something.
    bool isHex = line[0] == ':' && hex.size() % 2 == 0 && hex.size() >= 10;
    for (char c : hex) isHex = isHex && std::isxdigit(static_cast<unsigned char>(c));
    if (!isHex || bytes.size() != quint8(bytes[0]) + 5)
      return fail(LineError(lineNo, Tr("not an Intel HEX record.")));
    // The record's own checksum byte is part of the sum, so a good line totals 0: in :00000001FF,
    // 0x01 + 0xFF wraps to 0.
    quint8 sum = 0;
    for (char b : bytes) sum = quint8(sum + quint8(b));
    if (sum != 0) return fail(LineError(lineNo, Tr("wrong checksum.")));
    THexRecord r;
    r.line = lineNo;
    r.type = quint8(bytes[3]);
    r.address = quint16((quint8(bytes[1]) << 8) | quint8(bytes[2]));
    r.data = bytes.mid(4, quint8(bytes[0]));
    switch (r.type) {
      case 0:
        // A nonzero upper address is refused only when a data record follows it, and a later
        // extended record of 0 lifts it again. The end is computed wider than 16 bits: 16 bytes at
        // 0xFFF0 reach exactly 0x10000 and pass, 17 do not.
        if (upper != 0 || r.address + r.data.size() > 0x10000)
          return fail(LineError(lineNo, Tr("addresses above FFFF are not supported.")));
        for (int a = r.address; a < r.address + r.data.size(); ++a) {
          if (used.testBit(a))
            return fail(
                LineError(lineNo, Tr("address %1 is given twice.")
                                      .arg(QString::number(a, 16).rightJustified(4, u'0').toUpper())));
          used.setBit(a);
        }
        // This must stay equal to the bytes held in file.data: THexBlockReader ends on it and
        // ParseBslPatch compares it with the patch size.
        file.dataBytes += int(r.data.size());
        file.data << r;
        break;
      case 1:
        ended = true;
        break;
      case 2:
      case 4:
        if (r.data.size() != 2) return fail(LineError(lineNo, Tr("not an Intel HEX record.")));
        upper = quint32((quint8(r.data[0]) << 8) | quint8(r.data[1]));
        break;
      case 3:
      case 5:
        break;  // where execution starts: nothing to program
      default:
        return fail(
            LineError(lineNo, Tr("unsupported record type %1.").arg(r.type, 2, 16, QLatin1Char('0'))));
    }
  }
  if (!ended) return fail(Tr("The programming file has no end record."));
  if (file.dataBytes == 0) return fail(Tr("The programming file holds no data."));
  return true;
}

bool ReadHexFile(const QString &path, THexFile &file, QString *error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = Tr("Programming file could not be read: ") + f.errorString();
    return false;
  }
  if (f.size() > MaxHexFileBytes) {
    file = THexFile{};
    if (error) *error = Tr("The programming file is too large for a 64 KB image.");
    return false;
  }
  // Asking for one byte over the limit lets the parser's size check catch a file that grew after
  // the test above, instead of parsing it cut short.
  return ParseHexText(f.read(MaxHexFileBytes + 1), file, error);
}

namespace {

// How the published patch begins and ends: enough to tell it from any other
// file the user might name, without carrying the patch itself.
const QByteArray &PatchHead() {
  static const QByteArray b = QByteArray::fromHex("31401A020943B0122A0E");
  return b;
}
const QByteArray &PatchTail() {
  static const QByteArray b = QByteArray::fromHex("BF23E2B30802BC233041");
  return b;
}

QString Spaced(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

}  // namespace

// The first character alone picks the format. The result is assigned after the last check, so a
// refused file leaves the patch empty.
bool ParseBslPatch(const QByteArray &content, QByteArray &patch, QString *error) {
  patch.clear();
  const auto fail = [error](const QString &why) {
    if (error) *error = why;
    return false;
  };
  QByteArray bytes;
  if (content.startsWith(':')) {
    THexFile hex;
    QString why;
    if (!ParseHexText(content, hex, &why)) return fail(Tr("The patch file is not a valid HEX file: ") + why);
    // The start values lie outside the address range on either side, so the first record replaces
    // both. The allowed span is 0x0220 to 0x02E1, which is 194 bytes.
    int low = 0x10000, high = -1;
    for (const THexRecord &r : hex.data) {
      low = std::min(low, int(r.address));
      high = std::max(high, int(r.address + r.data.size()) - 1);
    }
    const auto word = [](int a) { return QString::number(a, 16).rightJustified(4, u'0').toUpper(); };
    if (low < BslPatchAddress || high >= BslPatchAddress + BslPatchSize)
      return fail(
          Tr("The patch file must hold the patch at addresses %1 to %2 and nothing else; "
             "it holds data from %3 to %4.")
              .arg(word(BslPatchAddress), word(BslPatchAddress + BslPatchSize - 1), word(low), word(high)));
    // No address is given twice, so a full count leaves no gap.
    if (hex.dataBytes != BslPatchSize)
      return fail(
          Tr("The patch must hold %1 bytes; the patch file holds %2.").arg(BslPatchSize).arg(hex.dataBytes));
    // Created at full size so that records in any order land by address: one at 0x0230 goes to
    // index 16. Each replacement has equal length, so the size stays 194.
    bytes = QByteArray(BslPatchSize, char(0));
    for (const THexRecord &r : hex.data) bytes.replace(r.address - BslPatchAddress, r.data.size(), r.data);
  } else {
    if (content.size() != BslPatchSize)
      return fail(
          Tr("The patch must hold %1 bytes; the patch file holds %2.").arg(BslPatchSize).arg(content.size()));
    bytes = content;
  }
  if (!bytes.startsWith(PatchHead()))
    return fail(
        Tr("The patch file does not begin as the patch for loader 1.10 does (%1).").arg(Spaced(PatchHead())));
  if (!bytes.endsWith(PatchTail()))
    return fail(
        Tr("The patch file does not end as the patch for loader 1.10 does (%1).").arg(Spaced(PatchTail())));
  patch = bytes;
  return true;
}

bool ReadBslPatch(const QString &path, QByteArray &patch, QString *error) {
  patch.clear();
  QFile f(path);
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
    if (error)
      *error = path.isEmpty() ? Tr("No patch file is named.")
                              : Tr("The patch file could not be read: ") + f.errorString();
    return false;
  }
  // A wrong file, however large, is not read whole.
  if (f.size() > MaxHexFileBytes) {
    if (error)
      *error = Tr("The patch must hold %1 bytes; the patch file holds %2.").arg(BslPatchSize).arg(f.size());
    return false;
  }
  return ParseBslPatch(f.read(MaxHexFileBytes + 1), patch, error);
}

// Continues from record_ and offset_, which carry over between calls, as does the reference to the
// file: it must outlive the reader unchanged. Nine consecutive 16-byte lines from 0x4000 give 128
// bytes at 0x4000, then 16 at 0x4080.
THexBlock THexBlockReader::Next() {
  THexBlock block;
  const QList<THexRecord> &recs = file_.data;
  // Past lines that are used up or hold nothing.
  while (record_ < recs.size() && offset_ >= recs[record_].data.size()) {
    ++record_;
    offset_ = 0;
  }
  // Reached when called again after the last block, or when the file has no data.
  if (record_ >= recs.size()) {
    end_ = true;
    return block;
  }
  block.address = quint16(recs[record_].address + offset_);
  for (;;) {
    const THexRecord &r = recs[record_];
    // With 112 bytes gathered and a 32-byte line next, 16 are taken and offset_ stays at 16, where
    // the next call resumes.
    const int n = std::min<int>(BslMaxBlock - int(block.data.size()), int(r.data.size()) - offset_);
    block.data += r.data.mid(offset_, n);
    offset_ += n;
    taken_ += n;
    if (offset_ < r.data.size() || block.data.size() >= BslMaxBlock || taken_ >= file_.dataBytes) break;
    // The line is used up: the next one goes on in this block only when it
    // follows a full 16-byte line directly.
    if (record_ + 1 >= recs.size()) break;
    const THexRecord &next = recs[record_ + 1];
    // Moving on before the test makes the next line start at its first byte whether it joins this
    // block or opens another; r still refers to the line just used up.
    ++record_;
    offset_ = 0;
    if (r.data.size() != 16 || next.address != r.address + 16) break;
  }
  // The end is flagged together with the last block, so a caller must handle the returned block
  // before it acts on AtEnd().
  if (taken_ >= file_.dataBytes) end_ = true;
  // The added byte is not counted in taken_, so Taken() reports file bytes only. BslMaxBlock is
  // even, so padding cannot exceed it.
  if (block.data.size() % 2) block.data.append(char(0));
  return block;
}

}  // namespace maintenance
