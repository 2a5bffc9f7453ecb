#include "controls/ui/tmacedit.h"

#include "controls/ipparse.h"

namespace controls {

TMACEdit::TMACEdit(QWidget *parent) : TAddressEdit({6, true, u':', 17, 20, 125, 2}, parent) {}

QString TMACEdit::FieldText(int value) const {
  return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// A byte typed as one digit is still that byte: the text holds two per byte.
void TMACEdit::NormaliseFields() {
  for (int i = 0; i < fieldCount(); ++i) {
    const int v = fieldValue(i);
    if (v >= 0 && field(i)->text() != FieldText(v)) field(i)->setText(FieldText(v));
  }
}

bool TMACEdit::ParseText(const QString &text, QList<int> &values) const {
  std::array<uint8_t, 6> bytes{};
  if (!ParseMacAddress(text, bytes)) return false;
  values.clear();
  for (uint8_t b : bytes) values.append(b);
  return true;
}

}  // namespace controls
