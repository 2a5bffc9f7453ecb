#pragma once
// The I/O log of an EX-IOB board: its 56-byte records, the service
// messages 01 38 (read records) and 01 39 (set counters and the output),
// and the history file (".da4", one INI section per record ID).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <functional>

namespace extconf {

constexpr int IoRecordSize = 56;
constexpr int MaxIoRecords = 5000;
constexpr quint32 IoCounterUnchanged = 0xFFFFFFFF;
constexpr quint8 IoOutputUnchanged = 0xFF;

struct TIoDataRecord {
  quint32 ID = 0;
  quint32 Time = 0;  // seconds since 1970; 0 = empty record
  quint16 Alarms = 0;
  quint16 DC = 0;   // 0.01 V
  quint16 BIN = 0;  // bits 0..14
  qint16 AN0 = 0, AN1 = 0;
  quint32 CNT0 = 0;
  quint16 CNT0FAct = 0, CNT0FAvg = 0, CNT0FMin = 0, CNT0FMax = 0;
  quint32 CNT1 = 0;
  quint16 CNT1FAct = 0, CNT1FAvg = 0, CNT1FMin = 0, CNT1FMax = 0;
  quint16 AC = 0;   // 0.01 V
  qint16 Temp = 0;  // 0.1 degree
  std::array<quint16, 5> CIO{};
  bool PlatnostCio = false;  // bit 15 of BIN on the wire
  bool operator==(const TIoDataRecord &) const = default;
};

// 56 bytes, big-endian.
TIoDataRecord DecodeIoRecord(const char *bytes);

QByteArray IoReadRequest(quint16 first, quint16 count);
QByteArray IoWriteRequest(quint32 cnt1, quint32 cnt2, quint8 output);

struct TIoReadReply {
  quint16 Groups = 0;
  quint16 GroupLength = 0;
  QList<TIoDataRecord> Records;
  quint32 LastID = 0, LastTime = 0;
};
// Data from the class byte. Records are read group by group while the
// group's bytes read are fewer than its length, never past the received
// bytes and never beyond Room records; False with the reason when the
// reply claims more than arrived or than fits (what fitted is kept).
bool ParseIoReadReply(const QByteArray &data, int room, TIoReadReply &reply, QString *error = nullptr);

// The records merged into the file by ID (other sections stay, in their
// order), a new file made when there is none. Read and written under the
// file's lock: what another program copy saves into it meanwhile, a new
// file included, stays. GivenUp ends the wait for that lock (then False
// with no reason).
bool SaveIoHistory(const QString &path, const QList<TIoDataRecord> &records, QString *error = nullptr,
                   const std::function<bool()> &givenUp = {});
// The file's sections in file order, at most MaxIoRecords (Cut set when
// there were more). LeftOut gets each value past its field's range, which
// was left out ("[7] DC=70000").
bool LoadIoHistory(const QString &path, QList<TIoDataRecord> &records, bool *cut = nullptr,
                   QString *error = nullptr, QStringList *leftOut = nullptr);

}  // namespace extconf
