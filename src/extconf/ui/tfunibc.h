#pragma once
// "Configuration": a block configuration edited through its descriptions:
// the port, its protocol, one node per structure instance and one per
// value; the value of the selected node edited beside the tree; instances
// and items added and erased from the tree's popup menu.

#include <QDialog>

#include "extconf/unibclist.h"
#include "params/stanconfdata.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QMenu;

namespace controls {
class TNumEdit;
}

namespace extconf {

class TfUniBc : public QDialog {
 public:
  explicit TfUniBc(QWidget *parent = nullptr);

  void Prepare(const params::TStanConfData &block, int mpfIx);
  // "&Ok": the editor's value stored and the block written back from the
  // values; the window stays with a message when a value is refused.
  void accept() override;
  const TUniBcList &List() const { return list_; }
  void BuildTree();
  void ShowNodeEditor();
  // Stores the editor's value into the node's entry. A value its field
  // cannot hold is refused with a message naming the field: False, and the
  // entry keeps its value.
  bool StoreEditorValue(QTreeWidgetItem *node);
  // Focuses the shown editor, or the tree when no editor is shown.
  void FocusEditor();
  // The popup menu of a node (rebuilt for it); its actions run AkceMenu.
  QMenu *BuildPopupMenu(QTreeWidgetItem *node);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // Member: the description (from 1) an "Add parameter" item adds.
  void AkceMenu(int action, QTreeWidgetItem *node, int member = 0);
  const params::TEditPar *descOf(QTreeWidgetItem *node) const;
  const params::TEditPar *descOfNumber(int k) const;
  QTreeWidgetItem *FindNodeOfItem(int index) const;
  void select(QTreeWidgetItem *node);

  QTreeWidget *Tree_;
  QStackedWidget *PageControl1_;
  QLabel *Label1_, *labHex_, *LabCharStr_, *labDLMS_;
  controls::TNumEdit *NumEdit1_;
  QLineEdit *EditCharStr_, *EditDLMS_;
  QPushButton *butZavrit_, *butZrusit_, *butExport_, *butImport_;

 public:
  void butExportClick();
  void butImportClick();
  // The block as the editor ends it: an import replaces the given one.
  const params::TStanConfData &ConfBlock() const { return block_; }
  bool Imported() const { return imported_; }
  // The block written back from the values when the user confirmed.
  const params::TStanConfData &Result() const { return result_; }

 private:
  QMenu *popmenu_;
  params::TStanConfData block_, result_;
  int mpfIx_ = 0;
  TUniBcList list_;
  QTreeWidgetItem *previous_ = nullptr;
  bool hex_ = false;
  bool imported_ = false;
};

// Edits the block in place; True when the user confirmed (or imported a
// block); the block is not touched otherwise.
bool EditUniBcBlock(int mpfIx, params::TStanConfData &block);

}  // namespace extconf
