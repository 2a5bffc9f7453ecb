/*
 * Decodes the edit line to bytes on each read and writes bytes back as escaped text, with one
 * escape character shared by both directions.
 */
#include "controls/ui/tasciicombobox.h"

#include "controls/bytetext.h"
#include "controls/ui/keychar.h"
#include "core/ui/translateform.h"

namespace controls {

TASCIIComboBox::TASCIIComboBox(QWidget *parent) : QComboBox(parent) {
  core::KeepUntranslated(this);  // holds data, not designed texts
  setEditable(true);
  // Otherwise Enter would add the typed text to the list.
  setInsertPolicy(QComboBox::NoInsert);
  KeepToCodePage(lineEdit());  // the bytes are its 8-bit text
  connect(this, &QComboBox::editTextChanged, this, &TASCIIComboBox::OnChange);
}

QByteArray TASCIIComboBox::TextParsed() const { return AsciiTextToBytes(currentText(), escape_); }
void TASCIIComboBox::setTextParsed(const QByteArray &bytes) {
  setEditText(BytesToAsciiText(bytes, escape_, ascii7_));
}

void TASCIIComboBox::setEscapeChar(char c) {
  if (c != 0) escape_ = c;
}

void TASCIIComboBox::setASCII7(bool on) {
  if (on == ascii7_) return;
  ascii7_ = on;
  // Reading does not depend on the flag, so only the rendering changes.
  setTextParsed(TextParsed());
}

}  // namespace controls
