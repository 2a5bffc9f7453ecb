#pragma once
// Cells of a string grid as a table model: every cell a text, the first
// FixedRows rows and FixedCols columns fixed (shown, never selected).

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace controls {

class StringGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit StringGridModel(QObject *parent = nullptr);

  int ColCount() const { return cols_; }
  void setColCount(int n);
  int RowCount() const { return int(cells_.size()); }
  void setRowCount(int n);
  int FixedCols() const { return fixedCols_; }
  void setFixedCols(int n);
  int FixedRows() const { return fixedRows_; }
  void setFixedRows(int n);
  bool IsFixed(int col, int row) const { return col < fixedCols_ || row < fixedRows_; }
  // The cells outside the fixed rows and columns take edits of the view.
  bool Editable() const { return editable_; }
  void setEditable(bool on);

  // Empty outside the grid; writing outside the grid is ignored.
  QString Cell(int col, int row) const;
  void setCell(int col, int row, const QString &text);
  QStringList Row(int row) const { return cells_.value(row); }
  void setRow(int row, const QStringList &texts);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

 private:
  QList<QStringList> cells_;  // by row
  int cols_ = 5;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  bool editable_ = false;
};

}  // namespace controls
