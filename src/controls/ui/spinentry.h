#pragma once
// Plain spin boxes of the dialogs: what the user typed stays until the
// window takes it. Left alone, a spin box puts its previous value back for
// an emptied or out-of-range text when the focus leaves, when its window
// loses the activation and on Enter, and the window stores that value
// without a word.

#include <QString>
#include <functional>
#include <vector>

class QAbstractSpinBox;
class QSpinBox;
class QObject;

namespace controls {

// Keeps an empty or out-of-range text in Spin as typed when the focus leaves
// or the window is deactivated; Enter then goes to the window (its default
// button) with the text untouched. A key refused by the range beeps.
void KeepTypedText(QAbstractSpinBox *spin);
// The text of Spin is a number within its range.
bool SpinHoldsNumber(const QAbstractSpinBox *spin);
// Spin holds a text the user typed that is no number within its range (a
// window that fills its fields again on activation leaves it as typed).
bool HoldsTypedNonNumber(const QAbstractSpinBox *spin);

// Shows a number the settings keep as text (one past the range as its
// bound). A text that is no number leaves Spin empty and gives false: the
// window then keeps that text unless a number is typed, never a 0 of its own.
bool ShowStoredNumber(QSpinBox *spin, const QString &text);

// Runs Then queued, and not before a mouse button held now is released: a
// refusal an editor's close gives out must not swallow the click that
// closed it (a Cancel pressed would otherwise not cancel). Nothing runs
// once Context is gone.
void AfterClick(QObject *context, std::function<void()> then);

struct NamedSpinEdit {
  QAbstractSpinBox *spin;
  QString name;  // the field's caption as the window shows it
};
// What a window says of Spin's text when it is no number within the range:
// "<name> is empty." or the range message of the spin edits; empty when
// the text is a number within the range.
QString SpinRefusal(const QAbstractSpinBox *spin, const QString &name);
// True when every listed spin box holds a number within its range, each
// then taken as its value. Otherwise the first that does not gets the
// focus, its page shown, and an error: "<name> is empty." or the range
// message of the spin edits; false then.
bool SpinEditsTaken(const std::vector<NamedSpinEdit> &fields);

}  // namespace controls
