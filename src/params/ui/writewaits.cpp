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
  h.Modal = [](const QString &text, quint32 ms) {
    core::ShowWaitDlgModal(core::ProgramTitle(), text, core::TranslateText(QStringLiteral("Continue")), ms,
                           nullptr, nullptr, QString());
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
  h.CloseConnectionWait = [] { delete connectionWait.data(); };
  SetWriteWaitHooks(std::move(h));
}

}  // namespace params
