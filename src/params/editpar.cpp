#include "params/editpar.h"

namespace params {

QList<TSeznamParametru> ParamFiles;

}  // namespace params
