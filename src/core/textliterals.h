#pragma once
// A text from a u"" literal.

#include <QString>

namespace core {

inline QString S(const char16_t *text) { return QString::fromUtf16(text); }

}  // namespace core
