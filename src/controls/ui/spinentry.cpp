#include "controls/ui/spinentry.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>

#include "controls/ui/keychar.h"
#include "controls/ui/tnumedit.h"
#include "core/dialoghost.h"

namespace controls {

namespace {

// The spin box interprets (and so puts back) a text it cannot take on these
// events; while the text is not a number of its range they go past it.
class TypedTextKeeper : public QObject {
 public:
  explicit TypedTextKeeper(QAbstractSpinBox *spin) : QObject(spin), spin_(spin) {}

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // Also called while the spin box is being destroyed, when it is no
    // spin box any more.
    if (qobject_cast<QAbstractSpinBox *>(watched) != spin_ || spin_->isReadOnly() || SpinHoldsNumber(spin_))
      return false;
    switch (event->type()) {
      case QEvent::FocusOut:
        // The text box still learns it lost the focus: its caret stops.
        if (auto *edit = spin_->findChild<QLineEdit *>()) QCoreApplication::sendEvent(edit, event);
        spin_->update();
        return true;
      case QEvent::ActivationChange:
      case QEvent::Hide:
      case QEvent::Show:  // its page hidden and shown again
        return true;
      case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        key->ignore();  // on to the window, whose Ok says what is wrong
        return true;
      }
      default:
        return false;
    }
  }

 private:
  QAbstractSpinBox *spin_;
};

// Waits for the release of the mouse button that is down, then queues Then.
class ReleaseWaiter : public QObject {
 public:
  ReleaseWaiter(QObject *context, std::function<void()> then)
      : QObject(qApp), context_(context), then_(std::move(then)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::MouseButtonRelease && QGuiApplication::mouseButtons() == Qt::NoButton) {
      qApp->removeEventFilter(this);
      if (context_) QMetaObject::invokeMethod(context_, then_, Qt::QueuedConnection);
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QObject> context_;
  std::function<void()> then_;
};

QString RangeOf(const QAbstractSpinBox *spin, QString &high) {
  if (auto *i = qobject_cast<const QSpinBox *>(spin)) {
    high = QString::number(i->maximum());
    return QString::number(i->minimum());
  }
  if (auto *d = qobject_cast<const QDoubleSpinBox *>(spin)) {
    high = spin->locale().toString(d->maximum(), 'f', d->decimals());
    return spin->locale().toString(d->minimum(), 'f', d->decimals());
  }
  high.clear();
  return {};
}

// The text without the unit the spin box shows around it.
QString TypedNumber(const QAbstractSpinBox *spin) {
  QString text = spin->text();
  QString prefix, suffix;
  if (auto *i = qobject_cast<const QSpinBox *>(spin)) prefix = i->prefix(), suffix = i->suffix();
  if (auto *d = qobject_cast<const QDoubleSpinBox *>(spin)) prefix = d->prefix(), suffix = d->suffix();
  if (!prefix.isEmpty() && text.startsWith(prefix)) text.remove(0, prefix.size());
  if (!suffix.isEmpty() && text.endsWith(suffix)) text.chop(suffix.size());
  return text.trimmed();
}

}  // namespace

bool SpinHoldsNumber(const QAbstractSpinBox *spin) {
  QString text = spin->text();
  int pos = int(text.size());
  return spin->validate(text, pos) == QValidator::Acceptable;
}

bool HoldsTypedNonNumber(const QAbstractSpinBox *spin) {
  // The text box's flag is set by typing and cleared as the spin box writes
  // its value.
  const auto *edit = spin->findChild<QLineEdit *>();
  return edit && edit->isModified() && !SpinHoldsNumber(spin);
}

bool ShowStoredNumber(QSpinBox *spin, const QString &text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, 10);
  if (ok) {
    spin->setValue(v);
    return true;
  }
  spin->clear();
  return false;
}

void KeepTypedText(QAbstractSpinBox *spin) {
  spin->installEventFilter(new TypedTextKeeper(spin));
  // A key that would leave no number of the range is dropped with the beep,
  // as in the other number edits, not in silence.
  if (auto *edit = spin->findChild<QLineEdit *>())
    QObject::connect(edit, &QLineEdit::inputRejected, spin, [] { Beep(); });
}

QString SpinRefusal(const QAbstractSpinBox *spin, const QString &name) {
  if (SpinHoldsNumber(spin)) return {};
  const QString typed = TypedNumber(spin);
  if (typed.isEmpty()) return FieldIsEmpty(name);
  QString high;
  const QString low = RangeOf(spin, high);
  return RangeRefusal(typed, low, high);
}

void AfterClick(QObject *context, std::function<void()> then) {
  if (QGuiApplication::mouseButtons() == Qt::NoButton)
    QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
  else
    new ReleaseWaiter(context, std::move(then));
}

bool SpinEditsTaken(const std::vector<NamedSpinEdit> &fields) {
  for (const NamedSpinEdit &f : fields) {
    if (SpinHoldsNumber(f.spin)) continue;
    ShowFieldPage(f.spin);
    f.spin->setFocus();
    f.spin->selectAll();
    core::ShowError(SpinRefusal(f.spin, f.name));
    return false;
  }
  for (const NamedSpinEdit &f : fields) f.spin->interpretText();
  return true;
}

}  // namespace controls
