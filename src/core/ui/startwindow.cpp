/*
 * Builds a dialog of three centred labels in a column and lets a caller replace the lower two
 * texts while it is up. The constructor fills in starting texts, which stand until a setter is
 * called. Nothing here assigns fStart: whoever creates the window sets it.
 */
#include "core/ui/startwindow.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ui/forms.h"

namespace core {

TfStart *fStart = nullptr;

TfStart::TfStart(QWidget *parent)
    : QDialog(parent),
      labName_(Named<QLabel>(this, u"labName")),
      labProgress_(Named<QLabel>(this, u"labProgress")),
      labVersion_(Named<QLabel>(this, u"labVersion")) {
  setObjectName(QStringLiteral("fStart"));
  setWindowTitle(QStringLiteral("About"));
  labName_->setText(QStringLiteral("Quendrax"));
  QFont big = labName_->font();
  big.setPointSizeF(big.pointSizeF() * 2);
  big.setBold(true);
  labName_->setFont(big);
  labProgress_->setText(QStringLiteral("Initializing program"));
  labVersion_->setText(QStringLiteral("Version X.XX"));
  auto *layout = new QVBoxLayout(this);
  for (QLabel *l : {labName_, labProgress_, labVersion_}) {
    l->setAlignment(Qt::AlignCenter);
    layout->addWidget(l);
  }
  layout->setContentsMargins(40, 24, 40, 24);
}

void TfStart::setVersionText(const QString &text) {
  labVersion_->setText(text);
  // Paints at once, without waiting for the event loop, so the text shows even while the caller is
  // busy.
  labVersion_->repaint();
}

void TfStart::setProgressText(const QString &text) {
  labProgress_->setText(text);
  labProgress_->repaint();
}

}  // namespace core
