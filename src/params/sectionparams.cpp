/*
 * Holds two global name lists; names are cut to 255 characters, and additions stop at 65535,
 * Count's largest value.
 */
#include "params/sectionparams.h"

namespace params {

TSectionParamTable BasicSectionParams;
TSectionParamTable ExtendedSectionParams;

void TSectionParamTable::Clear() {
  Entries.clear();
  Count = 0;
}

void TSectionParamTable::Add(const QString &name) {
  if (Count == 0xFFFF) return;
  Entries.append(TSectionParam{name.left(255)});
  Count = quint16(Entries.size());
}

}  // namespace params
