#include "core/translate.h"

namespace core {

QString TranslateText(const QString &text) { return text; }

}  // namespace core
