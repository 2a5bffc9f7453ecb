#pragma once
// The character a key press types, as the edits' key filters see it, and the
// beep with which they refuse one.

#include <QChar>
#include <QKeyEvent>
#include <QString>
#include <functional>
#include <optional>

class QInputMethodEvent;
class QLineEdit;

namespace controls {

// The character of a key press: printable text, Backspace 8, Tab 9, Enter 13,
// Escape 27, Ctrl+letter as its control code (Ctrl+C 3, Ctrl+V 22, Ctrl+X 24).
// None for keys that type nothing (arrows, Delete, function keys).
std::optional<QChar> TypedChar(const QKeyEvent *event);

// Select all, undo, redo, copy, cut and paste in the platform's key
// sequences. The own edits hand these to the text box before their key
// filter sees the control character, so they work in every edit.
bool IsEditingShortcut(const QKeyEvent *event);

// A copy of event typing ch in place of its own character.
QKeyEvent WithChar(const QKeyEvent *event, QChar ch);

// Text the input method composes (a dead key, a layout that composes) is
// typed as keys are: when the filter refuses one of its characters (IsValid
// gets its index in the text) the text is dropped with the beep; otherwise
// with Upper its letters a..z are written upper case. Deliver gets the
// event to hand on.
void DeliverComposed(QInputMethodEvent *event, const std::function<bool(int, QChar)> &isValid, bool upper,
                     const std::function<void(QInputMethodEvent *)> &deliver);

// The message of a number pasted where it cannot go: the text, then the
// range the field takes, written as the field writes its numbers.
QString RangeRefusal(const QString &text, const QString &low, const QString &high);

// The default beep of a refused key. Counted, so tests can see it.
void Beep();
int BeepCount();

// Whether the 8-bit code page the program stores its texts in (Windows-1250)
// holds every character of Text.
bool FitsCodePage(const QString &text);

// A field whose text is stored as 8-bit text refuses a character that code
// page cannot hold (typed or composed: the beep; pasted: the paste guard's
// box) rather than have it stored as "?". A validator the field has already
// still rules the rest.
void KeepToCodePage(QLineEdit *field);

}  // namespace controls
