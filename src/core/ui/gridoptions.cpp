/*
 * Sets each option outright instead of toggling it, so the result does not depend on the grid's
 * earlier state.
 */
#include "core/ui/gridoptions.h"

#include <QHeaderView>
#include <QTableView>

namespace core {

void ResetGridOptions(QTableView *grid) {
  if (!grid) return;
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setTabKeyNavigation(false);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setShowGrid(true);
  grid->setGridStyle(Qt::SolidLine);
  // Set for the whole header, this replaces stretch or fit-to-contents modes, and the user can
  // drag the borders.
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->horizontalHeader()->setSectionsMovable(false);
  grid->verticalHeader()->setSectionsMovable(false);
  grid->viewport()->update();
}

}  // namespace core
