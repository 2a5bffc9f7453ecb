#include "diag/ui/tfnasping.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "controls/ui/spinentry.h"
#include "core/conversions.h"
#include "core/fcfg.h"
#include "core/translate.h"

namespace diag {

TfNasPing::TfNasPing(bool showMaximum, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fNasPing"));
  setWindowTitle(QStringLiteral("Graphic limit settings"));
  auto *grid = new QGridLayout;
  const auto &b = core::Settings.BarGrafPing;
  QSpinBox *spins[] = {SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4};
  const QString limits[] = {b.Mez1, b.Mez2, b.Mez3, b.Mez4};
  for (int i = 0; i < 4; ++i) {
    spins[i]->setRange(i == 3 ? 50 : 60, 120);
    bool ok = false;
    const int v = limits[i].trimmed().toInt(&ok);
    spins[i]->setValue(ok ? v : 60);
    controls::KeepTypedText(spins[i]);
    auto *name = new QLabel(QStringLiteral("Lev %1").arg(i + 1), this);
    name->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    auto *unit = new QLabel(QStringLiteral("[-dBm]"), this);
    unit->setObjectName(QStringLiteral("LabelDbm%1").arg(i + 1));
    grid->addWidget(name, i, 0);
    grid->addWidget(spins[i], i, 1);
    grid->addWidget(unit, i, 2);
  }
  CheckBox1->setText(QStringLiteral("Maximum"));
  CheckBox1->setVisible(showMaximum);
  CheckBox1->setChecked(b.ZobrMax != 0);
  grid->addWidget(CheckBox1, 4, 0, 1, 3);
  Button1->setText(QStringLiteral("&Ok"));
  Button1->setDefault(true);
  Button2->setText(QStringLiteral("&Cancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &TfNasPing::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfNasPing::Button1Click() {
  if (!controls::SpinEditsTaken({{SpinEdit1, core::Tr("Lev 1")},
                                 {SpinEdit2, core::Tr("Lev 2")},
                                 {SpinEdit3, core::Tr("Lev 3")},
                                 {SpinEdit4, core::Tr("Lev 4")}}))
    return;
  auto &b = core::Settings.BarGrafPing;
  b.Mez1 = QString::number(SpinEdit1->value()).left(3);
  b.Mez2 = QString::number(SpinEdit2->value()).left(3);
  b.Mez3 = QString::number(SpinEdit3->value()).left(3);
  b.Mez4 = QString::number(SpinEdit4->value()).left(3);
  b.ZobrMax = CheckBox1->isChecked() ? 1 : 0;
  accept();
}

bool ShowGraphLimits(bool showMaximum, QWidget *parent) {
  return core::RunForm<TfNasPing>(showMaximum, parent) == QDialog::Accepted;
}

}  // namespace diag
