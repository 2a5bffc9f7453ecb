#pragma once
// Numbers to the texts windows, logs and files show, and texts back to
// numbers. Hex digits written are upper case; hex digits read may be either.
// Only TextToCardinal, StrHToCardinal (ConvertError::Range) and
// HexTextToBytes (ConvertError::Conversion) raise.
//
// Texts are QString. Where the 8-bit form of a function behaves differently
// from the wide one, or works on raw bytes, a QByteArray overload exists.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <utility>

#include "core/converterror.h"

namespace core {

// --- numbers to text
QString ByteToHex(quint8 value);                  // 10 -> "0A"
QString WordToHex(quint16 value);                 // four digits
QString LongToHex(quint32 value);                 // eight digits
QString WordToHexH(quint16 value);                // 255 -> "00FFH"
QString BytesToHexText(const QByteArray &bytes);  // two digits per byte
QString IntToText(qint32 value);
QString IntToTwoDigits(qint32 value);          // 7 -> "07"; 12, 123, -5 unchanged
QString IntToText3(quint16 value);             // right-aligned in 3
QString IntToPadded(qint32 value, int width);  // blanks in front up to width
QString FloatToText(double value);
QString BoolToDigit(bool value);  // "1" / "0"
quint8 ByteToBcd(quint8 value);
quint8 BcdToByte(quint8 value);
QString FormatDataQ(quint8 value);  // 0 -> "  0-0 ", 0x25 -> "  5-02"
quint16 StripLengthFlags(quint16 value);

// --- text to numbers
// The leading number (decimal, or hex after "$", "x", "0x"); never fails.
qint32 TextToInt(const QString &text);
qint32 TextToInt(QStringView text);
qint32 TextToInt(const QByteArray &text);
// The whole text must be a number (leading blanks allowed), else Def.
qint32 TextToIntDef(const QString &text, qint32 def);
qint32 TextToIntDef(QStringView text, qint32 def);
qint32 TextToIntDef(const QByteArray &text, qint32 def);
// The same rule as TextToIntDef: False, Value unchanged, when not a number.
bool TryTextToInt(const QString &text, qint32 &value);
// Whether Value is a value of T. A number read from a file that does not fit
// its field is left out or read as none, never wrapped.
template <class T>
constexpr bool FitsIn(qint64 value) {
  return std::in_range<T>(value);
}
// 8-bit form: trailing blanks removed first (never the last character).
quint32 TextToCardinal(const QByteArray &text);
// Wide form: trimmed at both ends.
quint32 TextToCardinal(const QString &text);
// A last "H" becomes a "0x" prefix; then TextToCardinal without trimming.
quint32 StrHToCardinal(const QString &text);
quint32 StrHToCardinal(const QByteArray &text);
double TextToFloat(const QString &text);
double TextToFloat(const QByteArray &text);
quint8 HexDigitValue(QChar c);  // any other character 0
quint8 HexDigitValue(char c);
quint8 HexPairToByte(const QString &text);
quint8 HexPairToByte(const QByteArray &text);
// Each pair of hex digits becomes one character; an odd last digit is dropped.
QByteArray HexToBinary(const QByteArray &text);
QString HexToBinary(const QString &text);
// Odd length: empty; a pair that is not two hex digits: ConvertError.
QByteArray HexTextToBytes(const QByteArray &text);
// n hex pairs (1..4) as decimal, right-aligned in 2n + 1.
QString HexToDecimalText(const QString &text, int n);
// Dotted IPv4 address, first part in the high byte.
bool StrToIp(const QString &text, quint32 &value);
bool StrToIp(const QByteArray &text, quint32 &value);
// a.b.c*d (without "*": a.b.c, c taken twice).
bool DlmsTextToLong(const QString &text, quint32 &value);
bool DlmsTextToLong(const QByteArray &text, quint32 &value);

// --- text utilities
// Without leading and trailing characters below 0x21.
QByteArray TrimBlanks(const QByteArray &text);
QString TrimBlanks(const QString &text);
QByteArray PadRight(const QByteArray &text, int width);
QString PadRight(const QString &text, int width);
QString PadLeft(const QString &text, int width);
// Only a..z change.
QByteArray UpperText(const QByteArray &text);
QString UpperText(const QString &text);

}  // namespace core
