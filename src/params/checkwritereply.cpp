/*
 * Judges a station's answer to a write and gives the station link its lookups into the module
 * table. InstallLinkReplyServices only registers the callbacks; they run later, when the link
 * calls them, and search ModuleTable anew each time, so they follow its current content.
 */
#include "params/checkwritereply.h"

#include "core/dialoghost.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "core/waits.h"
#include "link/connection.h"
#include "link/requestengine.h"
#include "params/configwrite.h"
#include "params/moduletable.h"
#include "params/stationimage.h"

namespace params {

void CheckWriteReply(quint8 status, bool &ok, bool showSaved, quint16 &errorCode, bool checkBlocks) {
  // Ok is left untouched for a non-zero status, so the caller has to start it at false.
  if (status == 255) {
    errorCode = status;
    core::ShowError(core::TranslateText(QStringLiteral("No writing confirmation.")));
  } else if (status != 0) {
    errorCode = status;
    core::ShowError(qlink::StatusText(status));
  } else {
    ok = true;
    QString text;
    if (checkBlocks && BcInfo.CelkemBCKonfiguraci > 0 && !CheckBlockResults(text)) {
      // The status was 0, so errorCode keeps its value; the block failure shows only in ok and,
      // with PovolitHlaseni on, in the message.
      ok = false;
      if (core::ProgramSwitches.PovolitHlaseni) core::ShowError(text);
      return;
    }
    if (showSaved)
      core::ShowTimedMessage(core::TranslateText(QStringLiteral("Data is saved into station.")), 1500);
  }
}

void InstallLinkReplyServices() {
  qlink::SetModuleTimeoutLookup([](quint32 moduleId) -> std::optional<qint32> {
    // Entries are numbered from 1 and the table from 0: entry 3 is element 2, below 1 there is
    // none.
    const int n = FindModuleEntry(moduleId);
    if (n < 1) return std::nullopt;
    return ModuleTable[size_t(n - 1)].Timeout;
  });
  qlink::SetWriteReplyChecker(&CheckWriteReply);
  // Status line and service port list name the modules from the table; the
  // kind is the module's network type (1 radio, 2 IP).
  qlink::ConnectionHooks.FindModule = [](quint8 id, QString &name, quint8 &kind) {
    const int n = FindModuleEntry(id);
    if (n < 1) return false;
    const TModuleEntry &m = ModuleTable[size_t(n - 1)];
    name = m.modname;
    kind = m.TypNet == 2 ? 2 : 1;
    return true;
  };
  qlink::ConnectionHooks.ModuleCount = [] { return ModuleCount; };
  qlink::ConnectionHooks.ModuleRadioName = [](quint8 id, QString &name) {
    const int n = FindModuleEntry(id);
    if (n < 1) return false;
    name = ModuleTable[size_t(n - 1)].radname;
    return true;
  };
}

}  // namespace params
