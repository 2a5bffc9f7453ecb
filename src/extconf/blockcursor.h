#pragma once
// Reading and writing the fields of a configuration block in order. A
// routine that finds fewer bytes left than it needs sets Remaining to 0 and
// reads 0 / an empty text or writes nothing, so a short block never leads
// to an access beyond its end.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace extconf {

struct TBlockCursor {
  QByteArray *Buf = nullptr;
  qsizetype Pos = 0;
  quint16 Remaining = 0;
};

// A cursor over the whole of Buf (at most 65535 bytes).
TBlockCursor BlockCursor(QByteArray &buf);

quint8 BufGetByte(TBlockCursor &c);
quint16 BufGetWord(TBlockCursor &c);
void BufGetBcd(TBlockCursor &c, int n, QString &text);
void BufGetText(TBlockCursor &c, int n, QString &text);
void BufPutByte(TBlockCursor &c, quint8 value);
void BufPutWord(TBlockCursor &c, quint16 value);
void BufPutBcd(TBlockCursor &c, const QString &text, int n);
void BufPutText(TBlockCursor &c, const QString &text, int n);

}  // namespace extconf
