/*
 * Walks through a block's fields with a cursor that borrows the caller's buffer and keeps a
 * position and a count of bytes left. A field of non-zero length first asks take() for its bytes,
 * then touches the buffer, then calls advance(), so position and count move together. Words go
 * high byte first, and writes change the buffer in place without making it longer.
 */
#include "extconf/blockcursor.h"

#include "core/cp1250.h"

namespace extconf {

namespace {
// True when N bytes may be taken; otherwise the cursor is spent.
bool take(TBlockCursor &c, int n) {
  if (n < 0 || !c.Buf || c.Remaining < n || c.Pos + n > c.Buf->size()) {
    c.Remaining = 0;
    return false;
  }
  return true;
}
void advance(TBlockCursor &c, int n) {
  c.Pos += n;
  c.Remaining = quint16(c.Remaining - n);
}
}  // namespace

// Remaining is 16 bits wide, hence the limit. The cursor only points to the buffer, which must
// outlive it.
TBlockCursor BlockCursor(QByteArray &buf) { return {&buf, 0, quint16(qMin<qsizetype>(buf.size(), 0xFFFF))}; }

quint8 BufGetByte(TBlockCursor &c) {
  if (!take(c, 1)) return 0;
  const quint8 v = quint8(c.Buf->at(c.Pos));
  advance(c, 1);
  return v;
}

quint16 BufGetWord(TBlockCursor &c) {
  if (!take(c, 2)) return 0;
  const quint16 v = quint16(quint8(c.Buf->at(c.Pos)) << 8 | quint8(c.Buf->at(c.Pos + 1)));
  advance(c, 2);
  return v;
}

void BufGetBcd(TBlockCursor &c, int n, QString &text) {
  text.clear();
  if (n == 0 || !take(c, n)) return;
  for (int i = 0; i < n; ++i) {
    const quint8 b = quint8(c.Buf->at(c.Pos + i));
    // Half-bytes A to F are filler and give no character: 12 3F reads as "123".
    if ((b >> 4) < 10) text += QChar(u'0' + (b >> 4));
    if ((b & 0x0F) < 10) text += QChar(u'0' + (b & 0x0F));
  }
  advance(c, n);
}

void BufGetText(TBlockCursor &c, int n, QString &text) {
  text.clear();
  if (n == 0 || !take(c, n)) return;
  const QByteArray field = c.Buf->mid(c.Pos, n);
  const qsizetype zero = field.indexOf('\0');
  text = core::FromCp1250(zero < 0 ? field : field.left(zero));
  advance(c, n);
}

void BufPutByte(TBlockCursor &c, quint8 value) {
  if (!take(c, 1)) return;
  (*c.Buf)[c.Pos] = char(value);
  advance(c, 1);
}

void BufPutWord(TBlockCursor &c, quint16 value) {
  if (!take(c, 2)) return;
  (*c.Buf)[c.Pos] = char(value >> 8);
  (*c.Buf)[c.Pos + 1] = char(value);
  advance(c, 2);
}

// Characters other than digits are skipped and missing digits become F: "12-3" in three bytes
// gives 12 3F FF. Digits beyond 2 * n are dropped.
void BufPutBcd(TBlockCursor &c, const QString &text, int n) {
  if (n == 0 || !take(c, n)) return;
  qsizetype at = 0;
  const auto nextDigit = [&]() -> int {
    while (at < text.size()) {
      const QChar ch = text[at++];
      if (ch >= u'0' && ch <= u'9') return ch.unicode() - u'0';
    }
    return 0x0F;
  };
  for (int i = 0; i < n; ++i) {
    const int high = nextDigit();
    const int low = nextDigit();
    (*c.Buf)[c.Pos + i] = char(high << 4 | low);
  }
  advance(c, n);
}

void BufPutText(TBlockCursor &c, const QString &text, int n) {
  if (n == 0 || !take(c, n)) return;
  const QByteArray bytes = core::ToCp1250(text).left(n);
  // A text that fills all n bytes gets no closing zero; BufGetText then takes the whole field.
  for (int i = 0; i < n; ++i) (*c.Buf)[c.Pos + i] = i < bytes.size() ? bytes[i] : '\0';
  advance(c, n);
}

}  // namespace extconf
