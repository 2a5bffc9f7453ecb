#include "routing/ui/tftabsou.h"

#include <QDate>

#include "core/ui/tfaktualizace.h"
#include "routing/tabsoucreate.h"

namespace routing {

void TabSouFormCreate() {
  const QDate d = QDate::currentDate();
  DailyUpdateCheck(d.year() * 10000 + d.month() * 100 + d.day(), [] { core::CheckForUpdates(false); });
}

}  // namespace routing
