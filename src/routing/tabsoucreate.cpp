/*
 * Limits a caller-supplied check to one run per stored day, unless the marker file asks for
 * another.
 */
#include "routing/tabsoucreate.h"

#include <QFile>
#include <QFileInfo>

#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/update.h"

namespace routing {

bool DailyUpdateCheck(int today, const std::function<void()> &check) {
  if (core::Settings.kPovolAktu == 0) return false;
  const QString marker =
      core::FindPathCaseInsensitive(core::UpdateProgramFolder() + QStringLiteral("Verif_par.ini"));
  if (today == core::Settings.kDatumAktu && !QFileInfo::exists(marker)) return false;
  // Stored before the check runs, so the day counts as used whatever the check does.
  core::Settings.kDatumAktu = today;
  if (check) check();
  if (QFileInfo::exists(marker)) QFile::remove(marker);
  return true;
}

}  // namespace routing
