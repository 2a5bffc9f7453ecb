/*
 * Keeps characters with parallel attributes and time stamps, and maps positions to display rows
 * and back. Appending scans only the new characters and records the position and row of each wrap
 * character. Lookups binary-search these records, so they must stay ascending in both fields
 * behind a sentinel at -1, -1, which makes the first row 0. A change of characters, width or wrap
 * character must also refresh the records and rowsTotal_.
 */
#include "controls/comcapture.h"

#include <algorithm>

namespace controls {

ComCapture::ComCapture() { wraps_.push_back({-1, -1}); }

// Null streams are skipped. The result counts bytes of the last stream written: 5 stamps alone
// give 20, but 5 once attributes or characters come too.
int ComCapture::AppendStreams(const char *chars, const char *attrs, const char *times, int count) {
  if (count <= 0) return 0;
  int written = 0;
  if (times) {
    times_.append(times, qsizetype(count) * 4);
    written = count * 4;
  }
  if (attrs) {
    attrs_.append(attrs, count);
    written = count;
  }
  if (chars) {
    const int start = Count();
    chars_.append(chars, count);
    written = count;
    AppendWraps(start);
  }
  return written;
}

// Here attr and time point to one value repeated for the block, while chars still supplies count
// characters.
int ComCapture::FillStreams(const char *chars, const char *attr, const char *time, int count) {
  if (count <= 0 || !chars) return 0;
  if (time)
    for (int i = 0; i < count; ++i) times_.append(time, 4);
  if (attr) attrs_.append(qsizetype(count), *attr);
  const int start = Count();
  chars_.append(chars, count);
  AppendWraps(start);
  return count;
}

void ComCapture::Clear() {
  chars_.clear();
  attrs_.clear();
  times_.clear();
  wraps_.assign(1, {-1, -1});
  rowsTotal_ = 0;
}

void ComCapture::KeepFrom(int n) {
  n = std::max(n, 0);
  if (n >= Count()) {
    Clear();
    return;
  }
  // Copied before Clear empties the sources. Only the top attribute bit survives and stamps are
  // dropped, even when n is 0.
  QByteArray chars = chars_.mid(n);
  QByteArray attrs(chars.size(), '\0');
  for (int i = 0; i < chars.size(); ++i) attrs[i] = char(Attr(n + i) & 0x80);
  Clear();
  AppendStreams(chars.constData(), attrs.constData(), nullptr, int(chars.size()));
}

void ComCapture::SetChars(const QByteArray &chars) {
  chars_ = chars;
  RebuildWraps();
}

// Wrap positions do not depend on the width, so rows are recomputed without a scan. The minimum of
// 1 keeps the divisions defined.
void ComCapture::SetCharsOnRow(int value) {
  value = std::max(value, 1);
  if (value == charsOnRow_) return;
  charsOnRow_ = value;
  // The rows of every record follow from the previous one.
  for (size_t n = 1; n < wraps_.size(); ++n)
    wraps_[n].Row = wraps_[n - 1].Row + (wraps_[n].Position - wraps_[n - 1].Position - 1) / charsOnRow_ + 1;
  RecountRows();
}

void ComCapture::SetWrapCharacter(int value) {
  if (value == wrapCharacter_) return;
  wrapCharacter_ = value;
  RebuildWraps();
}

void ComCapture::RebuildWraps() {
  wraps_.assign(1, {-1, -1});
  AppendWraps(0);
}

void ComCapture::AppendWraps(int startPosition) {
  if (Wrapping()) {
    const char w = char(wrapCharacter_);
    const char *data = chars_.constData();
    const int count = Count();
    TWrapRecord last = wraps_.back();
    for (int p = std::max(startPosition, 0); p < count; ++p) {
      if (data[p] != w) continue;
      // With 10 characters on a row, a first wrap at 12 gets row -1 + 12 / 10 + 1 = 1.
      last = {p, last.Row + (p - last.Position - 1) / charsOnRow_ + 1};
      wraps_.push_back(last);
    }
  }
  RecountRows();
}

void ComCapture::RecountRows() {
  const int count = Count();
  if (!Wrapping()) {
    rowsTotal_ = (count + charsOnRow_ - 1) / charsOnRow_;
    return;
  }
  const TWrapRecord &last = wraps_.back();
  rowsTotal_ = last.Row + 1;
  // With that wrap at 12 and 25 characters, 12 remain and add two rows to the first two.
  const int rest = count - last.Position - 1;
  if (rest > 0) rowsTotal_ += (rest + charsOnRow_ - 1) / charsOnRow_;
}

// Index of the last record with Position below pos.
int ComCapture::GoverningByPosition(int pos) const {
  auto it = std::lower_bound(wraps_.begin(), wraps_.end(), pos,
                             [](const TWrapRecord &r, int p) { return r.Position < p; });
  return int(it - wraps_.begin()) - 1;
}

// Index of the last record with Row below row.
int ComCapture::GoverningByRow(int row) const {
  auto it = std::lower_bound(wraps_.begin(), wraps_.end(), row,
                             [](const TWrapRecord &r, int w) { return r.Row < w; });
  return int(it - wraps_.begin()) - 1;
}

TRowPos ComCapture::LocatePosition(int pos) const {
  pos = std::max(pos, 0);
  if (!Wrapping()) return {pos / charsOnRow_, pos % charsOnRow_};
  // The search is strict, so a wrap character belongs to the row it ends.
  const TWrapRecord &r = wraps_[std::max(GoverningByPosition(pos), 0)];
  const int offset = pos - r.Position - 1;
  return {offset / charsOnRow_ + r.Row + 1, offset % charsOnRow_};
}

int ComCapture::LocateRow(int row, int column) const {
  const int count = Count();
  if (count == 0) return 0;
  if (qint64(row) * charsOnRow_ + column <= 0) row = column = 0;
  row = std::clamp(row, 0, std::max(rowsTotal_ - 1, 0));
  column = std::clamp(column, 0, charsOnRow_ - 1);
  if (!Wrapping()) return std::clamp(row * charsOnRow_ + column, 0, count - 1);
  const int k = std::max(GoverningByRow(row), 0);
  const TWrapRecord &r = wraps_[k];
  int byte = r.Position + (row - r.Row - 1) * charsOnRow_ + column + 1;
  // A column beyond a short row stops at its wrap: row 1, column 7 computes 17 but returns 12.
  const int limit = size_t(k + 1) < wraps_.size() ? wraps_[k + 1].Position : count - 1;
  return std::min(byte, limit);
}

quint8 ComCapture::Attr(int pos) const { return pos >= 0 && pos < attrs_.size() ? quint8(attrs_[pos]) : 0; }

bool ComCapture::Time(int pos, qint32 &stamp) const {
  const qsizetype at = qsizetype(pos) * 4;
  if (pos < 0 || at + 4 > times_.size()) return false;
  const auto *b = reinterpret_cast<const uchar *>(times_.constData() + at);
  // Least significant byte first: 01 02 00 00 reads as 513.
  stamp = qint32(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
  return true;
}

}  // namespace controls
