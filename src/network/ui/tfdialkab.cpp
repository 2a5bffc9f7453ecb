/*
 * Lets the operator choose, for two stations, the port at each end of the cable between them, and
 * stores the choice. DefineCable builds the dialog, has Prepare load the ports and turn them into
 * radio buttons, and runs it only if that worked. Button2Click then maps the checked buttons back
 * to port numbers and hands them to StoreCable. Buttons and port numbers sit in parallel lists, so
 * both must grow in step.
 */
#include "network/ui/tfdialkab.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/translate.h"
#include "core/ui/forms.h"
#include "network/cableconnections.h"
#include "network/linkmatrix.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"

namespace network {

namespace {
using core::Tr;
}  // namespace

TfDialKab::TfDialKab(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fDialKab"));
  setWindowTitle(Tr("Cable connection definition"));
  RadioGroup1_ = core::Named<QGroupBox>(this, u"RadioGroup1");
  RadioGroup2_ = core::Named<QGroupBox>(this, u"RadioGroup2");
  Button2_ = core::Named<QPushButton>(this, u"Button2");
  Button1_ = core::Named<QPushButton>(this, u"Button1");
  Button2_->setText(Tr("&Ok"));
  Button1_->setText(Tr("&Cancel"));
  Button2_->setDefault(true);
  auto *column = new QVBoxLayout(this);
  auto *groups = new QHBoxLayout;
  for (QGroupBox *g : {RadioGroup1_, RadioGroup2_}) {
    g->setMinimumSize(200, 120);
    // Fill adds its buttons through this layout and casts it to QVBoxLayout, so the type must stay
    // the same.
    new QVBoxLayout(g);
    groups->addWidget(g);
  }
  column->addLayout(groups);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button2_);
  buttons->addWidget(Button1_);
  column->addLayout(buttons);
  connect(Button2_, &QPushButton::clicked, this, &TfDialKab::Button2Click);
  connect(Button1_, &QPushButton::clicked, this, &QDialog::reject);
  core::FormBuilt(this);
}

// The buttons share the group as parent, which makes them exclusive within it and independent of
// the other station's. Rows are appended and nothing is cleared, so a dialog takes one successful
// Prepare.
void TfDialKab::Fill(QGroupBox *group, const QList<int> &ports, const QStringList &texts, int preselect,
                     QList<QRadioButton *> &buttons, QList<int> &jakyPort) {
  for (int i = 0; i < ports.size(); ++i) {
    auto *b = new QRadioButton(texts[i], group);
    b->setObjectName(QStringLiteral("%1Port%2").arg(group->objectName()).arg(ports[i]));
    b->setChecked(ports[i] == preselect);
    group->layout()->addWidget(b);
    buttons.append(b);
    jakyPort.append(ports[i]);
  }
  static_cast<QVBoxLayout *>(group->layout())->addStretch();
}

bool TfDialKab::Prepare(int a, int b) {
  Stanice1 = a;
  Stanice2 = b;
  QList<TCablePort> portsA, portsB;
  if (!Dbf1.Active()) Dbf1.SetActive(true);
  // Both lists are read before any button is made, so a failure leaves the groups empty.
  if (!CablePortsOfStation(Dbf1, a, Net().ActiveNa, portsA)) return false;
  if (!CablePortsOfStation(Dbf1, b, Net().ActiveNa, portsB)) return false;
  const TLinkMatrix &m = ActiveLinkMatrix();
  auto fill = [&](QGroupBox *g, int station, const QList<TCablePort> &ports, quint8 entry,
                  QList<QRadioButton *> &buttons, QList<int> &jaky) {
    g->setTitle(Stations().Station(station).Shortcut.trimmed());
    QList<int> numbers;
    QStringList texts;
    for (const TCablePort &p : ports) {
      numbers.append(p.Port);
      texts.append(p.Text);
    }
    // Any entry whose high nibble names an offered port preselects it.
    const int pre = entry >> 4;
    // An entry of 0x35 gives 3 and checks the button of port 3; if no port 3 is offered, nothing
    // is checked.
    Fill(g, numbers, texts, pre, buttons, jaky);
  };
  // Each end has its own matrix entry: row a, column b for the first station, the reverse for the
  // second.
  fill(RadioGroup1_, a, portsA, m(a, b), buttons1_, JakyPort1);
  fill(RadioGroup2_, b, portsB, m(b, a), buttons2_, JakyPort2);
  adjustSize();
  return true;
}

void TfDialKab::Button2Click() {
  auto checked = [](const QList<QRadioButton *> &buttons, const QList<int> &ports) {
    for (int i = 0; i < buttons.size(); ++i)
      if (buttons[i]->isChecked()) return ports[i];
    // With no button checked, port 1 is stored.
    return 1;
  };
  StoreCable(Stanice1, Stanice2, checked(buttons1_, JakyPort1), checked(buttons2_, JakyPort2));
  Vystup = true;
  accept();
}

bool DefineCable(QWidget *parent, int a, int b) {
  TfDialKab dialog(parent);
  if (!dialog.Prepare(a, b)) return false;
  core::RunForm(dialog);
  // Vystup turns true only in Button2Click, so cancelling returns false.
  return dialog.Vystup;
}

}  // namespace network
