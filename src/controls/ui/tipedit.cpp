/*
 * Adapts the shared address edit to IPv4, converting between four decimal fields, text and one
 * 32-bit number.
 */
#include "controls/ui/tipedit.h"

#include "controls/ipparse.h"

namespace controls {

TIPEdit::TIPEdit(QWidget *parent) : TAddressEdit({4, false, u'.', 21, 24, 100, 3}, parent) {}

quint32 TIPEdit::Long() const {
  return (quint32(GetField(0)) << 24) | (quint32(GetField(1)) << 16) | (quint32(GetField(2)) << 8) |
         quint32(GetField(3));
}

void TIPEdit::setLong(quint32 v) {
  SetField(0, int(v >> 24));
  SetField(1, int((v >> 16) & 0xFF));
  SetField(2, int((v >> 8) & 0xFF));
  SetField(3, int(v & 0xFF));
}

QString TIPEdit::FieldText(int value) const { return QString::number(value); }

bool TIPEdit::ParseText(const QString &text, QList<int> &values) const {
  std::array<uint8_t, 4> octets{};
  if (!ParseIpAddress(text, octets)) return false;
  values = {octets[0], octets[1], octets[2], octets[3]};
  return true;
}

void TIPEdit::NormaliseFields() {
  if (acceptOctal_) return;
  for (int i = 0; i < fieldCount(); ++i) {
    // A negative field value is written as 0; fields that already match are not set again.
    const QString t = FieldText(qMax(0, fieldValue(i)));
    if (field(i)->text() != t) field(i)->setText(t);
  }
}

}  // namespace controls
