/*
 * Edits the four level limits and the maximum flag held in core::Settings.BarGrafPing. The
 * constructor lays out the fields, then loads the stored texts and remembers which of them were no
 * numbers. Ok checks the fields before it writes anything back, while Cancel leaves the settings
 * untouched, and ShowGraphLimits turns the dialog result into a bool.
 */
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
#include "core/ui/translateform.h"

namespace diag {

TfNasPing::TfNasPing(bool showMaximum, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fNasPing"));
  setWindowTitle(QStringLiteral("Graphic limit settings"));
  auto *grid = new QGridLayout;
  const auto &b = core::Settings.BarGrafPing;
  QSpinBox *spins[] = {SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4};
  for (int i = 0; i < 4; ++i) {
    // Limits are entered without their sign, so 80 stands for -80 dBm. The fourth may go down to
    // 50, the other three only to 60.
    spins[i]->setRange(i == 3 ? 50 : 60, 120);
    spins[i]->setValue(60);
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
  grid->addWidget(CheckBox1, 4, 0, 1, 3);
  labLimitKept->setWordWrap(true);
  labLimitKept->setVisible(false);
  grid->addWidget(labLimitKept, 5, 0, 1, 3);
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
  core::FormBuilt(this);

  const QString limits[] = {b.Mez1, b.Mez2, b.Mez3, b.Mez4};
  QStringList kept;
  for (int i = 0; i < 4; ++i) {
    limitKept_[size_t(i)] = !controls::ShowStoredNumber(spins[i], limits[i]);
    if (limitKept_[size_t(i)]) kept << u'"' + limits[i] + u'"';
  }
  labLimitKept->setText(core::Tr("The settings file holds no number for the empty limits (") +
                        kept.join(u", ") + core::Tr("); their texts are kept unless a number is entered."));
  labLimitKept->setVisible(!kept.isEmpty());
  CheckBox1->setChecked(b.ZobrMax != 0);
}

void TfNasPing::Button1Click() {
  QSpinBox *spins[] = {SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4};
  // True while an unreadable limit is still left empty. If Mez2 holds "abc", its edit starts empty
  // and is skipped by both the check and the store; once 80 is typed there, "80" replaces the old
  // text.
  auto kept = [&](int i) { return limitKept_[size_t(i)] && spins[i]->text().trimmed().isEmpty(); };
  std::vector<controls::NamedSpinEdit> numbers;
  for (int i = 0; i < 4; ++i)
    if (!kept(i)) numbers.push_back({spins[i], core::Tr(QStringLiteral("Lev %1").arg(i + 1))});
  // A refused field ends the click before any setting has changed, and the dialog stays open.
  if (!controls::SpinEditsTaken(numbers)) return;
  auto &b = core::Settings.BarGrafPing;
  core::ShortText<3> *limits[] = {&b.Mez1, &b.Mez2, &b.Mez3, &b.Mez4};
  for (int i = 0; i < 4; ++i)
    if (!kept(i)) *limits[i] = QString::number(spins[i]->value()).left(3);
  // Written even while the box is hidden: the constructor loaded it from this setting, so the
  // choice survives.
  b.ZobrMax = CheckBox1->isChecked() ? 1 : 0;
  accept();
}

bool ShowGraphLimits(bool showMaximum, QWidget *parent) {
  return core::RunForm<TfNasPing>(showMaximum, parent) == QDialog::Accepted;
}

}  // namespace diag
