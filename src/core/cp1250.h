#pragma once
// The program's one Windows-1250 codec. Every 8-bit text the program reads
// or writes (settings, parameter descriptions, dictionary, station texts)
// passes through these two functions.

#include <QByteArray>
#include <QString>

namespace core {

// Each byte becomes one character. The five bytes the code page leaves
// undefined (0x81, 0x83, 0x88, 0x90, 0x98) become the control characters
// of the same value, so any bytes survive a way there and back.
QString FromCp1250(const QByteArray &bytes);

// Each character becomes one byte; a character the code page cannot show
// (a surrogate pair counts as one character) becomes '?'.
QByteArray ToCp1250(const QString &text);

// Whether every character of Text has a byte of the code page.
bool FitsCp1250(const QString &text);

// The character of one byte.
char16_t Cp1250ToUnicode(quint8 byte);

}  // namespace core
