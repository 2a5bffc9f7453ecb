#pragma once
// Text files the user picks, read as the program's 8-bit text.

#include <QByteArray>

namespace core {

// A file another tool saved with a byte order mark (UTF-8, or UTF-16 as
// Notepad's "Unicode") is read in its own encoding and given back as
// Windows-1250 bytes without the mark; any other file is given back as it is.
QByteArray Cp1250OfTextFile(const QByteArray &bytes);

}  // namespace core
