/*
 * Holds its bytes only as the line edit's text, decoded at each read and escaped at each write.
 */
#include "controls/ui/tasciiedit.h"

#include "controls/bytetext.h"
#include "controls/ui/keychar.h"
#include "core/ui/translateform.h"

namespace controls {

TASCIIEdit::TASCIIEdit(QWidget *parent) : QLineEdit(parent) {
  core::KeepUntranslated(this);  // holds data, not designed texts
  KeepToCodePage(this);          // the bytes are its 8-bit text
  connect(this, &QLineEdit::textChanged, this, &TASCIIEdit::OnChange);
}

QByteArray TASCIIEdit::TextParsed() const { return AsciiTextToBytes(text(), escape_); }
void TASCIIEdit::setTextParsed(const QByteArray &bytes) {
  setText(BytesToAsciiText(bytes, escape_, ascii7_));
}

void TASCIIEdit::setEscapeChar(char c) {
  if (c != 0) escape_ = c;
}

void TASCIIEdit::setASCII7(bool on) {
  if (on == ascii7_) return;
  // Set before the text is rendered again: with it on, byte 0xE1, shown as one character until
  // then, becomes "$E1" under the default escape.
  ascii7_ = on;
  setTextParsed(TextParsed());
}

}  // namespace controls
