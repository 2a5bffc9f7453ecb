#include "core/ui/startwindow.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace core {

TfStart *fStart = nullptr;

TfStart::TfStart(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fStart"));
  setWindowTitle(QStringLiteral("About"));
  labName = new QLabel(QStringLiteral("Quendrax"), this);
  labName->setObjectName(QStringLiteral("labName"));
  QFont big = labName->font();
  big.setPointSizeF(big.pointSizeF() * 2);
  big.setBold(true);
  labName->setFont(big);
  labProgress = new QLabel(QStringLiteral("Initializing program"), this);
  labProgress->setObjectName(QStringLiteral("labProgress"));
  labVersion = new QLabel(QStringLiteral("Version X.XX"), this);
  labVersion->setObjectName(QStringLiteral("labVersion"));
  auto *layout = new QVBoxLayout(this);
  for (QLabel *l : {labName, labProgress, labVersion}) {
    l->setAlignment(Qt::AlignCenter);
    layout->addWidget(l);
  }
  layout->setContentsMargins(40, 24, 40, 24);
}

void TfStart::setVersionText(const QString &text) {
  labVersion->setText(text);
  labVersion->repaint();
}

void TfStart::setProgressText(const QString &text) {
  labProgress->setText(text);
  labProgress->repaint();
}

}  // namespace core
