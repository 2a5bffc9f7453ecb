#pragma once
// "Select station type": the module types of the module table that fit the
// network type, one of which the user picks for a record or station whose
// type is not known.

#include <QDialog>
#include <QList>
#include <optional>

class QListWidget;
namespace network {
class TDBXML;
}
class QPushButton;

namespace params {

// The last ChooseModuleType was closed with "&Ok" or a double click.
extern bool ModuleChosen;
// The next ChooseModuleType lists every module type (cleared by it).
extern bool ShowAllModules;
// The row chosen last time, preselected when no module is given.
extern int LastModuleRow;

// Module-table indexes (from 1) listed for the network type of the
// settings, or all of them.
QList<int> ListedModuleTypes(bool all);

class TfVybMod : public QDialog {
  Q_OBJECT
 public:
  explicit TfVybMod(QWidget *parent = nullptr);
  // Lists the module types; Current (a module-table index, 0 none) is
  // preselected, else the row chosen last time.
  void Prepare(int current);
  // The record the type is asked for, by its shortcut, when it is not the
  // current record of the open network (a record being converted).
  void SetRecord(const QString &shortcut);
  // The module-table index of the selected row; 0 when none is.
  int ChosenModule() const;
  int SelectedRow() const;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void Button1Click();

  QListWidget *ListBox1_;
  QPushButton *Button1_;
  QPushButton *Button2_;
  QList<int> modules_;
  bool captioned_ = false;
  std::optional<QString> record_;
};

// Shows the dialog modally; the module-table index of the chosen row (0
// when no row is selected). ModuleChosen tells whether the user confirmed.
// Record names the record asked for when it is not the current one of
// the open network.
int ChooseModuleType(int current, const std::optional<QString> &record = std::nullopt);

// The record Db's current one as ChooseModuleType names it: nothing for the
// open network (the dialog reads it itself), else its shortcut.
std::optional<QString> RecordShortcut(network::TDBXML &db);

// Lets the old DBF conversion ask for the station type of a damaged record.
void InstallModuleTypeChooser();

}  // namespace params
