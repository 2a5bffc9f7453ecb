#pragma once
// The captured traffic behind the traffic display: the bytes, their
// direction attributes and time stamps, and the row layout over them.
// Rows end after CharsOnRow bytes or after a byte equal to the wrap
// character; the wrap index keeps one record per such byte so that a byte's
// row and a row's first byte are found by bisection, never by a scan.

#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace controls {

// One byte equal to the wrap character and the absolute row it stands on.
struct TWrapRecord {
  qint32 Position;
  qint32 Row;
};

// A byte's place in the rows.
struct TRowPos {
  int Row = 0;
  int Column = 0;
};

class ComCapture {
 public:
  static constexpr int NoWrap = 266;  // any value above 255 turns wrapping off

  ComCapture();

  const QByteArray &Chars() const { return chars_; }
  const QByteArray &Attrs() const { return attrs_; }
  const QByteArray &Times() const { return times_; }
  int Count() const { return int(chars_.size()); }

  // Appends Count stamps (4 bytes each), attributes and characters, each from
  // its buffer when given. Returns the byte count of the last write.
  int AppendStreams(const char *chars, const char *attrs, const char *times, int count);
  // Appends Count characters; every one gets the attribute at *attr and the
  // stamp at time when those are given.
  int FillStreams(const char *chars, const char *attr, const char *time, int count);
  // Empties the streams; the wrap index goes back to its first record.
  void Clear();
  // Keeps the bytes from N on; attributes become 0x00 or 0x80 by direction
  // and the time stamps are dropped. N at or above the count empties all.
  void KeepFrom(int n);

  // Replace one stream; replacing the characters rebuilds the wrap index.
  void SetChars(const QByteArray &chars);
  void SetAttrs(const QByteArray &attrs) { attrs_ = attrs; }
  void SetTimes(const QByteArray &times) { times_ = times; }

  int CharsOnRow() const { return charsOnRow_; }
  void SetCharsOnRow(int value);  // values below 1 become 1
  int WrapCharacter() const { return wrapCharacter_; }
  void SetWrapCharacter(int value);
  bool Wrapping() const { return wrapCharacter_ >= 0 && wrapCharacter_ < 256; }

  int RowsTotal() const { return rowsTotal_; }
  // Row and column of byte Pos (Pos may be the count, the place of the next byte).
  TRowPos LocatePosition(int pos) const;
  // The byte at Row and Column, both clamped into the data; a column past a
  // short row's end gives that row's last byte. 0 when empty.
  int LocateRow(int row, int column) const;
  int RowStart(int pos) const { return LocateRow(LocatePosition(pos).Row, 0); }

  // Attribute of byte Pos, 0 when it has none.
  quint8 Attr(int pos) const;
  // Time stamp of byte Pos; false when it has none.
  bool Time(int pos, qint32 &stamp) const;
  // Bit 7 of the attribute: the byte came from the DCE side.
  bool IsDce(int pos) const { return (Attr(pos) & 0x80) != 0; }

  const std::vector<TWrapRecord> &WrapIndex() const { return wraps_; }

 private:
  void AppendWraps(int startPosition);
  void RebuildWraps();
  void RecountRows();
  int GoverningByPosition(int pos) const;
  int GoverningByRow(int row) const;

  QByteArray chars_, attrs_, times_;
  std::vector<TWrapRecord> wraps_;
  int charsOnRow_ = 16;
  int wrapCharacter_ = NoWrap;
  int rowsTotal_ = 0;
};

}  // namespace controls
