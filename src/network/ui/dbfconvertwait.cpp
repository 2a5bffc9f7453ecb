/*
 * Runs the conversion of an old network with a small window on top that reports progress. The
 * conversion calls back with a text, and the window takes it over and paints it before the
 * conversion goes on.
 */
#include "network/ui/dbfconvertwait.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "core/translate.h"
#include "core/ui/forms.h"
#include "network/dbfconvert.h"

namespace network {

TDbfConvertWait::TDbfConvertWait(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      lText_(core::Named<QLabel>(this, u"lText")) {
  setObjectName(QStringLiteral("fDbfConvertWait"));
  setWindowTitle(core::TranslateText(QStringLiteral("Processing")));
  setModal(false);
  lText_->setAlignment(Qt::AlignCenter);
  lText_->setMinimumWidth(260);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 18);
  layout->addWidget(lText_);
}

void TDbfConvertWait::SetText(const QString &text) {
  lText_->setText(text);
  adjustSize();
  lText_->repaint();
  // Lets pending window events through, while clicks and keys stay queued and cannot start
  // anything in the middle of the conversion.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool ConvertDbfNetworkShown(const QString &dbfPath, QString *dbrPath, QString *error, QWidget *parent) {
  TDbfConvertWait wait(parent);
  const QString caption = core::TranslateText(QStringLiteral("Converting XML database.."));
  bool shown = false;
  const bool ok = ConvertDbfNetwork(dbfPath, dbrPath, error, [&](const QString &text) {
    // The window appears with the first report, so a conversion that ends before reporting shows
    // none.
    if (!shown) {
      wait.show();
      shown = true;
    }
    // The count follows the translated caption on its own line.
    const qsizetype nl = text.indexOf(u'\n');
    // "Records\n12" gives the caption and "\n12"; a text without a line break gives the caption
    // alone.
    wait.SetText(caption + (nl < 0 ? QString() : text.mid(nl)));
  });
  wait.hide();
  return ok;
}

}  // namespace network
