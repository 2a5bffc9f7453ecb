#include "params/ui/valuedialog.h"

namespace params {

QString TValueDialog::Heading(const TEditPar &par, bool always) {
  if (par.Jednotka.isEmpty() && !always) return par.Popis;
  return par.Popis + QStringLiteral(" [") + par.Jednotka + u']';
}

}  // namespace params
