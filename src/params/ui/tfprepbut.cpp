/*
 * Edits masked bits of one parameter byte through a check box. EditBitParam builds the dialog,
 * Prepare copies the parameter and loads the byte into the box, and Button1Click writes the box
 * back into the same byte before closing.
 */
#include "params/ui/tfprepbut.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/forms.h"
#include "params/paramconversions.h"
#include "params/stationimage.h"

namespace params {

TfPrepBut::TfPrepBut(QWidget *parent)
    : TValueDialog(parent, QStringLiteral("fPrepBut")),
      GroupBox1_(core::Named<QGroupBox>(this, u"GroupBox1")),
      CheckBox1_(core::Named<QCheckBox>(GroupBox1_, u"CheckBox1")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  (new QVBoxLayout(GroupBox1_))->addWidget(CheckBox1_);
  LayOut({{GroupBox1_}}, Button1_, Button2_);
  setMinimumWidth(320);
  core::FormBuilt(this);
}

void TfPrepBut::Prepare(const TEditPar &par) {
  Par = par;
  AkceOk = false;
  GroupBox1_->setTitle(par.Popis);
  CheckBox1_->setText(par.KrizekText);
  const quint8 *b = ConfigBytes(AdjustedParamPos(par), 1);
  // One set bit within the mask is enough: mask 0x06 and byte 0x02 count as set. A null pointer
  // counts as not set.
  const bool set = b && (b[0] & par.BitMaska) != 0;
  // With KrizekAktiv other than 1 the box is inverted, so a tick means cleared bits; Button1Click
  // applies the same rule backwards.
  CheckBox1_->setChecked(par.KrizekAktiv == 1 ? set : !set);
}

void TfPrepBut::Button1Click() {
  if (quint8 *b = ConfigBytes(AdjustedParamPos(Par), 1)) {
    const bool setBits = Par.KrizekAktiv == 1 ? CheckBox1_->isChecked() : !CheckBox1_->isChecked();
    // Bits outside the mask survive: byte 0x15 with mask 0x04 becomes 0x11 when cleared.
    b[0] = setBits ? quint8(b[0] | Par.BitMaska) : quint8(b[0] & ~Par.BitMaska);
  }
  AkceOk = true;
  accept();
}

bool EditBitParam(const TEditPar &par) {
  TfPrepBut dialog;
  dialog.Prepare(par);
  return dialog.Run();
}

}  // namespace params
