#pragma once
// PLCNET: the variable file (".sbx"), the read request of all variables
// (up to 10 memory areas, at most 246 data bytes), the write request of one
// output variable, and the decoding of the answers. Frames are the long
// form 68 L L 68 dest src function ... sum 16, acknowledged by E5; PLC data
// are little-endian.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

namespace extconf {

enum class TSmer : quint8 { sIn, sOut };
enum class TTypProm : quint8 { pNeznam, pBit, pByte, pWord, pDINT, pInt, pFloat };

constexpr int MaxPlcnetParams = 255;
constexpr int MaxPlcnetAreas = 10;
constexpr int MaxPlcnetBytes = 246;
constexpr quint8 PlcnetSourceAddress = 127;

struct TParam {
  QString Jmeno;
  TSmer Smer = TSmer::sOut;
  quint8 DestAddr = 1;
  quint8 Oblast = 2;
  quint16 Offset = 0;
  TTypProm Typ = TTypProm::pNeznam;
  quint8 CisBitu = 0;
  bool toFile = false;
  qint32 HodnotaFile = 0;
  bool JeHodnota = false;
  bool Viditelnost = false;
  double HodnotaCOP2 = 0;
  QString Poznamka;
};

QString TypPromName(TTypProm t);
TTypProm TypPromFromName(const QString &name);
int TypPromSize(TTypProm t);
// Name: Offset=.., Typ=.. (and , Poradi=.. for a bit).
QString DescribePlcnetParam(const TParam &p);

QStringList SplitSbxLine(const QString &text);
// Why (when given) gets a number of a variable of known type outside its
// field: an area, offset or bit number leaves the variable out (an empty
// row), a destination address takes its default.
TParam ParseSbxLine(const QString &line, QString *why = nullptr);

// The lines of a file (Windows-1250). False with the reason when the file
// needs more than 10 areas. Warning names the lines with numbers out of
// range, and says so when lines beyond 255 variables are dropped.
bool ParseSbxText(const QByteArray &bytes, QList<TParam> &params, QString *error = nullptr,
                  QString *warning = nullptr);

struct TPlcnetArea {
  quint8 Oblast = 0;
  quint16 MinOffset = 0xFFFF;
  int PocetByte = 0;  // bytes read from MinOffset
};
// The areas of a read of all variables of known type, in first-seen
// order; each covers the whole of every variable in it.
QList<TPlcnetArea> PlcnetAreas(const QList<TParam> &params);
int PlcnetTotalBytes(const QList<TPlcnetArea> &areas);

QByteArray PlcnetReadFrame(quint8 dest, quint8 src, const QList<TPlcnetArea> &areas);
// Value: the bytes of the variable, least significant first.
QByteArray PlcnetWriteFrame(quint8 dest, quint8 src, quint8 area, quint16 offset, const QByteArray &value);
// The value bytes of a write: BIT gives Original with the bit set or
// cleared; FLOAT takes the number as a single.
QByteArray PlcnetValueBytes(const TParam &p, double value, quint8 original);
// Whether the variable's type holds the value as it is: BYTE 0..255, WORD
// 0..65535, INT and DINT their signed ranges, FLOAT a finite single; BIT
// takes any number (not 0 sets it).
bool PlcnetValueFits(const TParam &p, double value);

// A complete long frame with a correct sum.
bool IsPlcnetFrame(const QByteArray &frame);
// The values of the variables from a read answer of the areas (the
// answer's data from byte 7). Variables whose bytes did not arrive keep
// their value.
void DecodePlcnetRead(const QByteArray &answer, const QList<TPlcnetArea> &areas, QList<TParam> &params);

}  // namespace extconf
