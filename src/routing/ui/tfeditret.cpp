/*
 * Edits the relay table in entry 1 of the station image's RelayTables. Prepare loads its bytes,
 * and the handlers then carry each edit across: typing in the hex line refreshes the text and the
 * fields, typing in a field refreshes the text and the hex line, and typing in the text refreshes
 * the hex line. Ok parses Edit1_ alone, so the text is the form that gets stored; notNumber_ tells
 * Ok of an entry the text can no longer show. EditRelayTable runs the dialog and passes the stored
 * table on to the list only when ByloOk is set.
 */
#include "routing/ui/tfeditret.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/ui/tnumedit.h"
#include "core/dialoghost.h"
#include "core/globprom.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "params/stationimage.h"
#include "routing/relayfields.h"
#include "routing/relaytables.h"

namespace routing {

namespace {

// Returns a reference, so whatever Button1Click assigns through it lands in the station image at
// once.
params::TRelayRec &imageTable() { return params::StationImage.RelayTables[1]; }

// Relay bytes are kept from Data[1] on, hence the + 1: with Count 3 the result is Data[1] to
// Data[3]. The QByteArray is a copy and does not follow later changes of the image.
QByteArray imageBytes() {
  const params::TRelayRec &t = imageTable();
  return QByteArray(reinterpret_cast<const char *>(t.Data.data()) + 1, t.Count);
}

}  // namespace

TfEditRet::TfEditRet(QWidget *parent)
    : QDialog(parent),
      RadioGroup1_(core::Named<QGroupBox>(this, u"RadioGroup1")),
      ButPevna_(core::Named<QRadioButton>(RadioGroup1_, u"ButPevna")),
      ButAuto_(core::Named<QRadioButton>(RadioGroup1_, u"ButAuto")),
      GroupBox1_(core::Named<QGroupBox>(this, u"GroupBox1")),
      ePrimo_(core::Named<QLineEdit>(GroupBox1_, u"ePrimo")),
      ePresKam_(core::Named<QLineEdit>(GroupBox1_, u"ePresKam")),
      eOstPres_(core::Named<controls::TNumEdit>(GroupBox1_, u"eOstPres")),
      chOstPrimo_(core::Named<QCheckBox>(GroupBox1_, u"chOstPrimo")),
      Edit2_(core::Named<QLineEdit>(GroupBox1_, u"Edit2")),
      Edit1_(core::Named<QLineEdit>(this, u"Edit1")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      butStorno_(core::Named<QPushButton>(this, u"butStorno")) {
  setObjectName(QStringLiteral("fEditRet"));
  setWindowTitle(QStringLiteral("Relay table"));
  RadioGroup1_->setTitle(QStringLiteral("Table type"));
  ButPevna_->setText(QStringLiteral("&FRET"));
  ButAuto_->setText(QStringLiteral("&ARET"));
  auto *radios = new QHBoxLayout(RadioGroup1_);
  radios->addWidget(ButPevna_);
  radios->addWidget(ButAuto_);
  radios->addStretch();

  GroupBox1_->setTitle(QStringLiteral("Fixed relay table data"));
  ePrimo_->setToolTip(QStringLiteral("IA list delimited by comma. Example: 11,13,18,20..32,50"));
  ePresKam_->setToolTip(QStringLiteral("IA-via/list IA, Example: 31/40,45,46; 32/50..68"));
  // No bounds: a number past an IA stays as typed for Ok to refuse, rather
  // than being put back to the bound when the field is left.
  eOstPres_->setAllowEmpty(true);
  chOstPrimo_->setText(QStringLiteral("Other direct"));
  auto *form = new QFormLayout(GroupBox1_);
  form->addRow(new QLabel(QStringLiteral("Direct"), GroupBox1_), ePrimo_);
  form->addRow(new QLabel(QStringLiteral("Via/Destination"), GroupBox1_), ePresKam_);
  form->addRow(new QLabel(QStringLiteral("Other via"), GroupBox1_), eOstPres_);
  form->addRow(QString(), chOstPrimo_);
  form->addRow(Edit2_);

  Button1_->setText(QStringLiteral("&Ok"));
  butStorno_->setText(QStringLiteral("&Cancel"));
  Button1_->setDefault(true);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1_);
  buttons->addWidget(butStorno_);
  auto *main = new QVBoxLayout(this);
  main->addWidget(RadioGroup1_);
  main->addWidget(GroupBox1_);
  main->addWidget(Edit1_);
  main->addLayout(buttons);
  setMinimumWidth(520);

  // textEdited and clicked come from the user's own input, not from setText or setChecked. The
  // handlers can therefore refresh each other's controls without calling one another in a circle;
  // textChanged or toggled here would start such a loop.
  connect(Edit1_, &QLineEdit::textEdited, this, [this] { Edit1Change(); });
  connect(Edit2_, &QLineEdit::textEdited, this, [this] { Edit2Change(); });
  for (QLineEdit *e : {ePrimo_, ePresKam_, static_cast<QLineEdit *>(eOstPres_)})
    connect(e, &QLineEdit::textEdited, this, [this] { FieldChange(true); });
  connect(chOstPrimo_, &QCheckBox::clicked, this, [this] { chOstPrimoClick(); });
  connect(ButPevna_, &QRadioButton::clicked, this, [this] { TypeClick(); });
  connect(ButAuto_, &QRadioButton::clicked, this, [this] { TypeClick(); });
  connect(Button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(butStorno_, &QPushButton::clicked, this, [this] {
    ByloOk = false;
    reject();
  });
  core::FormBuilt(this);
}

// Must run before the dialog is shown. Neither setText nor setChecked triggers the handlers, so
// the hex line is filled here separately and TypeClick is called by hand to enable or disable the
// inputs for the loaded type.
void TfEditRet::Prepare() {
  ByloOk = false;
  const QByteArray bytes = imageBytes();
  ShowFields(RelayBytesToText(bytes));
  Edit2_->setText(RelayBytesToHexText(bytes));
  const bool automatic = imageTable().Flags & RelayAutoFlag;
  ButAuto_->setChecked(automatic);
  ButPevna_->setChecked(!automatic);
  TypeClick();
}

void TfEditRet::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // In service record mode the type is locked and Cancel hidden. Ok then skips its checks and the
  // storing and merely closes the window, with ByloOk still false.
  if (core::State().ServiceRecordMode) {
    ButPevna_->setEnabled(false);
    ButAuto_->setEnabled(false);
    butStorno_->hide();
  }
}

// Fills the text line and the four fields from one text and forgets a refused entry. The hex line
// is left alone: Prepare sets it afterwards, and in Edit2Change it is the line being typed in,
// whose text and cursor must stay.
void TfEditRet::ShowFields(const QString &text) {
  notNumber_.reset();
  Edit1_->setText(text);
  const TRelayFields f = RelayTextToFields(text);
  ePrimo_->setText(f.Direct);
  ePresKam_->setText(f.Via);
  eOstPres_->setText(f.OtherVia);
  chOstPrimo_->setChecked(f.OtherDirect);
}

bool TfEditRet::FieldFocused() const {
  return ePrimo_->hasFocus() || ePresKam_->hasFocus() || eOstPres_->hasFocus() || chOstPrimo_->hasFocus();
}

void TfEditRet::Edit1Change() {
  notNumber_.reset();
  Edit2_->setText(RelayBytesToHexText(RelayTextToBytes(Edit1_->text())));
}

void TfEditRet::Edit2Change() {
  // Has to come before the scan below, because ShowFields clears notNumber_. For "0A 1 G2" the
  // scan stops at "1", the first word that is not exactly two hex digits.
  ShowFields(RelayBytesToText(RelayHexTextToBytes(Edit2_->text())));
  // A character that is no hex digit counts as 0, a lone digit gives 0 and
  // a third digit is left out: Ok refuses the word.
  const auto hex = [](QChar c) { return QStringLiteral("0123456789abcdefABCDEF").contains(c); };
  for (const QString &w : Edit2_->text().split(u' ', Qt::SkipEmptyParts))
    if (w.size() != 2 || !(hex(w[0]) && hex(w[1]))) {
      notNumber_ = w;
      notNumberField_ = Edit2_;
      break;
    }
}

void TfEditRet::FieldChange(bool byUser) {
  // Other via and the Other direct box exclude each other: a number from 1 to 254 clears the box.
  // Empty or non-numeric text gives 0 from toInt and leaves the box as it is, as does a number
  // such as 300.
  const int otherVia = eOstPres_->text().trimmed().toInt();
  if (otherVia >= 1 && otherVia <= 254) chOstPrimo_->setChecked(false);
  if (!byUser && !FieldFocused()) return;
  TRelayFields f;
  f.Direct = ePrimo_->text();
  f.Via = ePresKam_->text();
  f.OtherVia = eOstPres_->text();
  f.OtherDirect = chOstPrimo_->isChecked();
  // The text says 0 for an item that is no number; Ok refuses it by the
  // field it was typed in.
  Edit1_->setText(RelayFieldsToText(f, &notNumber_));
  notNumberField_ = nullptr;
  // The conversion reports the bad item but not its field. Converting Direct alone settles that:
  // if this also reports an item, Ok will focus ePrimo_, otherwise ePresKam_.
  if (notNumber_) {
    std::optional<QString> direct;
    RelayFieldsToText({f.Direct, {}, {}, false}, &direct);
    notNumberField_ = direct ? ePrimo_ : ePresKam_;
  }
  // Goes through the text again instead of using the fields, so the hex line shows the bytes that
  // Ok would get from Edit1_.
  Edit2_->setText(RelayBytesToHexText(RelayTextToBytes(Edit1_->text())));
}

void TfEditRet::chOstPrimoClick() {
  // The number has to go before FieldChange runs: with 31 still in the field, FieldChange would
  // clear the box the user has just ticked.
  if (chOstPrimo_->isChecked()) eOstPres_->clear();
  FieldChange(true);
}

// ARET only disables the inputs; their contents stay, and Ok still stores the bytes of the text
// along with the flag.
void TfEditRet::TypeClick() {
  const bool fixed = ButPevna_->isChecked();
  for (QWidget *w :
       std::initializer_list<QWidget *>{Edit1_, Edit2_, ePrimo_, ePresKam_, eOstPres_, chOstPrimo_})
    w->setEnabled(fixed);
}

// Checks everything before the first write to the image, so a refused Ok leaves the table as it
// was and the dialog open. An entry remembered in notNumber_ is reported ahead of one found in the
// text.
void TfEditRet::Button1Click() {
  if (!core::State().ServiceRecordMode) {
    bool fits = false;
    std::optional<QString> notNumber;
    const QByteArray bytes = RelayTextToBytes(Edit1_->text(), &fits, &notNumber);
    if (notNumber_ || notNumber) {
      core::ShowError(core::Tr("'") + notNumber_.value_or(notNumber.value_or(QString())) +
                      core::Tr("' is not a valid integer value"));
      (notNumber_ ? notNumberField_ : Edit1_)->setFocus();
      return;
    }
    if (!fits) {
      core::ShowError(core::Tr("Value out of range."));
      Edit1_->setFocus();
      return;
    }
    // A record holds 250 relay bytes; a longer text would be kept cut,
    // without its end.
    if (bytes.size() > MaxRelayBytes) {
      core::ShowError(core::Tr("Relay table too long."));
      Edit1_->setFocus();
      return;
    }
    params::TRelayRec &t = imageTable();
    // Fits in one byte because the length check above has already turned away longer tables.
    t.Count = quint8(bytes.size());
    // Stored from index 1, as imageBytes reads it: three bytes go to Data[1] to Data[3]. Elements
    // past Count keep their old contents.
    for (int i = 0; i < bytes.size(); ++i) t.Data[size_t(i + 1)] = quint8(bytes[i]);
    // Changes the automatic bit alone; the other flag bits of the record are kept.
    t.Flags = ButAuto_->isChecked() ? quint8(t.Flags | RelayAutoFlag) : quint8(t.Flags & ~RelayAutoFlag);
    ByloOk = true;
  }
  accept();
}

bool EditRelayTable() {
  TfEditRet dialog;
  dialog.Prepare();
  core::RunForm(dialog);
  // ByloOk is tested instead of the dialog result, since in service record mode Ok accepts without
  // having stored anything.
  if (dialog.ByloOk) PutRelayTableToList();
  return dialog.ByloOk;
}

}  // namespace routing
