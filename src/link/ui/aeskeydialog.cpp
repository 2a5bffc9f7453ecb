/*
 * Edits a hex key as plain text in a modal dialog. EditAesKey decodes the caller's hex string to
 * bytes, shows them as CP1250 characters and, once the user accepts, encodes the entry back into
 * the same string. The dialog class only builds the widgets and holds the entry; the conversion,
 * trimming and padding are done in EditAesKey.
 */
#include "link/ui/aeskeydialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/ui/tpasswordedit.h"
#include "core/conversions.h"
#include "core/converterror.h"
#include "core/cp1250.h"
#include "core/ui/forms.h"
#include "core/ui/translateform.h"

namespace qlink {

TfAesKey::TfAesKey(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fAesKey"));
  setWindowTitle(QStringLiteral("Edit configuration"));
  Hlavicka = new QGroupBox(QStringLiteral("AES cipher key"), this);
  Hlavicka->setObjectName(QStringLiteral("Hlavicka"));
  Label1 = new QLabel(QStringLiteral("Default value:"), Hlavicka);
  Label1->setObjectName(QStringLiteral("Label1"));
  Implic = new QLabel(QStringLiteral("N/A"), Hlavicka);
  Implic->setObjectName(QStringLiteral("Implic"));
  eHodnota = new controls::TPasswordEdit(Hlavicka);
  eHodnota->setObjectName(QStringLiteral("eHodnota"));
  eHodnota->setMaxLength(16);
  eHodnota->setMinimumWidth(240);
  auto *defaults = new QHBoxLayout;
  defaults->addWidget(Label1);
  defaults->addWidget(Implic, 1);
  auto *inner = new QVBoxLayout(Hlavicka);
  inner->addLayout(defaults);
  inner->addWidget(eHodnota);

  Button1 = new QPushButton(QStringLiteral("&Ok"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Hlavicka);
  layout->addLayout(buttons);
}

void TfAesKey::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The entry takes the focus at each showing, so typing can start without a click.
  eHodnota->setFocus();
}

bool EditAesKey(QString &key, QWidget *parent) {
  TfAesKey f(parent);
  core::TranslateForm(&f);
  QByteArray current;
  try {
    current = core::HexTextToBytes(key.toLatin1());
  } catch (const core::ConvertError &) {
    // Text that cannot be decoded starts the dialog with an empty entry; key itself changes only
    // after Ok.
    current.clear();
  }
  // Zero bytes pad the key; they are not part of what was typed.
  while (current.endsWith('\0')) current.chop(1);
  f.eHodnota->setPassword(core::FromCp1250(current.left(16)));
  core::StandOverAskingWindow(f);
  if (f.exec() != QDialog::Accepted) return false;
  QByteArray typed = core::ToCp1250(f.eHodnota->Password()).left(16);
  // Tested before the padding, which would turn an empty entry into 16 zero bytes instead of an
  // empty key.
  if (typed.isEmpty()) {
    key.clear();
    return true;
  }
  // Three typed characters get 13 zero bytes here, so the text below has 32 digits for an entry of
  // any length.
  typed.append(QByteArray(16 - typed.size(), '\0'));
  key = core::BytesToHexText(typed);
  return true;
}

}  // namespace qlink
