/*
 * Shows two tables of parameter differences for a module type and returns what is to be done with
 * the incompatible parameters. RunModuleDifferences creates the dialog, Prepare fills both grids
 * through CollectModuleDifferences, and the answer travels in AVystup. Prepare sets it to rmStorno
 * and Button1Click alone replaces it, so closing the window in another way counts as a cancel.
 * InstallModuleDifferencesDialog registers the function as a callback through which other code
 * reaches the dialog.
 */
#include "params/ui/tfrozdilmod.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/dialoghost.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "params/paramwindowfill.h"
#include "params/ui/tstringgrid1.h"

namespace params {

TfRozdilMod::TfRozdilMod(QWidget *parent)
    : QDialog(parent),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      Label2_(core::Named<QLabel>(this, u"Label2")),
      Label3_(core::Named<QLabel>(this, u"Label3")),
      GridVFKompatib_(core::Named<TStringGrid1>(this, u"GridVFKompatib")),
      GridVFNekompatib_(core::Named<TStringGrid1>(this, u"GridVFNekompatib")),
      rVyber_(core::Named<QGroupBox>(this, u"rVyber")),
      rInit_(core::Named<QRadioButton>(rVyber_, u"rVyberInit")),
      rKeep_(core::Named<QRadioButton>(rVyber_, u"rVyberKeep")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  setObjectName(QStringLiteral("fRozdilMod"));
  setWindowTitle(QStringLiteral("Different value(s)"));
  Label1_->setText(QStringLiteral("During saving parameteres, difference between modules detected"));
  Label2_->setText(QStringLiteral("List of remaining parameters"));
  Label3_->setText(QStringLiteral("List of transfered parameters"));
  rVyber_->setTitle(QStringLiteral("What to do with incompatible parameters"));
  rInit_->setText(QStringLiteral("Set to initiate values"));
  rKeep_->setText(QStringLiteral("Not to change"));
  Button1_->setText(QStringLiteral("Continue"));
  Button2_->setText(QStringLiteral("Cancel"));
  Button1_->setDefault(true);
  connect(Button1_, &QPushButton::clicked, this, &TfRozdilMod::Button1Click);
  connect(Button2_, &QPushButton::clicked, this, &QDialog::reject);
  // Both grids have the same shape: one fixed heading row and the four columns of
  // TDifferenceRow::Cells. The column widths add up to 260 + 130 + 110 + 60 = 560, which fits the
  // window's 620.
  for (TStringGrid1 *g : {GridVFKompatib_, GridVFNekompatib_}) {
    g->setColCount(4);
    g->setRowCount(2);
    g->setFixedRows(1);
    g->setColWidths(0, 260);
    g->setColWidths(1, 130);
    g->setColWidths(2, 110);
    g->setColWidths(3, 60);
  }
  auto *radios = new QVBoxLayout(rVyber_);
  radios->addWidget(rInit_);
  radios->addWidget(rKeep_);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(rVyber_, 1);
  buttons->addStretch(0);
  buttons->addWidget(Button1_, 0, Qt::AlignBottom);
  buttons->addWidget(Button2_, 0, Qt::AlignBottom);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label1_);
  layout->addWidget(Label3_);
  layout->addWidget(GridVFKompatib_, 1);
  layout->addWidget(Label2_);
  layout->addWidget(GridVFNekompatib_, 1);
  layout->addLayout(buttons);
  rInit_->setChecked(true);
  resize(620, 560);
}

void TfRozdilMod::Prepare(quint8 moduleId) {
  FillModuleDifferenceGrid(0, moduleId);
  FillModuleDifferenceGrid(1, moduleId);
  // Prepare resets both the answer and the radio choice, so nothing from an earlier use of the
  // same object can pass for a new decision.
  AVystup = rmStorno;
  rInit_->setChecked(true);
}

void TfRozdilMod::FillModuleDifferenceGrid(int kind, quint8 moduleId) {
  // Kind 0 goes to the upper grid, anything else to the lower one; the same test picks the heading
  // of the second column below.
  TStringGrid1 *grid = kind == 0 ? GridVFKompatib_ : GridVFNekompatib_;
  QList<TDifferenceRow> rows;
  // CollectModuleDifferences sets the path so that the message can name the file when it fails.
  // The method goes on after the message and builds the grid from whatever rows it holds, at least
  // the headings.
  QString path;
  // Both grids look for the same file: a save that opens this window names
  // it once.
  if (!CollectModuleDifferences(kind, moduleId, rows, path))
    TellParFileMissing(path, core::TranslateText(QStringLiteral("File not found ")) + path + u'.');
  // One row more than the parameters, for the headings: 3 differences need 4 rows, and none leaves
  // the heading row alone.
  grid->setRowCount(int(rows.size()) + 1);
  // A parameter the user may edit is drawn as one.
  grid->Rows().PovolenaEditace[0] = true;
  // The flags are indexed by grid row, so rows[0] sets flag 1, after the heading's flag 0. The
  // second condition keeps the index below GridMaxRows however many differences there are.
  for (int r = 0; r < rows.size() && r + 1 < GridMaxRows; ++r)
    grid->Rows().PovolenaEditace[size_t(r + 1)] = rows[r].Editable;
  // The order must match the order of Cells, because both are written by the same column number.
  const QString head[4] = {QStringLiteral("Parameter"),
                           kind == 0 ? QStringLiteral("Imported value") : QStringLiteral("Modem value"),
                           QStringLiteral("Init"), QStringLiteral("Unit")};
  for (int c = 0; c < 4; ++c) grid->setCells(c, 0, core::TranslateText(head[c]));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 4; ++c) grid->setCells(c, r + 1, rows[r].Cells[size_t(c)]);
}

void TfRozdilMod::Button1Click() {
  // Set before the dialog closes, since RunModuleDifferences reads it as soon as the form returns.
  AVystup = rInit_->isChecked() ? rmDoplnitImplic : rmPonechatPuvodni;
  accept();
}

TVystupRozdilMod RunModuleDifferences(quint8 moduleId) {
  TfRozdilMod dialog;
  dialog.Prepare(moduleId);
  core::RunForm(dialog);
  // The form's own result is not used: AVystup already tells a cancel from the two ways to
  // continue.
  return dialog.AVystup;
}

// Only the function's address is handed over, so no dialog exists between calls and each call
// builds a new one.
void InstallModuleDifferencesDialog() { SetModuleDifferencesDialog(&RunModuleDifferences); }

}  // namespace params
