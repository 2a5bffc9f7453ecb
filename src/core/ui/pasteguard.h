#pragma once
// Pastes into one-line fields. A field that limits its text (a length, a
// validator, an input mask) or has a paste rule of its own takes a pasted
// text whole or says why it does not: a paste is never cut short or dropped
// without a word. Every way of pasting comes here: the paste keys, Paste of
// the field's context menu, the middle button's paste of the selection and
// a text dropped on the field. The application object installs the guard.
// A field with a paste of its own (a masked password) gives it as its paste
// rule: the guard takes every way of pasting there. A refusal names the
// text, but never the text of a field that hides it (a password): there it
// names the field.

#include <QString>
#include <functional>

class QCoreApplication;
class QLineEdit;

namespace core {

// How a field of its own kind takes a pasted text. The rule does the
// pasting itself (the text replaces the field's selection) or says why not.
using PasteRule = std::function<void(QLineEdit *field, const QString &text)>;
void SetPasteRule(QLineEdit *field, PasteRule rule);

// The text the field would hold with the text pasted at its caret, in place
// of its selection (before any limit of the field).
QString TextAfterPaste(const QLineEdit *field, const QString &text);

enum class PasteFit { Whole, TooLong, Refused };
// Whether the field takes the text whole: room for it within the field's
// length, its validator, its input mask.
PasteFit FitOfPaste(const QLineEdit *field, const QString &text);

// An error box saying why a paste was not taken.
void ShowPasteRefused(const QString &message);
// True when the field does not take the text whole, after an error box
// that says why.
bool PasteRefused(const QLineEdit *field, const QString &text);
// A pasted text as such a message names it: on one line, shortened when long.
QString ShownPaste(const QString &text);
// The ordinary way, whatever rule the field has: the text pasted whole, or
// an error box saying why not.
void PasteOrSayWhy(QLineEdit *field, const QString &text);

void InstallPasteGuard(QCoreApplication *app);

}  // namespace core
