#include "params/ui/writewaits.h"

#include <QPointer>

#include "core/translate.h"
#include "core/ui/waitwindows.h"
#include "core/waits.h"
#include "params/configwrite.h"

namespace params {

namespace {
QPointer<core::TfWaitDlg> connectionWait;
}

void InstallWriteWaits() {
  TWriteWaitHooks h;
  // "Continue" (or Enter) ends the wait alone; a wait the user gives up
  // (Esc, its close box) also stops a run over stations that shows it.
  h.Modal = [](const QString &text, quint32 ms) {
    bool aborted = false;
    core::ShowWaitDlgModal(core::ProgramTitle(), text, core::TranslateText(QStringLiteral("Continue")), ms,
                           nullptr, nullptr, QString(), &aborted);
    if (aborted) core::WaitAbortedByUser();
  };
  h.ShowConnectionWait = [](const QString &text, quint32 ms) {
    delete connectionWait.data();
    connectionWait =
        core::SetupWaitDlg(core::ProgramTitle(), text, core::TranslateText(QStringLiteral("Continue")), ms,
                           nullptr, nullptr, QString());
    connectionWait->show();
  };
  h.ConnectionWaitEnded = [] {
    return !connectionWait || connectionWait->ButtonPressed() || !connectionWait->isVisible();
  };
  h.CloseConnectionWait = [] {
    const bool aborted = connectionWait && connectionWait->AbortedByUser();
    delete connectionWait.data();
    if (aborted) core::WaitAbortedByUser();
  };
  SetWriteWaitHooks(std::move(h));
}

}  // namespace params
