#include "core/ui/listhighlight.h"

#include <QListWidget>

namespace core {

void KeepCurrentRowHighlighted(QListWidget *list) {
  const auto mark = [list] {
    QListWidgetItem *current = list->currentItem();
    if (current && list->selectedItems().isEmpty()) current->setSelected(true);
  };
  // The focus marks a row without highlighting it as well.
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, mark);
  QObject::connect(list, &QListWidget::currentItemChanged, list, mark);
}

}  // namespace core
