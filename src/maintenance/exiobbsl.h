#pragma once
// Programming an EX-IOB board's MSP430 through the station: the bootstrap
// loader's frames (sent inside class 1 code 0x37 requests), the Intel HEX
// file the firmware comes in, and the way its lines are joined into the
// blocks that are written and read back.

#include <QByteArray>
#include <QList>
#include <QString>

namespace maintenance {

// Sub-commands of the 01 37 request.
enum class TBslSub : quint8 { Enter = 1, Leave = 2, Frame = 3 };

constexpr quint8 BslAck = 0x90;
constexpr quint8 BslNak = 0xA0;
constexpr quint8 BslTimeout = 0xFF;
constexpr quint8 BslDataHeader = 0x80;
constexpr int BslMaxBlock = 128;

// The complement of the XOR of the bytes taken as little-endian words;
// an odd last byte counts as the low byte of a word.
quint16 BslChecksum(const QByteArray &bytes);
// 80 Cmd L L A-low A-high N-low N-high Data, checksum low byte first; L is
// the length of the data plus 4.
QByteArray BslFrame(quint8 command, quint16 address, quint16 count, const QByteArray &data = {});
QByteArray BslMassErase();
// The password of a freshly erased device: its 32 vector bytes, all 0xFF.
QByteArray BslPassword();
QByteArray BslReadVersion();  // 16 bytes at 0x0FF0
// The loader's own version command: the same 16 bytes without the
// password, so before anything is erased. Loaders from 1.50 on know it;
// an older one refuses it.
QByteArray BslTxVersion();
QByteArray BslWriteBlock(quint16 address, const QByteArray &data);
QByteArray BslReadBlock(quint16 address, quint16 count);
QByteArray BslLoadPc(quint16 address);
// The data bytes of the 01 37 request: class, code, sub-command, frame.
QByteArray BslRequest(TBslSub sub, const QByteArray &frame = {});

// The loader's version from the answer to BslReadVersion or BslTxVersion
// (the whole answer from its class byte): its text is the bytes at 0x0FFA and 0x0FFB
// as four upper-case hex digits.
enum class TBslVersion { V161, V110, Unsupported, BadLength };
TBslVersion ParseBslVersion(const QByteArray &answer, QString &text);

// The read-back answer against the block written.
enum class TBlockCheck { Ok, Length, Data };
TBlockCheck VerifyBlock(const QByteArray &answer, quint16 blockLength, const QByteArray &blockData);

// --- The patch a version 1.10 loader needs before it can write flash

// The chip maker publishes it; the user keeps it in a file of its own. It is
// written into RAM at BslPatchAddress after the loader was restarted at
// BslRestartPc, and the program counter is loaded with BslPatchAddress
// before every block.
constexpr int BslPatchSize = 194;
constexpr quint16 BslPatchAddress = 0x0220;
constexpr quint16 BslRestartPc = 0x0C22;

// The patch from a file's content: its 194 bytes raw, or an Intel HEX file
// (the first character a colon) holding those bytes at BslPatchAddress and
// nothing else. Either way they must begin and end as the published patch
// does. False with the reason (size, start, end or address).
bool ParseBslPatch(const QByteArray &content, QByteArray &patch, QString *error);
bool ReadBslPatch(const QString &path, QByteArray &patch, QString *error);

// --- Intel HEX

struct THexRecord {
  int line = 0;  // 1-based line in the file
  quint8 type = 0;
  quint16 address = 0;
  QByteArray data;
};

struct THexFile {
  QList<THexRecord> data;  // the data records in file order
  int dataBytes = 0;
};

// The largest file a 64 KB image can make: every byte on a line of its
// own (15 characters with CR LF), with room for the other records.
constexpr qsizetype MaxHexFileBytes = 1024 * 1024;

// Reads and checks the whole file, line by line: every line a record with
// a correct checksum, data records and one end record last; start-address
// records are ignored and extended-address records accepted only when they
// keep the addresses below 64 KB. An address given by two data records is
// refused, as is a file larger than MaxHexFileBytes. False with the reason
// (naming the line).
bool ParseHexText(const QByteArray &text, THexFile &file, QString *error);
bool ReadHexFile(const QString &path, THexFile &file, QString *error);

struct THexBlock {
  quint16 address = 0;
  QByteArray data;  // even length, at most BslMaxBlock
};

// Walks the data records and hands out the blocks to write: lines of 16
// bytes at consecutive addresses are joined up to 128 bytes, a line of any
// other length ends its block, a longer line is split, and a block of odd
// length gets a 0x00 appended.
class THexBlockReader {
 public:
  explicit THexBlockReader(const THexFile &file) : file_(file) {}
  // The next block; an empty one when the data are exhausted.
  THexBlock Next();
  bool AtEnd() const { return end_; }
  int Taken() const { return taken_; }

 private:
  const THexFile &file_;
  int record_ = 0;
  int offset_ = 0;
  int taken_ = 0;
  bool end_ = false;
};

}  // namespace maintenance
