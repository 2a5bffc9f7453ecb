#include "core/ui/pasteguard.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QValidator>

#include "core/dialoghost.h"
#include "core/translate.h"

namespace core {

namespace {

// A field's own paste rule, for as long as the field lives.
QHash<const QLineEdit *, PasteRule> &Rules() {
  static QHash<const QLineEdit *, PasteRule> rules;
  return rules;
}

PasteRule RuleOf(const QLineEdit *field) { return Rules().value(field); }

// A QLineEdit without a length of its own takes this many characters.
constexpr int UnlimitedLength = 32767;

bool Guarded(const QLineEdit *field) {
  return field && (Rules().contains(field) || field->validator() || field->maxLength() < UnlimitedLength ||
                   !field->inputMask().isEmpty());
}

// The line edit a key, a menu or a drop on this object reaches.
QLineEdit *FieldOf(QObject *o) {
  if (auto *f = qobject_cast<QLineEdit *>(o)) return f;
  if (auto *spin = qobject_cast<QAbstractSpinBox *>(o))
    return spin->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
  if (auto *combo = qobject_cast<QComboBox *>(o)) return combo->isEditable() ? combo->lineEdit() : nullptr;
  return nullptr;
}

// The characters of an input mask that stand for themselves.
QString MaskLiterals(const QString &mask) {
  static const QString special = QStringLiteral("AaNnXx90DdHhBb#><!");
  QString literals;
  const QString body = mask.section(u';', 0, 0);
  for (int i = 0; i < body.size(); ++i) {
    if (body[i] == u'\\' && i + 1 < body.size()) {
      literals += body[++i];
    } else if (!special.contains(body[i])) {
      literals += body[i];
    }
  }
  return literals;
}

QString WithoutLiterals(const QString &s, const QString &literals) {
  QString out;
  for (QChar c : s)
    if (!c.isSpace() && !literals.contains(c)) out += c;
  return out;
}

// A masked field puts the characters in its places and drops what does not
// fit a place: the paste is whole when every character of it that is no
// separator of the mask lands in the field.
PasteFit FitOfMaskedPaste(const QLineEdit *field, const QString &text) {
  QLineEdit scratch;
  scratch.setInputMask(field->inputMask());
  scratch.setText(field->text());
  if (field->hasSelectedText())
    scratch.setSelection(field->selectionStart(), int(field->selectedText().size()));
  else
    scratch.setCursorPosition(field->cursorPosition());
  scratch.insert(text);
  const QString literals = MaskLiterals(field->inputMask());
  const QString wanted = WithoutLiterals(text, literals);
  if (wanted.isEmpty()) return PasteFit::Whole;
  return WithoutLiterals(scratch.text(), literals).contains(wanted, Qt::CaseInsensitive) ? PasteFit::Whole
                                                                                         : PasteFit::Refused;
}

QString Shown(const QString &text) {
  QString s = text.simplified();
  if (s.size() > 40) s = s.left(37) + QStringLiteral("...");
  return s;
}

// What a refusal calls a field that does not show its text: its label's
// caption, else its group's title.
QString FieldName(const QLineEdit *field) {
  QString name;
  if (auto *form =
          qobject_cast<QFormLayout *>(field->parentWidget() ? field->parentWidget()->layout() : nullptr))
    if (auto *label = qobject_cast<QLabel *>(form->labelForField(const_cast<QLineEdit *>(field))))
      name = label->text();
  if (name.isEmpty() && field->window()) {
    for (const QLabel *label : field->window()->findChildren<QLabel *>())
      if (label->buddy() == field) name = label->text();
  }
  for (const QWidget *w = field->parentWidget(); name.isEmpty() && w; w = w->parentWidget())
    if (auto *group = qobject_cast<const QGroupBox *>(w)) name = group->title();
  if (name.isEmpty()) name = field->accessibleName();
  name.remove(u'&');
  name = name.trimmed();
  while (name.endsWith(u':')) name.chop(1);
  return name.isEmpty() ? TranslateText(QStringLiteral("password")) : name;
}

// True when the field does not take the text whole: it said why. A field
// that hides its text (a password) is named, its text never shown.
bool RefusedWithAWord(const QLineEdit *field, const QString &text) {
  const bool hidden = field->echoMode() != QLineEdit::Normal;
  switch (FitOfPaste(field, text)) {
    case PasteFit::Whole:
      return false;
    case PasteFit::TooLong:
      ShowPasteRefused(
          hidden ? TranslateText(
                       QStringLiteral("The pasted text is too long for the field \"%1\": it takes at most %2 "
                                      "characters."))
                       .arg(FieldName(field))
                       .arg(field->maxLength())
                 : TranslateText(
                       QStringLiteral("%1 is too long for this field: it takes at most %2 characters."))
                       .arg(Shown(text))
                       .arg(field->maxLength()));
      return true;
    case PasteFit::Refused:
      ShowPasteRefused(
          hidden ? TranslateText(QStringLiteral("The pasted text is not a valid entry for the field \"%1\"."))
                       .arg(FieldName(field))
                 : TranslateText(QStringLiteral("%1 is not a valid entry for this field.")).arg(Shown(text)));
      return true;
  }
  return false;
}

// True when the paste was dealt with here: taken by the field's own rule, or
// refused with a word. False leaves the ordinary paste to go on.
bool TakePaste(QLineEdit *field, const QString &text) {
  if (const PasteRule rule = RuleOf(field)) {
    rule(field, text);
    return true;
  }
  return RefusedWithAWord(field, text);
}

class PasteGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        if (!static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) return false;
        QLineEdit *field = FieldOf(watched);
        if (!Guarded(field) || field->isReadOnly()) return false;
        return TakePaste(field, QGuiApplication::clipboard()->text());
      }
      case QEvent::Show: {
        // The field's own context menu, also the one a spin box shows.
        auto *menu = qobject_cast<QMenu *>(watched);
        if (!menu || menu->objectName() != u"qt_edit_menu") return false;
        QPointer<QLineEdit> field = qobject_cast<QLineEdit *>(menu->parent());
        if (!Guarded(field)) return false;
        // The menu's paste action: named in newer Qt, known by its text before.
        const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction *a : menu->actions()) {
          if (a->objectName() != u"edit-paste" && !a->text().startsWith(pasteText)) continue;
          disconnect(a, &QAction::triggered, nullptr, nullptr);
          connect(a, &QAction::triggered, field, [field] {
            if (field && !TakePaste(field, QGuiApplication::clipboard()->text())) field->paste();
          });
        }
        return false;
      }
      case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        auto *field = qobject_cast<QLineEdit *>(watched);
        if (e->button() != Qt::MiddleButton || !Guarded(field) || field->isReadOnly() ||
            !QGuiApplication::clipboard()->supportsSelection() ||
            !field->rect().contains(e->position().toPoint()))
          return false;
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        if (text.isEmpty()) return false;
        field->deselect();
        return TakePaste(field, text);
      }
      case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        auto *field = qobject_cast<QLineEdit *>(watched);
        if (!Guarded(field) || field->isReadOnly() || e->source() == field || !e->mimeData()->hasText())
          return false;
        field->setCursorPosition(field->cursorPositionAt(e->position().toPoint()));
        if (!TakePaste(field, e->mimeData()->text())) return false;
        // Copied, never moved: a refused text stays where it came from.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        QDragLeaveEvent leave;  // the field's drop caret goes
        QCoreApplication::sendEvent(field, &leave);
        return true;
      }
      default:
        return false;
    }
  }
};

}  // namespace

