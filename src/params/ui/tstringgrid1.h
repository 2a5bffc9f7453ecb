#pragma once
// The parameter grid: one row per parameter description or special row,
// painted by the group, editability, differs-from-initial and import rules
// of TParamGrid.

#include <QIcon>
#include <functional>
#include <optional>
#include <utility>

class QValidator;

#include "controls/ui/tstringgrid.h"
#include "params/paramgrid.h"

namespace params {

class TStringGrid1 : public controls::TStringGrid {
  Q_OBJECT

 public:
  explicit TStringGrid1(QWidget *parent = nullptr);

  TParamGrid &Rows() { return rows_; }
  const TParamGrid &Rows() const { return rows_; }

  bool ExistImport() const { return rows_.ExistImport(); }
  void setExistImport(bool on);
  void VyberSelImportVse();

  // Pictures of the import mark and of the differs-from-initial mark; a null
  // icon leaves the mark out.
  QIcon ImageListImport;
  QIcon ImageListRozInit;

  // The texts, links and kinds of all rows at once (row 0 the headings).
  void Clear();

  // Checks what may be typed into a cell of the column while it is edited
  // in place; none when it gives nullptr.
  std::function<QValidator *(int col, QObject *parent)> CellValidator;
  // Why the text a cell's editor left in the cell cannot stand; empty when
  // it can. A refused text stays in the cell and, once the click that left
  // it is over, is said and edited again in its cell.
  std::function<QString(int col, int row)> CellRefusal;
  // A refusal that was not said yet, for a store that says it instead (the
  // cell is still edited again); empty when there is none.
  QString TakeRefusal();

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;

 private:
  friend class TStringGrid1Delegate;
  void cellCommitted(int col, int row, bool changed);
  struct Refusal {
    QString text;
    int col = -1, row = -1;
    bool told = false;
  };
  std::optional<Refusal> refusal_;
  std::pair<int, int> refusedCell_{-1, -1};
  TParamGrid rows_;
  int SirkaSloupceJednotek = 60;
};

}  // namespace params
