/*
 * Gives a fresh parameter description its starting timeout from the program settings.
 */
#include "params/editpar.h"

#include "core/conversions.h"
#include "core/fcfg.h"

namespace params {

TEditPar TEditPar::Defaults() {
  TEditPar p;
  // The setting is kept as text, so 10000 is passed as the fallback.
  p.Timeout = core::TextToIntDef(core::Settings.ParObec.TimeOutInst.str(), 10000);
  return p;
}

}  // namespace params