void SetPasteRule(QLineEdit *field, PasteRule rule) {
  if (!field) return;
  if (!Rules().contains(field))
    QObject::connect(field, &QObject::destroyed, [field] { Rules().remove(field); });
  Rules().insert(field, std::move(rule));
}

QString TextAfterPaste(const QLineEdit *field, const QString &text) {
  QString t = field->text();
  if (field->hasSelectedText()) return t.replace(field->selectionStart(), field->selectedText().size(), text);
  return t.insert(field->cursorPosition(), text);
}

PasteFit FitOfPaste(const QLineEdit *field, const QString &text) {
  if (!field->inputMask().isEmpty()) return FitOfMaskedPaste(field, text);
  const qsizetype kept = field->text().size() - (field->hasSelectedText() ? field->selectedText().size() : 0);
  if (kept + text.size() > field->maxLength()) return PasteFit::TooLong;
  if (const QValidator *v = field->validator()) {
    QString would = TextAfterPaste(field, text);
    int pos = int(would.size());
    if (v->validate(would, pos) == QValidator::Invalid) return PasteFit::Refused;
  }
  return PasteFit::Whole;
}

void ShowPasteRefused(const QString &message) {
  MessageRequest r;
  r.kind = MsgKind::Error;
  r.text = message;
  r.buttons = mbOk;
  r.defaultButton = mbOk;
  MessageBox(r);
}

QString ShownPaste(const QString &text) { return Shown(text); }

bool PasteRefused(const QLineEdit *field, const QString &text) { return RefusedWithAWord(field, text); }

void PasteOrSayWhy(QLineEdit *field, const QString &text) {
  if (!RefusedWithAWord(field, text)) field->insert(text);
}

void InstallPasteGuard(QCoreApplication *app) { app->installEventFilter(new PasteGuard(app)); }

}  // namespace core
