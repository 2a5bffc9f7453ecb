/*
 * Rejects an assignment no override handled, naming both actual classes through the virtual
 * ClassName.
 */
#include "core/persistent.h"

#include "core/converterror.h"

namespace core {

void TPersistent::Assign(const TPersistent &source) {
  throw ConvertError(ConvertError::Conversion,
                     QStringLiteral("Cannot assign a %1 to a %2").arg(source.ClassName(), ClassName()));
}

}  // namespace core
