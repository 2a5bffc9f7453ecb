/*
 * Selects the current row again whenever a change leaves the view with no selection.
 */
#include "core/ui/listhighlight.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace core {

void KeepCurrentRowHighlighted(QAbstractItemView *view) {
  QItemSelectionModel *model = view->selectionModel();
  const auto mark = [model] {
    // The select below emits selectionChanged and so runs this again; hasSelection is true by
    // then, which ends it.
    const QModelIndex current = model->currentIndex();
    if (current.isValid() && !model->hasSelection())
      model->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  };
  // The focus marks a row without highlighting it as well.
  QObject::connect(model, &QItemSelectionModel::selectionChanged, view, mark);
  QObject::connect(model, &QItemSelectionModel::currentChanged, view, mark);
}

}  // namespace core
