#pragma once
#include <QChar>
#include <QString>

namespace controls {

// Whether a row-colour grid draws a cell text as a number (right-aligned):
// trimmed, its first "," taken as the decimal point and the first three
// thousands separators dropped, it reads as a decimal number.
bool IsGridNumber(const QString &text, QChar thousandsSeparator);

}  // namespace controls
