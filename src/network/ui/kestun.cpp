#include "network/ui/kestun.h"

namespace network {

TKestun *Kestun = nullptr;

TKestun::TKestun(QWidget *parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Kestun"));
  setWindowTitle(QStringLiteral("Quendrax"));
  Kestun = this;
}

TKestun::~TKestun() {
  if (Kestun == this) Kestun = nullptr;
}

}  // namespace network
