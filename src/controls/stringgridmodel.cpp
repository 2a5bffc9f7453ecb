/*
 * Holds a grid of texts, row by row, and presents it to Qt views. Access by the program and by the
 * views ends in Cell and setCell, which take the column first and check the bounds, while Qt's
 * index takes the row first. Changes of size are bracketed by begin and end calls, and changes of
 * content or flags are announced afterwards. The column count is kept apart from the rows, so it
 * survives a grid with no rows.
 */
#include "controls/stringgridmodel.h"

namespace controls {

StringGridModel::StringGridModel(QObject *parent) : QAbstractTableModel(parent) {
  for (int r = 0; r < 5; ++r) cells_.append(QStringList(QList<QString>(cols_)));
}

void StringGridModel::setColCount(int n) {
  n = qMax(0, n);
  if (n == cols_) return;
  // Every row must be resized before the reset ends, as views may then ask for any cell. Shrinking
  // discards the texts cut off.
  beginResetModel();
  cols_ = n;
  for (QStringList &row : cells_) row.resize(n);
  endResetModel();
}

void StringGridModel::setRowCount(int n) {
  n = qMax(0, n);
  const int old = RowCount();
  if (n > old) {
    // Both bounds are inclusive: growing from 5 to 8 announces rows 5 to 7.
    beginInsertRows(QModelIndex(), old, n - 1);
    while (cells_.size() < n) cells_.append(QStringList(QList<QString>(cols_)));
    endInsertRows();
  } else if (n < old) {
    beginRemoveRows(QModelIndex(), n, old - 1);
    cells_.resize(n);
    endRemoveRows();
  }
}

void StringGridModel::setFixedCols(int n) {
  fixedCols_ = qMax(0, n);
  // Only the flags change here, not the texts, but views have to ask again. An empty grid has no
  // corner cells to name.
  if (RowCount() > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(RowCount() - 1, cols_ - 1));
}

void StringGridModel::setFixedRows(int n) {
  fixedRows_ = qMax(0, n);
  if (RowCount() > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(RowCount() - 1, cols_ - 1));
}

void StringGridModel::setEditable(bool on) {
  if (on == editable_) return;
  editable_ = on;
  if (RowCount() > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(RowCount() - 1, cols_ - 1));
}

QString StringGridModel::Cell(int col, int row) const {
  if (row < 0 || row >= RowCount() || col < 0 || col >= cols_) return QString();
  return cells_[row][col];
}

void StringGridModel::setCell(int col, int row, const QString &text) {
  if (row < 0 || row >= RowCount() || col < 0 || col >= cols_) return;
  if (cells_[row][col] == text) return;
  cells_[row][col] = text;
  emit dataChanged(index(row, col), index(row, col));
}

void StringGridModel::setRow(int row, const QStringList &texts) {
  // Missing texts clear their cells and surplus ones are ignored: with 5 columns, a list of 3
  // empties the last two.
  for (int c = 0; c < cols_; ++c) setCell(c, row, texts.value(c));
}

int StringGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : RowCount(); }
int StringGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : cols_; }

QVariant StringGridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
  return Cell(index.column(), index.row());
}

bool StringGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  setCell(index.column(), index.row(), value.toString());
  return true;
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Tested before editable_, so a fixed cell stays closed to the view's edits either way.
  if (IsFixed(index.column(), index.row())) return Qt::ItemIsEnabled;
  if (editable_) return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace controls
