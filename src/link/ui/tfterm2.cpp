/*
 * Asks the operator for a length and an IA and turns them into a frame of random bytes. Akce runs
 * the window, butOkClick builds the frame into APole and sets Vystup, and Akce then copies APole
 * into the caller's buffer. Vystup is what tells a sent frame from a cancelled window, so Akce
 * clears it before each showing.
 */
#include "link/ui/tfterm2.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRandomGenerator>

#include "controls/ui/tnumedit.h"
#include "core/fcfg.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "link/composers.h"

namespace qlink {

TfTerm2 *fTerm2 = nullptr;

TfTerm2::TfTerm2(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fTerm2"));
  setWindowTitle(QStringLiteral("Send random data using IA"));
  eDelka = core::Named<controls::TNumEdit>(this, u"eDelka");
  eAdresa = core::Named<controls::TNumEdit>(this, u"eAdresa");
  eDelka->setMinValue(0);
  eDelka->setMaxValue(2000);
  eDelka->setValue(0);
  eAdresa->setMinValue(0);
  eAdresa->setMaxValue(255);
  eAdresa->setValue(0);
  butOk = core::Named<QPushButton>(this, u"butOk");
  butCancel = core::Named<QPushButton>(this, u"butCancel");
  butOk->setText(QStringLiteral("&Send"));
  butCancel->setText(QStringLiteral("&Cancel"));
  butOk->setDefault(true);
  butCancel->setAutoDefault(false);
  auto *form = new QFormLayout(this);
  form->addRow(QStringLiteral("Length"), eDelka);
  form->addRow(QStringLiteral("IA"), eAdresa);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butOk);
  buttons->addWidget(butCancel);
  form->addRow(buttons);
  form->setSizeConstraint(QLayout::SetFixedSize);
  connect(butOk, &QPushButton::clicked, this, &TfTerm2::butOkClick);
  connect(butCancel, &QPushButton::clicked, this, [this] {
    Vystup = false;
    reject();
  });
  // The first window built takes the global pointer; a second one leaves it alone, and the
  // destructor clears it only for the window it points to.
  if (!fTerm2) fTerm2 = this;
}

// The terminal asks the window by this pointer: it must never outlive it.
TfTerm2::~TfTerm2() {
  if (fTerm2 == this) fTerm2 = nullptr;
}

bool TfTerm2::Akce(quint8 type, core::Pole2048 &frame, quint16 &length) {
  Vystup = false;
  type_ = type;
  core::RunForm(*this);
  if (Vystup) {
    // The frame starts at index 1, so one byte less than the buffer's size is available: a 10-byte
    // APole fills frame[1] to frame[10] and gives length 10.
    const int n = qMin<int>(int(APole.size()), int(frame.size()) - 1);
    for (int i = 0; i < n; ++i) frame[size_t(i + 1)] = quint8(APole[i]);
    length = quint16(n);
  }
  return Vystup;
}

void TfTerm2::butOkClick() {
  // A field left empty keeps the window open and APole as it was.
  if (!controls::NoNumEditEmpty({{eDelka, core::TranslateText(QStringLiteral("Length"))},
                                 {eAdresa, core::TranslateText(QStringLiteral("IA"))}}))
    return;
  auto *rng = QRandomGenerator::global();
  APole =
      RandomDataFrame(type_, eDelka->Value(), quint8(eAdresa->Value()), core::UseLargeAddressing(),
                      core::Settings.ParPrenos.TypPortu == 1, [rng] { return quint8(rng->bounded(256)); });
  // An empty frame counts as nothing to send: the window closes and Akce returns false.
  Vystup = !APole.isEmpty();
  accept();
}

}  // namespace qlink
