#include "link/ui/tfpridprofil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/ui/keychar.h"
#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/translateform.h"

namespace qlink {

TfPridProfil::TfPridProfil(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fPridProfil"));
  setWindowTitle(QStringLiteral("Přidání nového jména profilu "));
  Label1 = new QLabel(QStringLiteral("Name"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  eJmeno = new QLineEdit(this);
  eJmeno->setObjectName(QStringLiteral("eJmeno"));
  eJmeno->setMinimumWidth(220);
  controls::KeepToCodePage(eJmeno);  // the profile file keeps 8-bit text
  Label1->setBuddy(eJmeno);
  Button1 = new QPushButton(QStringLiteral("&Ok"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  connect(Button1, &QPushButton::clicked, this, &TfPridProfil::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  auto *row = new QHBoxLayout;
  row->addWidget(Label1);
  row->addWidget(eJmeno, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(buttons);
}

void TfPridProfil::Button1Click() {
  // The profile file holds one profile a line with its fields between tabs,
  // and earlier versions read it so: a name holding a tab or a line end
  // cannot be stored there, so it is refused here.
  const QString name = eJmeno->text();
  if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; })) {
    core::ShowError(core::TranslateText(QStringLiteral("A profile name may not hold a tab or a line end.")));
    eJmeno->setFocus();
    return;
  }
  Ajmeno = name;
  accept();
}

QString AskProfileName(const QString &caption, const QString &name, QWidget *parent) {
  TfPridProfil f(parent);
  core::TranslateForm(&f);
  f.setWindowTitle(caption);
  f.eJmeno->setText(name);
  f.Ajmeno = name;
  core::StandOverAskingWindow(f);
  f.exec();
  return f.Ajmeno;
}

}  // namespace qlink
