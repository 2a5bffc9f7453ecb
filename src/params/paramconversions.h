#pragma once
// Parameter value texts to the bytes a configuration block holds, and the
// comparison of two value texts by a parameter's kind. Multi-byte values
// are written most significant byte first into the caller's buffer.

#include <QString>
#include <QtGlobal>

#include "params/editpar.h"

namespace params {

// 4 bytes: the trimmed text as a decimal real ("." as point), IEEE single.
// A text that is no number gives 0.
void StrToSingleBytes(const QString &text, quint8 *buffer);
// 4 bytes: seconds since 1970-01-01 00:00:00 of "d.m.yyyy h:m:s" or
// "yyyy-m-d h:m:s"; 0 outside 0..4294967295.
void StrToUnixTimeBytes(const QString &text, quint8 *buffer);
// A text ending in "H" is hexadecimal; otherwise decimal, or hexadecimal
// after "$" or "0x". The valid leading part counts; an empty text is 0.
qint64 StrToInt64H(const QString &text);
void IpStrToBytes(const QString &text, quint8 *buffer);    // 4 bytes
void MacStrToBytes(const QString &text, quint8 *buffer);   // 6 bytes
void HourMinToBytes(const QString &text, quint8 *buffer);  // 2 bytes: minutes
void PutIntBE(qint64 value, quint8 *buffer, int n);
QString PadHexBytes(const QString &text, int n);
void HexPairsToBytes(const QString &text, quint8 *buffer, int n);

// The locale's decimal separator in place of the first "," (or, without
// one, the first ".").
void FixDecimalSeparator(QString &text);
// Text changes as FixDecimalSeparator changes it.
bool TryStrToFloatParam(QString &text, double &value, bool allowSign, bool allowExponent);

bool SameParamValue(const QString &name, const QString &value1, const QString &value2, bool showError);
QString StripCzechDiacritics(const QString &text);
bool SameParamValueByFormat(const TEditPar &par, const QString &value1, const QString &value2, bool typed,
                            bool showError);

// Moves a port parameter's position to the copy of the port that
// ParamSection selects.
void AdjustPortParamPos(const TEditPar &par, TParPos &pos);
// The description's position adjusted to the selected port.
TParPos AdjustedParamPos(const TEditPar &par);

}  // namespace params
