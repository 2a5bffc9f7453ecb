#pragma once
// Translation of whole windows: every text a user reads on a window, passed
// through TranslateText once. A window translated again (before each show)
// leaves the texts an earlier pass wrote and translates only those its code
// has set since.

#include <QVariant>
#include <QWidget>

class QObject;
class QMenu;
class QMenuBar;
class QAction;

namespace core {

// The window title, then TranslateComponents. A form translated when it was
// built (FormBuilt) is left as it is.
void TranslateForm(QWidget *form);

// Called by a form once its own widgets and texts are set, before any data
// (station, module and port names, values) goes into them: the form is
// translated then, once. The texts its code sets afterwards are data, or are
// translated where they are set (Tr), so no later pass (RunForm, a window
// translated before it is shown) looks them up or notes them.
void FormBuilt(QWidget *form);
bool TranslatedWhenBuilt(const QWidget *form);

// The texts of the widgets under Control, in creation order:
//   menus and menu bars  every item's text, through all sub-menus
//   labels               text
//   line edits           text (not a password entry)
//   buttons, check boxes, radio buttons, own-text tool buttons   text
//   combo boxes          edit text and every item; the current index stays
//   group boxes          title
//   list widgets         every item
//   tab bars (and so tab widgets)   every tab's text
// and every widget's tool tip. Widgets marked by KeepUntranslated keep their
// text and items. Plain containers (frames, group boxes, tab
// pages, scroll areas, status bars…) are gone through in turn; the inner
// parts of composite widgets (spin boxes, views, editors) and the texts of
// grids, memos, tool-bar buttons and Qt's own standard buttons are left as
// they are.
void TranslateComponents(QObject *control);

// Marks a control or menu item whose text and items are the user's data,
// never designed texts (numbers, bytes, typed messages, passwords, list
// lines, file paths): the own edits, combo boxes and the tab list box mark
// themselves. Only a control's tool tip is translated.
inline constexpr char kUntranslatedProperty[] = "qxUntranslated";
inline void KeepUntranslated(QObject *control) { control->setProperty(kUntranslatedProperty, true); }

// The texts of every item of the menu and of their sub-menus.
void TranslateMenu(QMenu *menu);
void TranslateMenu(QMenuBar *menu);
// The texts of the item's sub-items, recursively; the item's own text stays.
void TranslateMenuItem(QAction *item);

}  // namespace core
