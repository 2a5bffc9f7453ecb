/*
 * Builds the start-up windows from a table of rows, tracks them through QPointer and deletes them
 * from the back of the list. The first non-null widget becomes the main window, whichever row made
 * it.
 */
#include "core/ui/windowtable.h"

#include "core/ui/translateform.h"

namespace core {

StartupWindows::StartupWindows(std::span<const StartupWindow> rows, Translator translator)
    : rows_(rows), translate_(translator ? std::move(translator) : Translator(&TranslateForm)) {}

StartupWindows::~StartupWindows() { destroyAll(); }

void StartupWindows::createAll() {
  bool mainPending = false;
  for (const StartupWindow &row : rows_) {
    // Tested before row.create(), so a row numbered 10 finds the main window already translated.
    // Tables ending at 9 or earlier rely on the check after the loop.
    if (mainPending && row.number > kMainWindowTranslatedAfter) {
      translate_(windows_.first());
      mainPending = false;
    }
    QWidget *w = row.create();
    if (!w) continue;
    if (w->objectName().isEmpty()) w->setObjectName(QString::fromLatin1(row.name));
    const bool isMain = windows_.isEmpty();
    windows_.append(w);
    if (isMain)
      mainPending = row.translate;
    else if (row.translate)
      translate_(w);
  }
  if (mainPending) translate_(windows_.first());
}

QList<QWidget *> StartupWindows::windows() const {
  QList<QWidget *> list;
  for (const auto &w : windows_) list.append(w.data());
  return list;
}

void StartupWindows::destroyAll() {
  while (!windows_.isEmpty()) delete windows_.takeLast();
}

}  // namespace core
