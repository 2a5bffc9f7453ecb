#pragma once
// A list or table whose buttons act on its current row: a Ctrl+click would
// take the highlight off that row while the buttons still acted on it. Such a
// view keeps its current row highlighted, so the row acted on is the one the
// user sees.

class QAbstractItemView;

namespace core {

void KeepCurrentRowHighlighted(QAbstractItemView *view);

}  // namespace core
