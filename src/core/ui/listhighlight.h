#pragma once
// A list whose Ok answers with a row: a Ctrl+click would take the highlight
// off the current row while Ok still answered with it. Such a list keeps its
// current row highlighted, so the row Ok takes is the one the user sees.

class QListWidget;

namespace core {

void KeepCurrentRowHighlighted(QListWidget *list);

}  // namespace core
