/*
 * Decodes the board's log records, builds its two request messages, and merges records into the
 * INI history file or reads them back. Reply bytes pass through ParseIoReadReply to
 * DecodeIoRecord; SaveIoHistory and LoadIoHistory work on the same record type. The table kFields
 * drives both saving and loading, so a key's name, conversion and range are stated once.
 * PlatnostCio stands outside the table: on the wire it shares a word with BIN, in the file it has
 * a key of its own.
 */
#include "extconf/iodatalog.h"

#include <QFile>
#include <QRegularExpression>
#include <cstdint>
#include <optional>

#include "core/corelog.h"
#include "core/filelock.h"
#include "core/settingsfile.h"
#include "core/translate.h"
#include "extconf/inidocument.h"

namespace extconf {

namespace {
using core::Tr;

quint32 be(const char *p, int n) {
  quint32 v = 0;
  // The cast to quint8 keeps a byte of 0x80 or more from spreading its sign over v; 01 38 gives
  // 0x0138.
  for (int i = 0; i < n; ++i) v = v << 8 | quint8(p[i]);
  return v;
}

void putBe(QByteArray &out, quint32 v, int n) {
  for (int s = (n - 1) * 8; s >= 0; s -= 8) out.append(char(v >> s));
}

// A history file is small; anything far beyond 5000 sections of 30 keys is not one.
constexpr qint64 MaxHistoryFile = 32 << 20;

// The keys of a record's section, in the order of the record.
struct Field {
  const char *Key;
  // Values pass as qint64, wide enough for signed and unsigned 32-bit forms alike; Set narrows and
  // relies on the caller having tested Lo and Hi.
  qint64 (*Get)(const TIoDataRecord &);
  void (*Set)(TIoDataRecord &, qint64);
  qint64 Lo, Hi;  // what a file may give: 32-bit words are written signed
};
// clang-format off
#define QX_U32(name)                                                     \
  {#name, [](const TIoDataRecord &r) { return qint64(qint32(r.name)); }, \
   [](TIoDataRecord &r, qint64 v) { r.name = quint32(v); }, INT32_MIN, UINT32_MAX}
#define QX_U16(name)                                             \
  {#name, [](const TIoDataRecord &r) { return qint64(r.name); }, \
   [](TIoDataRecord &r, qint64 v) { r.name = quint16(v); }, 0, UINT16_MAX}
#define QX_S16(name)                                             \
  {#name, [](const TIoDataRecord &r) { return qint64(r.name); }, \
   [](TIoDataRecord &r, qint64 v) { r.name = qint16(v); }, INT16_MIN, INT16_MAX}
// Keys count from 1, the array from 0: CIO1 is r.CIO[0]. The argument must be a plain digit, as it
// also becomes part of the key.
#define QX_CIO(i)                                                         \
  {"CIO" #i, [](const TIoDataRecord &r) { return qint64(r.CIO[i - 1]); }, \
   [](TIoDataRecord &r, qint64 v) { r.CIO[i - 1] = quint16(v); }, 0, UINT16_MAX}
// clang-format on
const Field kFields[] = {
    QX_U32(Time),     QX_U16(Alarms),   QX_U16(DC),       QX_U16(BIN),      QX_S16(AN0),      QX_S16(AN1),
    QX_U32(CNT0),     QX_U16(CNT0FAct), QX_U16(CNT0FAvg), QX_U16(CNT0FMin), QX_U16(CNT0FMax), QX_U32(CNT1),
    QX_U16(CNT1FAct), QX_U16(CNT1FAvg), QX_U16(CNT1FMin), QX_U16(CNT1FMax), QX_U16(AC),       QX_S16(Temp),
    QX_CIO(1),        QX_CIO(2),        QX_CIO(3),        QX_CIO(4),        QX_CIO(5),
};
#undef QX_U32
#undef QX_U16
#undef QX_S16
#undef QX_CIO
}  // namespace

// Reads at fixed offsets without a length test, so the caller must hold IoRecordSize bytes at p;
// the last CIO word starts at 46 + 8 = 54 and ends the 56.
TIoDataRecord DecodeIoRecord(const char *p) {
  TIoDataRecord r;
  r.ID = be(p, 4);
  r.Time = be(p + 4, 4);
  r.Alarms = quint16(be(p + 8, 2));
  r.DC = quint16(be(p + 10, 2));
  const quint16 bin = quint16(be(p + 12, 2));
  // One word carries two fields: 0x8005 gives BIN 5 and PlatnostCio true.
  r.BIN = bin & 0x7FFF;
  r.PlatnostCio = bin & 0x8000;
  r.AN0 = qint16(be(p + 14, 2));
  r.AN1 = qint16(be(p + 16, 2));
  r.CNT0 = be(p + 18, 4);
  r.CNT0FAct = quint16(be(p + 22, 2));
  r.CNT0FAvg = quint16(be(p + 24, 2));
  r.CNT0FMin = quint16(be(p + 26, 2));
  r.CNT0FMax = quint16(be(p + 28, 2));
  r.CNT1 = be(p + 30, 4);
  r.CNT1FAct = quint16(be(p + 34, 2));
  r.CNT1FAvg = quint16(be(p + 36, 2));
  r.CNT1FMin = quint16(be(p + 38, 2));
  r.CNT1FMax = quint16(be(p + 40, 2));
  r.AC = quint16(be(p + 42, 2));
  r.Temp = qint16(be(p + 44, 2));
  for (int i = 0; i < 5; ++i) r.CIO[size_t(i)] = quint16(be(p + 46 + 2 * i, 2));
  return r;
}

// First 0 and count 50 give 01 38 00 00 00 32.
QByteArray IoReadRequest(quint16 first, quint16 count) {
  QByteArray out("\x01\x38", 2);
  putBe(out, first, 2);
  putBe(out, count, 2);
  return out;
}

QByteArray IoWriteRequest(quint32 cnt1, quint32 cnt2, quint8 output) {
  QByteArray out("\x01\x39", 2);
  putBe(out, cnt1, 4);
  putBe(out, cnt2, 4);
  out.append(char(output));
  return out;
}

bool ParseIoReadReply(const QByteArray &data, int room, TIoReadReply &reply, QString *error) {
  reply = {};
  const auto fail = [error](const char *why) {
    if (error) *error = Tr(why);
    return false;
  };
  if (data.size() < 8) return fail("The I/O data answer is too short.");
  const char *p = data.constData();
  reply.Groups = quint16(be(p + 4, 2));
  reply.GroupLength = quint16(be(p + 6, 2));
  qsizetype at = 8;
  for (int g = 0; g < reply.Groups; ++g) {
    // Takes whole records until the group's length is reached, so a length of 60 takes two and a
    // length of 0 none.
    for (int read = 0; read < reply.GroupLength; read += IoRecordSize) {
      if (data.size() - at < IoRecordSize)
        return fail("The I/O data answer holds fewer records than it says.");
      if (reply.Records.size() >= room)
        return fail("The I/O log holds 5000 records; further records are ignored.");
      reply.Records << DecodeIoRecord(p + at);
      at += IoRecordSize;
    }
  }
  // The closing ID and time are optional: without 8 more bytes both stay 0 and the answer still
  // counts as good.
  if (data.size() - at >= 8) {
    reply.LastID = be(p + at, 4);
    reply.LastTime = be(p + at + 4, 4);
  }
  return true;
}

bool SaveIoHistory(const QString &path, const QList<TIoDataRecord> &records, QString *error,
                   const std::function<bool()> &givenUp) {
  TIniDocument doc;
  // Every save holds the lock, a new file's first included: two copies
  // making the file at once each keep the other's records.
  core::TFileLock file(path);
  const core::TFileLock::TTaken taken = file.Take(true, core::TFileLock::kDefaultWaitMs, givenUp);
  if (taken == core::TFileLock::TTaken::GivenUp) {
    if (error) error->clear();
    return false;
  }
  // No file could be made or taken: the save cannot write; a file there
  // that cannot be read is another failure.
  if (taken != core::TFileLock::TTaken::Held) {
    if (error) *error = Tr("File ") + path + Tr(" cannot be written: ") + file.LastError();
    return false;
  }
  QByteArray text;
  if (file.Size() > MaxHistoryFile || !file.Read(text)) {
    if (error)
      *error = Tr("File ") + path + Tr(" cannot be read: ") +
               (file.Size() > MaxHistoryFile ? Tr("too large") : file.LastError());
    return false;
  }
  // Parsed without a section limit or key list, so that sections not replaced below are written
  // back with their keys.
  doc.Parse(text);
  for (const TIoDataRecord &r : records) {
    const QString section = QString::number(r.ID);
    // Emptying first removes old keys that the loop below does not set, so a record replaces its
    // section rather than mixing with it.
    doc.ClearSection(section);
    for (const Field &f : kFields)
      doc.SetValue(section, QString::fromLatin1(f.Key), QString::number(f.Get(r)));
    doc.SetValue(section, QStringLiteral("PlatnostCio"),
                 r.PlatnostCio ? QStringLiteral("1") : QStringLiteral("0"));
  }
  QString why;
  if (core::WriteFileSafely(path, doc.Text(), &why)) return true;
  if (error) *error = Tr("File ") + path + Tr(" cannot be written: ") + why;
  // The empty file this made goes again.
  if (file.Created() && text.isEmpty()) file.Remove();
  return false;
}

bool LoadIoHistory(const QString &path, QList<TIoDataRecord> &records, bool *cut, QString *error,
                   QStringList *leftOut) {
  records.clear();
  if (cut) *cut = false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > MaxHistoryFile) {
    if (error) *error = Tr("File ") + path + Tr(" cannot be read: ") + f.errorString();
    return false;
  }
  QStringList keys{QStringLiteral("PlatnostCio")};
  for (const Field &fd : kFields) keys << QString::fromLatin1(fd.Key);
  TIniDocument doc;
  doc.Parse(f.readAll(), MaxIoRecords, keys);
  if (cut) *cut = doc.Cut();
  // Three outcomes: a number, def for text that is no number (a missing key comes as empty text),
  // and nullopt for digits too long for 64 bits, which fits then refuses.
  const auto number = [](const QString &text, qint64 def) -> std::optional<qint64> {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (ok) return v;
    static const QRegularExpression digits(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (digits.match(text).hasMatch()) return std::nullopt;  // a number past 64 bits
    return def;
  };
  // A number past its field's range (a negative DC, AN1=40000) is left out,
  // never wrapped onto another value, and said in the log and to the caller.
  // The 32-bit fields are written signed, so they take either form.
  const auto fits = [](std::optional<qint64> v, qint64 lo, qint64 hi) { return v && *v >= lo && *v <= hi; };
  if (leftOut) leftOut->clear();
  const auto outOfRange = [&path, leftOut](const QString &what) {
    core::CoreLog(path + QStringLiteral(": ") + what + QStringLiteral(" out of range, left out"));
    if (leftOut) *leftOut << what;
  };
  for (const QString &section : doc.Sections()) {
    TIoDataRecord r;
    const std::optional<qint64> id = number(section, 0);
    if (!fits(id, INT32_MIN, UINT32_MAX)) {  // would stand for another record
      outOfRange(u'[' + section + u']');
      continue;
    }
    // A signed form maps onto the unsigned ID: [-1] becomes 4294967295.
    r.ID = quint32(*id);
    // A refused value leaves its field at the default of 0 and the record is still kept, whereas a
    // refused ID above drops the whole section.
    for (const Field &fd : kFields) {
      const QString key = QString::fromLatin1(fd.Key), text = doc.Value(section, key);
      const std::optional<qint64> v = number(text, 0);
      if (fits(v, fd.Lo, fd.Hi))
        fd.Set(r, *v);
      else
        outOfRange(u'[' + section + QStringLiteral("] ") + key + u'=' + text);
    }
    // The table lets BIN through up to 65535, but bit 15 does not belong to it: 32773 becomes 5.
    r.BIN &= 0x7FFF;
    // A missing key counts as 1, hence true. Digits past 64 bits give an empty optional, which
    // compares unequal to 0 and so is true as well.
    r.PlatnostCio = number(doc.Value(section, QStringLiteral("PlatnostCio")), 1) != 0;
    records << r;
  }
  return true;
}

}  // namespace extconf
