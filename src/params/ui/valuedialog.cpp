/*
 * Supplies the common frame of the small value dialogs. A derived dialog hands its widgets to
 * LayOut and implements Button1Click; Run then shows it and returns AkceOk. Nothing here sets that
 * flag, so the derived Button1Click has to do so when the value was taken, and close the dialog
 * itself.
 */
#include "params/ui/valuedialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"

namespace params {

TValueDialog::TValueDialog(QWidget *parent, const QString &name) : QDialog(parent) {
  setObjectName(name);
  setWindowTitle(QStringLiteral("Edit configuration"));
}

void TValueDialog::LayOut(std::initializer_list<TBodyItem> body, QPushButton *ok, QPushButton *cancel,
                          bool okDefault) {
  ok->setText(QStringLiteral("&Ok"));
  ok->setDefault(okDefault);
  cancel->setText(QStringLiteral("&Cancel"));
  // The lambda calls the virtual method, so the derived dialog's version runs.
  connect(ok, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  for (const TBodyItem &item : body) layout->addWidget(item.Widget, item.Stretch);
  layout->addLayout(buttons);
}

QGridLayout *TValueDialog::DefaultAboveEdit(QGroupBox *box, QLabel *label, QLabel *implic, QWidget *edit) {
  label->setText(QStringLiteral("Init. hodnota :"));
  auto *grid = new QGridLayout(box);
  grid->addWidget(label, 0, 0);
  grid->addWidget(implic, 0, 1);
  // The edit spans both columns, below the label and the default value.
  grid->addWidget(edit, 1, 0, 1, 2);
  return grid;
}

QString TValueDialog::Heading(const TEditPar &par, bool always) {
  // With Popis "Delay" and Jednotka "ms" the result is "Delay [ms]"; without a unit it is "Delay",
  // or "Delay []" when always is set.
  if (par.Jednotka.isEmpty() && !always) return par.Popis;
  return par.Popis + QStringLiteral(" [") + par.Jednotka + u']';
}

QString TValueDialog::DefaultValueText(const TEditPar &par) { return par.StrInit + u' ' + par.Jednotka; }

void TValueDialog::ShowRangeError(const TEditPar &par) {
  core::ShowError(core::TranslateText(QStringLiteral("Valid range is ")) + par.StrMin + QStringLiteral("..") +
                  par.StrMax);
}

bool TValueDialog::Run() {
  core::RunForm(*this);
  return AkceOk;
}

void TValueDialog::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace params
