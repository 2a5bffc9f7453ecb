#pragma once
// Run-time translation of user texts through the dictionary beside the program.
#include <QString>

namespace core {

// The translation of Text, or Text itself when the dictionary has none.
QString TranslateText(const QString &text);

}  // namespace core
