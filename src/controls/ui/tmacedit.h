/*
 * Adapts the general address edit to MAC addresses: six int properties reach the single bytes, and
 * three overrides set how a byte is written, tidied and read from text.
 */
#pragma once
// MAC address edit: six hexadecimal fields separated by colons.

#include "controls/ui/taddressedit.h"

namespace controls {

class TMACEdit : public TAddressEdit {
  Q_OBJECT
  Q_PROPERTY(int Field0 READ Field0 WRITE setField0 STORED false)
  Q_PROPERTY(int Field1 READ Field1 WRITE setField1 STORED false)
  Q_PROPERTY(int Field2 READ Field2 WRITE setField2 STORED false)
  Q_PROPERTY(int Field3 READ Field3 WRITE setField3 STORED false)
  Q_PROPERTY(int Field4 READ Field4 WRITE setField4 STORED false)
  Q_PROPERTY(int Field5 READ Field5 WRITE setField5 STORED false)

 public:
  explicit TMACEdit(QWidget *parent = nullptr);

  int Field0() const { return GetField(0); }
  void setField0(int v) { SetField(0, v); }
  int Field1() const { return GetField(1); }
  void setField1(int v) { SetField(1, v); }
  int Field2() const { return GetField(2); }
  void setField2(int v) { SetField(2, v); }
  int Field3() const { return GetField(3); }
  void setField3(int v) { SetField(3, v); }
  int Field4() const { return GetField(4); }
  void setField4(int v) { SetField(4, v); }
  int Field5() const { return GetField(5); }
  void setField5(int v) { SetField(5, v); }

 protected:
  // Keeps the low eight bits and writes them as two upper-case digits: 10 gives "0A", 256 gives
  // "00".
  QString FieldText(int value) const override;
  void NormaliseFields() override;
  // On failure values is left as it was; on success its old content is replaced by six bytes.
  bool ParseText(const QString &text, QList<int> &values) const override;
};

}  // namespace controls
