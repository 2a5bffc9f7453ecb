#include "core/ui/fvybertypsite.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/settingsfile.h"
#include "core/ui/translateform.h"

namespace core {

TfVyberTypSite::TfVyberTypSite(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fVyberTypSite"));
  setWindowTitle(QStringLiteral("Network type"));

  chVyber = new QGroupBox(QStringLiteral("Net"), this);
  chVyber->setObjectName(QStringLiteral("chVyber"));
  auto *group = new QVBoxLayout(chVyber);
  const QString texts[4] = {QStringLiteral("GPRS network"), QStringLiteral("Radio network"),
                            QStringLiteral("Ethernet network"), QStringLiteral("Combined network")};
  for (int i = 0; i < 4; ++i) {
    Items[i] = new QRadioButton(texts[i], chVyber);
    group->addWidget(Items[i]);
  }
  Items[0]->setChecked(true);

  Button1 = new QPushButton(QStringLiteral("&Ok"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(chVyber);
  layout->addWidget(Button1, 0, Qt::AlignHCenter);

  TranslateForm(this);
}

int TfVyberTypSite::ItemIndex() const {
  for (int i = 0; i < 4; ++i)
    if (Items[i]->isChecked()) return i;
  return -1;
}

quint8 TfVyberTypSite::NetworkType() const {
  switch (ItemIndex()) {
    case 0: return 1;
    case 1: return 0;
    case 2: return 2;
    default: return 3;
  }
}

void TfVyberTypSite::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

quint8 ShowNetworkTypeDialog() {
  TfVyberTypSite dialog;
  dialog.exec();
  return dialog.NetworkType();  // however it was closed, the selection decides
}

void StartConfiguration() {
  SetNetworkTypeChooser(&ShowNetworkTypeDialog);
  StartConfig();
}

}  // namespace core
