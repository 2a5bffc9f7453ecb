/*
 * Asks for a station type from a list of modules. ChooseModuleType runs the dialog and returns the
 * highlighted module's number, counted from 1, or 0 when no row is highlighted. That number comes
 * back after a cancel too, so a caller has to look at ModuleChosen to know whether it was
 * confirmed. ShowAllModules and LastModuleRow are shared state as well: one widens the next list,
 * the other carries the row from one call to the next.
 */
#include "params/ui/tfvybmod.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/fcfg.h"
#include "core/ui/forms.h"
#include "core/ui/listhighlight.h"
#include "network/stationtables.h"
#include "network/tdbxml.h"
#include "params/moduletable.h"
#include "params/oldparams.h"

namespace params {

bool ModuleChosen = false;
// Valid for one dialog only: Prepare reads it and sets it back to false, so it has to be set
// before each call that needs the full list.
bool ShowAllModules = false;
// A row of the list, not a module number, so with a different filter the same row can be another
// module. The value -1 preselects nothing.
int LastModuleRow = -1;

QList<int> ListedModuleTypes(bool all) {
  const int site = core::Settings.ParObec.kTypSite;
  QList<int> out;
  for (int i = 1; i <= ModuleCount; ++i) {
    const int net = ModuleTable[size_t(i - 1)].TypNet;
    // Site 3 lists every module, site 0 those with TypNet 1, and sites 1 and 2 those with TypNet
    // 2. Any other site gives an empty list unless all is set.
    if (all || site == 3 || (net == 1 && site == 0) || (net == 2 && (site == 1 || site == 2))) out << i;
  }
  return out;
}

TfVybMod::TfVybMod(QWidget *parent)
    : QDialog(parent),
      ListBox1_(core::Named<QListWidget>(this, u"ListBox1")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")) {
  setObjectName(QStringLiteral("fVybMod"));
  setWindowTitle(QStringLiteral("Select station type"));
  Button1_->setText(QStringLiteral("&Ok"));
  Button1_->setDefault(true);
  Button2_->setText(QStringLiteral("&Cancel"));
  connect(Button1_, &QPushButton::clicked, this, &TfVybMod::Button1Click);
  connect(Button2_, &QPushButton::clicked, this, [this] {
    ModuleChosen = false;
    reject();
  });
  connect(ListBox1_, &QListWidget::itemDoubleClicked, this, &TfVybMod::Button1Click);
  core::KeepCurrentRowHighlighted(ListBox1_);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1_);
  buttons->addWidget(Button2_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(ListBox1_, 1);
  layout->addLayout(buttons);
  resize(300, 320);
  core::FormBuilt(this);
}

void TfVybMod::Prepare(int current) {
  ListBox1_->clear();
  modules_ = ListedModuleTypes(ShowAllModules);
  ShowAllModules = false;
  for (int i : std::as_const(modules_)) ListBox1_->addItem(ModuleTable[size_t(i - 1)].modname);
  // With modules 2, 5 and 7 listed, a current of 5 gives row 1. A current module that the filter
  // left out gives -1, and the check below then leaves the selection alone.
  const int row = current > 0 ? int(modules_.indexOf(current)) : LastModuleRow;
  if (row >= 0 && row < modules_.size()) ListBox1_->setCurrentRow(row);
}

int TfVybMod::SelectedRow() const {
  // With nothing preselected, the row the list's focus marks is highlighted
  // and Ok takes it, rather than no type at all.
  const QList<QListWidgetItem *> sel = ListBox1_->selectedItems();
  return sel.isEmpty() ? -1 : ListBox1_->row(sel.first());
}

int TfVybMod::ChosenModule() const {
  const int row = SelectedRow();
  // Works only while modules_ and the list have the same order, as Prepare fills them. A result of
  // 0 means no type, since the numbers start at 1.
  return row >= 0 && row < modules_.size() ? modules_[row] : 0;
}

void TfVybMod::Button1Click() {
  ModuleChosen = true;
  accept();
}

void TfVybMod::SetRecord(const QString &shortcut) { record_ = shortcut; }

void TfVybMod::showEvent(QShowEvent *event) {
  // The record the type is asked for, by its shortcut.
  network::TDBXML &db = network::Dbf1;
  // A record set by SetRecord wins, and an empty one leaves the title plain. Only without one is
  // the shortcut read from the current record of Dbf1.
  if (!captioned_ && record_) {
    if (!record_->isEmpty()) setWindowTitle(windowTitle() + u' ' + *record_);
  } else if (!captioned_ && db.Active() && !db.Eof() && db.PolExist("ZM", "ZKRATKA")) {
    const QString shortcut = db.GetPol("ZM", "ZKRATKA");
    setWindowTitle(windowTitle() + u' ' + shortcut);
  }
  // The window can be shown again, for instance after being minimised; without this the shortcut
  // would be appended to the title a second time.
  captioned_ = true;
  QDialog::showEvent(event);
}

int ChooseModuleType(int current, const std::optional<QString> &record) {
  // Esc and the close box do not touch ModuleChosen, so it has to be false before the dialog runs.
  ModuleChosen = false;
  TfVybMod dialog;
  dialog.Prepare(current);
  if (record) dialog.SetRecord(*record);
  core::RunForm(dialog);
  const int row = dialog.SelectedRow();
  if (row >= 0) LastModuleRow = row;
  return dialog.ChosenModule();
}

std::optional<QString> RecordShortcut(network::TDBXML &db) {
  // For Dbf1 no value is returned, which makes showEvent read the shortcut itself. Any other table
  // gives its shortcut or an empty string, so that the title does not name a record of Dbf1.
  if (&db == &network::Dbf1) return std::nullopt;
  return db.Active() && !db.Eof() && db.PolExist("ZM", "ZKRATKA") ? db.GetPol("ZM", "ZKRATKA") : QString();
}

void InstallModuleTypeChooser() {
  OnChooseOldModuleType = [](const QString &shortcut) {
    // A current of 0 means no known type, so the dialog opens on the row remembered from the last
    // call.
    const int module = ChooseModuleType(0, shortcut);
    return ModuleChosen ? module : 0;
  };
}

}  // namespace params
