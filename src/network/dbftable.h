#pragma once
// A dBASE III table held in memory. Character fields are kept as raw bytes:
// the old network tables store binary frames in them, so nothing is cut at a
// zero byte, trimmed or translated on the way in or out.

#include <QByteArray>
#include <QList>
#include <QString>

namespace network {

struct TDbfField {
  QByteArray Name;  // as stored, at most 10 characters
  char Type = 'C';
  int Width = 0;
  int Decimals = 0;
  int Offset = 0;  // in the record, the deletion flag at 0
};

enum class TDbfParse { Complete, Incomplete, Bad };

// Longest table file read; the old networks are a few hundred records.
constexpr qint64 MaxDbfFileBytes = 64 * 1024 * 1024;

class TDbfTable {
 public:
  // Reads a table image. Incomplete: the file ends inside the header;
  // records cut short at the end are dropped. Records marked deleted are
  // not shown, as the old program did not show them.
  static TDbfParse Parse(const QByteArray &bytes, TDbfTable &table, QString *error = nullptr);
  bool Load(const QString &path, QString *error = nullptr);
  // Writes the whole table through a temporary file that replaces path.
  bool Save(const QString &path, QString *error = nullptr) const;
  QByteArray Image() const;

  // An empty table of the given fields (offsets are computed).
  static TDbfTable WithFields(const QList<TDbfField> &fields);

  const QList<TDbfField> &Fields() const { return fields_; }
  int FieldCount() const { return int(fields_.size()); }
  int FieldIndex(const QByteArray &name) const;  // case-insensitive; -1 when absent
  int RecordCount() const { return int(records_.size()); }
  int RecordLength() const { return recordLength_; }

  QByteArray Raw(int record, int field) const;
  // Fills the field from data, cut to its width and padded with fill.
  void SetRaw(int record, int field, const QByteArray &data, char fill = '\0');
  // The field's bytes with every NUL removed (blanks kept).
  QByteArray Text(int record, int field) const;
  void SetText(int record, int field, const QByteArray &text) { SetRaw(record, field, text, ' '); }
  void AppendRecord();

  // Header date bytes (year - 1900, month, day); kept as read.
  void SetDate(quint8 y, quint8 m, quint8 d) { date_[0] = y, date_[1] = m, date_[2] = d; }

 private:
  QList<TDbfField> fields_;
  QList<QByteArray> records_;  // each RecordLength bytes, flag first
  int recordLength_ = 1;
  quint8 version_ = 0x03;
  quint8 date_[3] = {0, 1, 1};
};

}  // namespace network
