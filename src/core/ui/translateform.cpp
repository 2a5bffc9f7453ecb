#include "core/ui/translateform.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QToolButton>

#include "core/translate.h"

namespace core {

namespace {

// A window is translated before every show, but a text that is already the
// translation written by an earlier pass must not be looked up again: it
// would be noted as untranslated, or translated twice where a translation
// is itself a key. Each object keeps what the last pass wrote into each of
// its texts; only a text that changed since (set anew by the window's own
// code) is translated.
constexpr char kTranslatedProperty[] = "qxTranslatedTexts";

QString Once(QObject *o, const QString &slot, const QString &text) {
  if (text.isEmpty()) return text;
  QVariantMap written = o->property(kTranslatedProperty).toMap();
  const auto it = written.constFind(slot);
  if (it != written.constEnd() && it->toString() == text) return text;
  const QString t = TranslateText(text);
  written.insert(slot, t);
  o->setProperty(kTranslatedProperty, written);
  return t;
}

QString Item(int i) { return QStringLiteral("item%1").arg(i); }

// One pass over a window. Actions are often reachable twice (a menu owned
// by the window and also shown in the menu bar); a text translated twice
// would be looked up in its translated form, so each action is done once.
class Pass {
 public:
  void components(QObject *owner) {
    for (QObject *child : owner->children()) {
      auto *w = qobject_cast<QWidget *>(child);
      if (!w) continue;
      widget(w);
      if (!w->toolTip().isEmpty()) w->setToolTip(Once(w, QStringLiteral("tip"), w->toolTip()));
      if (goesInto(w)) components(w);
    }
  }

  void menuItems(const QList<QAction *> &actions) {
    for (QAction *a : actions) {
      if (done_.contains(a)) continue;
      done_.insert(a);
      if (!a->isSeparator() && !a->text().isEmpty() && !a->property(kUntranslatedProperty).toBool())
        a->setText(tr(a, a->text()));
      if (QMenu *sub = a->menu()) subMenu(sub);
    }
  }

  void subMenu(QMenu *menu) {
    if (menusDone_.contains(menu)) return;
    menusDone_.insert(menu);
    menuItems(menu->actions());
  }

 private:
  static QString tr(QObject *o, const QString &s) { return Once(o, QStringLiteral("text"), s); }

  void widget(QWidget *w) {
    if (w->property(kUntranslatedProperty).toBool()) return;
    if (auto *m = qobject_cast<QMenu *>(w)) return subMenu(m);
    if (auto *mb = qobject_cast<QMenuBar *>(w)) return menuItems(mb->actions());
    if (auto *l = qobject_cast<QLabel *>(w)) return l->setText(tr(l, l->text()));
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
      // A hidden entry is a secret: it is neither looked up nor noted in
      // the untranslated-text file.
      if (e->echoMode() == QLineEdit::Normal) e->setText(tr(e, e->text()));
      return;
    }
    if (auto *b = qobject_cast<QAbstractButton *>(w)) return button(b);
    if (auto *c = qobject_cast<QComboBox *>(w)) return combo(c);
    if (auto *g = qobject_cast<QGroupBox *>(w)) return g->setTitle(tr(g, g->title()));
    if (auto *lw = qobject_cast<QListWidget *>(w)) {
      for (int i = 0; i < lw->count(); ++i) lw->item(i)->setText(Once(lw, Item(i), lw->item(i)->text()));
      return;
    }
    if (auto *t = qobject_cast<QTabBar *>(w)) {
      for (int i = 0; i < t->count(); ++i) t->setTabText(i, Once(t, Item(i), t->tabText(i)));
      return;
    }
  }

  static void button(QAbstractButton *b) {
    // Tool-bar buttons show their action's text; Qt's standard buttons come
    // translated already.
    if (auto *tb = qobject_cast<QToolButton *>(b); tb && tb->defaultAction()) return;
    if (auto *box = qobject_cast<QDialogButtonBox *>(b->parentWidget());
        box && box->standardButton(b) != QDialogButtonBox::NoButton)
      return;
    b->setText(tr(b, b->text()));
  }

  static void combo(QComboBox *c) {
    const int index = c->currentIndex();
    const QString editText = c->isEditable() ? c->currentText() : QString();
    const QSignalBlocker block(c);
    for (int i = 0; i < c->count(); ++i) c->setItemText(i, Once(c, Item(i), c->itemText(i)));
    c->setCurrentIndex(index);
    if (c->isEditable()) c->setEditText(Once(c, QStringLiteral("edit"), editText));
  }

  // Containers are gone through; the inner widgets of composite ones are
  // theirs and hold no designed texts.
  static bool goesInto(QWidget *w) {
    if (qobject_cast<QScrollArea *>(w)) return true;
    return !(qobject_cast<QMenu *>(w) || qobject_cast<QMenuBar *>(w) || qobject_cast<QAbstractButton *>(w) ||
             qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w) ||
             qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QAbstractScrollArea *>(w) ||
             qobject_cast<QTabBar *>(w) || qobject_cast<QLabel *>(w));
  }

  QSet<QAction *> done_;
  QSet<QMenu *> menusDone_;
};

}  // namespace

namespace {
constexpr char kBuiltProperty[] = "qxTranslatedWhenBuilt";
}  // namespace

void TranslateForm(QWidget *form) {
  if (!form || TranslatedWhenBuilt(form)) return;
  if (!form->windowTitle().isEmpty())
    form->setWindowTitle(Once(form, QStringLiteral("title"), form->windowTitle()));
  TranslateComponents(form);
}

void FormBuilt(QWidget *form) {
  if (!form || TranslatedWhenBuilt(form)) return;
  TranslateForm(form);
  form->setProperty(kBuiltProperty, true);
}

bool TranslatedWhenBuilt(const QWidget *form) { return form && form->property(kBuiltProperty).toBool(); }

void TranslateComponents(QObject *control) {
  if (!control) return;
  Pass().components(control);
}

void TranslateMenu(QMenu *menu) {
  if (menu) Pass().subMenu(menu);
}

void TranslateMenu(QMenuBar *menu) {
  if (menu) Pass().menuItems(menu->actions());
}

void TranslateMenuItem(QAction *item) {
  if (item && item->menu()) Pass().subMenu(item->menu());
}

}  // namespace core
