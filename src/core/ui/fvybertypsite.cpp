/*
 * Asks for the network type with four radio buttons and supplies that question to the
 * configuration start. StartConfiguration registers ShowNetworkTypeDialog as the chooser; when
 * called, that runs the form and turns the checked button into a type number, whatever result code
 * the form ended with.
 */
#include "core/ui/fvybertypsite.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/settingsfile.h"
#include "core/ui/forms.h"

namespace core {

TfVyberTypSite::TfVyberTypSite(QWidget *parent)
    : QDialog(parent), chVyber_(Named<QGroupBox>(this, u"chVyber")) {
  setObjectName(QStringLiteral("fVyberTypSite"));
  setWindowTitle(QStringLiteral("Network type"));

  chVyber_->setTitle(QStringLiteral("Net"));
  auto *group = new QVBoxLayout(chVyber_);
  const QString texts[4] = {QStringLiteral("GPRS network"), QStringLiteral("Radio network"),
                            QStringLiteral("Ethernet network"), QStringLiteral("Combined network")};
  for (int i = 0; i < 4; ++i) {
    items_[i] = new QRadioButton(texts[i], chVyber_);  // items of the group, unnamed
    group->addWidget(items_[i]);
  }
  // Radio buttons under one parent exclude each other, so one stays checked from here on, and
  // closing the form untouched gives item 0, type 1.
  items_[0]->setChecked(true);

  Button1_ = Named<QPushButton>(this, u"Button1");  // after the items: the tab order
  Button1_->setText(QStringLiteral("&Ok"));
  Button1_->setDefault(true);
  connect(Button1_, &QPushButton::clicked, this, &QDialog::accept);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(chVyber_);
  layout->addWidget(Button1_, 0, Qt::AlignHCenter);
}

int TfVyberTypSite::ItemIndex() const {
  for (int i = 0; i < 4; ++i)
    if (items_[i]->isChecked()) return i;
  return -1;
}

quint8 TfVyberTypSite::NetworkType() const {
  switch (ItemIndex()) {
    case 0:
      return 1;
    case 1:
      return 0;
    case 2:
      return 2;
    default:
      return 3;
  }
}

// QDialog itself would reject on Esc; accepting here makes it end the form like Ok.
void TfVyberTypSite::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

quint8 ShowNetworkTypeDialog() {
  TfVyberTypSite dialog;
  RunForm(dialog);
  return dialog.NetworkType();  // however it was closed, the selection decides
}

// The chooser is set first, so that it is in place when StartConfig runs.
void StartConfiguration() {
  SetNetworkTypeChooser(&ShowNetworkTypeDialog);
  StartConfig();
}

}  // namespace core
