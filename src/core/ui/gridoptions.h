#pragma once
// Puts a grid back to its plain look and behaviour.

class QTableView;

namespace core {

// Clears every option of the grid (no editing, no range selection, no tab
// moves, no moving of rows or columns), then sets grid lines, row and
// column sizing and whole-row selection, and redraws it. Does nothing
// without a grid.
void ResetGridOptions(QTableView *grid);

}  // namespace core
