/*
 * Converts fixed-width dBASE tables between file bytes and a list of records, each held as one raw
 * byte string. Load reads a file and hands it to Parse; Save writes what Image builds. Values are
 * reached through a field's Offset and Width, so these and recordLength_ must agree with the
 * length of each stored record. Parse and WithFields set up that layout, and AppendRecord and
 * SetRaw keep to it.
 */
#include "network/dbftable.h"

#include <QFile>
#include <QSaveFile>

namespace network {

namespace {

// The quint8 casts stop a byte of 0x80 or more from being sign-extended into the higher bytes. The
// caller makes sure that four bytes exist at the position.
quint32 Le32(const QByteArray &b, int at) {
  return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
         quint32(quint8(b[at + 3])) << 24;
}
quint16 Le16(const QByteArray &b, int at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }
void PutLe(QByteArray &b, int at, quint32 v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void TableFail(QString *error, const QString &why) {
  if (error) *error = why;
}

}  // namespace

// The table is cleared first, so a failed parse loses its former content and may leave some
// fields, but no records.
TDbfParse TDbfTable::Parse(const QByteArray &bytes, TDbfTable &table, QString *error) {
  table = TDbfTable();
  if (bytes.size() > MaxDbfFileBytes) {
    TableFail(error, QStringLiteral("the table is longer than %1 bytes").arg(MaxDbfFileBytes));
    return TDbfParse::Bad;
  }
  if (bytes.size() < 32) {
    TableFail(error, QStringLiteral("the table header is incomplete"));
    return TDbfParse::Incomplete;
  }
  const quint8 version = quint8(bytes[0]);
  if ((version & 0x07) != 0x03) {
    TableFail(error,
              QStringLiteral("not a dBASE table (version byte %1)").arg(version, 2, 16, QLatin1Char('0')));
    return TDbfParse::Bad;
  }
  const quint32 count = Le32(bytes, 4);
  const int headerLength = Le16(bytes, 8);
  const int recordLength = Le16(bytes, 10);
  // 33 is the fixed 32 bytes plus the end mark of the field list. A record length of at least 1
  // also keeps the division below from dividing by zero.
  if (headerLength < 33 || recordLength < 1) {
    TableFail(error, QStringLiteral("the table header is damaged"));
    return TDbfParse::Bad;
  }
  if (bytes.size() < headerLength) {
    TableFail(error, QStringLiteral("the table header is incomplete"));
    return TDbfParse::Incomplete;
  }
  table.version_ = version;
  table.date_[0] = quint8(bytes[1]), table.date_[1] = quint8(bytes[2]), table.date_[2] = quint8(bytes[3]);
  // Positions are summed from the widths, after the flag byte: widths 10 and 5 start at 1 and 11
  // and end at 16.
  int offset = 1;
  for (int at = 32; at + 32 <= headerLength && bytes[at] != '\x0D'; at += 32) {
    TDbfField f;
    QByteArray name = bytes.mid(at, 11);
    const int nul = name.indexOf('\0');
    if (nul >= 0) name.truncate(nul);
    f.Name = name.trimmed();
    f.Type = bytes[at + 11];
    f.Width = quint8(bytes[at + 16]);
    f.Decimals = quint8(bytes[at + 17]);
    f.Offset = offset;
    if (f.Name.isEmpty() || f.Width == 0) {
      TableFail(error, QStringLiteral("field %1 of the table is damaged").arg(table.fields_.size() + 1));
      return TDbfParse::Bad;
    }
    offset += f.Width;
    table.fields_.append(f);
  }
  if (table.fields_.isEmpty() || offset > recordLength) {
    TableFail(error, QStringLiteral("the table's fields do not fit its record length"));
    return TDbfParse::Bad;
  }
  table.recordLength_ = recordLength;
  // Only whole records count: 35 bytes left with a record length of 16 give 2, even when the
  // header promises more.
  const qint64 available = (bytes.size() - headerLength) / recordLength;
  const qint64 n = qMin<qint64>(count, available);
  for (qint64 i = 0; i < n; ++i) {
    QByteArray rec = bytes.mid(headerLength + i * recordLength, recordLength);
    // Record numbers count the kept records, so they can differ from the places in the file.
    if (rec[0] == '*') continue;
    table.records_.append(rec);
  }
  return TDbfParse::Complete;
}

bool TDbfTable::Load(const QString &path, QString *error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    TableFail(error, QStringLiteral("%1: %2").arg(path, f.errorString()));
    return false;
  }
  // Checked before readAll, so an oversized file is not loaded into memory; the table keeps its
  // content in this case.
  if (f.size() > MaxDbfFileBytes) {
    TableFail(error, QStringLiteral("%1: the table is longer than %2 bytes").arg(path).arg(MaxDbfFileBytes));
    return false;
  }
  QString why;
  if (Parse(f.readAll(), *this, &why) != TDbfParse::Complete) {
    TableFail(error, QStringLiteral("%1: %2").arg(path, why));
    return false;
  }
  return true;
}

QByteArray TDbfTable::Image() const {
  const int headerLength = 32 + 32 * int(fields_.size()) + 1;
  QByteArray out(headerLength, '\0');
  out[0] = char(version_);
  out[1] = char(date_[0]), out[2] = char(date_[1]), out[3] = char(date_[2]);
  PutLe(out, 4, quint32(records_.size()), 4);
  PutLe(out, 8, quint32(headerLength), 2);
  PutLe(out, 10, quint32(recordLength_), 2);
  for (int i = 0; i < fields_.size(); ++i) {
    const TDbfField &f = fields_[i];
    const int at = 32 + 32 * i;
    // At most 10 characters are copied, so the eleventh name byte stays zero and ends the name.
    for (int k = 0; k < qMin<int>(10, f.Name.size()); ++k) out[at + k] = f.Name[k];
    out[at + 11] = f.Type;
    PutLe(out, at + 12, quint32(f.Offset), 4);
    out[at + 16] = char(f.Width);
    out[at + 17] = char(f.Decimals);
  }
  out[headerLength - 1] = '\x0D';
  for (const QByteArray &r : records_) out += r;
  out += '\x1A';
  return out;
}

bool TDbfTable::Save(const QString &path, QString *error) const {
  QSaveFile f(path);
  const QByteArray image = Image();
  // Until commit succeeds the file at path stays as it was; a short write skips the commit.
  if (!f.open(QIODevice::WriteOnly) || f.write(image) != image.size() || !f.commit()) {
    TableFail(error, QStringLiteral("%1: %2").arg(path, f.errorString()));
    return false;
  }
  return true;
}

// Offsets in the given fields are ignored: widths 3 and 4 give offsets 1 and 4 and a record length
// of 8.
TDbfTable TDbfTable::WithFields(const QList<TDbfField> &fields) {
  TDbfTable t;
  int offset = 1;
  for (TDbfField f : fields) {
    f.Offset = offset;
    offset += f.Width;
    t.fields_.append(f);
  }
  t.recordLength_ = offset;
  return t;
}

int TDbfTable::FieldIndex(const QByteArray &name) const {
  for (int i = 0; i < fields_.size(); ++i)
    if (fields_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QByteArray TDbfTable::Raw(int record, int field) const {
  if (record < 0 || record >= records_.size() || field < 0 || field >= fields_.size()) return {};
  return records_[record].mid(fields_[field].Offset, fields_[field].Width);
}

void TDbfTable::SetRaw(int record, int field, const QByteArray &data, char fill) {
  if (record < 0 || record >= records_.size() || field < 0 || field >= fields_.size()) return;
  const TDbfField &f = fields_[field];
  QByteArray value = data.left(f.Width);
  // With the padding the value has exactly the field's width, so the replacement below moves no
  // later field and keeps the record length.
  value.append(QByteArray(f.Width - value.size(), fill));
  records_[record].replace(f.Offset, f.Width, value);
}

QByteArray TDbfTable::Text(int record, int field) const {
  QByteArray t = Raw(record, field);
  t.replace('\0', QByteArray());
  return t;
}

// The blank first byte is the deletion flag of a record that is not deleted.
void TDbfTable::AppendRecord() { records_.append(QByteArray(recordLength_, ' ')); }

}  // namespace network
