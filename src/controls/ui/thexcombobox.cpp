/*
 * Lets an editable combo box hold raw bytes as hexadecimal text. Keys and pastes go through the
 * helpers it shares with THexEdit, which refuse foreign characters and upper-case letters; the
 * bytes are converted from the current text on each read.
 */
#include "controls/ui/thexcombobox.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include "controls/bytetext.h"
#include "controls/ui/thexedit.h"
#include "core/ui/pasteguard.h"
#include "core/ui/translateform.h"

namespace controls {

THexComboBox::THexComboBox(QWidget *parent) : QComboBox(parent) {
  core::KeepUntranslated(this);  // holds data, not designed texts
  // Must come before the paste rule: lineEdit() is null until the combo box is editable.
  setEditable(true);
  // Enter leaves the typed text out of the drop-down list.
  setInsertPolicy(QComboBox::NoInsert);
  core::SetPasteRule(lineEdit(), [](QLineEdit *edit, const QString &text) { HexPaste(edit, text); });
  connect(this, &QComboBox::editTextChanged, this, &THexComboBox::OnChange);
}

QByteArray THexComboBox::TextParsed() const { return HexTextToBytes(currentText()); }
void THexComboBox::setTextParsed(const QByteArray &bytes) { setEditText(BytesToHexText(bytes)); }
bool THexComboBox::IsValid() const { return HexTextIsValid(currentText()); }
bool THexComboBox::IsValidChar(QChar ch) const { return IsValidHexChar(ch); }

void THexComboBox::keyPressEvent(QKeyEvent *event) {
  HexKeyPress(
      event, [this](QChar c) { return IsValidChar(c); },
      [this](QKeyEvent *e) { QComboBox::keyPressEvent(e); });
}

void THexComboBox::inputMethodEvent(QInputMethodEvent *event) {
  DeliverComposed(
      event, [this](int, QChar c) { return c.unicode() >= 32 && IsValidChar(c); }, true,
      [this](QInputMethodEvent *e) { QComboBox::inputMethodEvent(e); });
}

}  // namespace controls
