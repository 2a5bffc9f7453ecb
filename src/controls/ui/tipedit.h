#pragma once
// IPv4 address edit: four decimal fields separated by dots.

#include "controls/ui/taddressedit.h"

namespace controls {

class TIPEdit : public TAddressEdit {
  Q_OBJECT
  Q_PROPERTY(int Field0 READ Field0 WRITE setField0 STORED false)
  Q_PROPERTY(int Field1 READ Field1 WRITE setField1 STORED false)
  Q_PROPERTY(int Field2 READ Field2 WRITE setField2 STORED false)
  Q_PROPERTY(int Field3 READ Field3 WRITE setField3 STORED false)
  Q_PROPERTY(quint32 Long READ Long WRITE setLong STORED false)
  Q_PROPERTY(bool AcceptOctal READ AcceptOctal WRITE setAcceptOctal)

 public:
  explicit TIPEdit(QWidget *parent = nullptr);

  int Field0() const { return GetField(0); }
  void setField0(int v) { SetField(0, v); }
  int Field1() const { return GetField(1); }
  void setField1(int v) { SetField(1, v); }
  int Field2() const { return GetField(2); }
  void setField2(int v) { SetField(2, v); }
  int Field3() const { return GetField(3); }
  void setField3(int v) { SetField(3, v); }

  // Field0 in the high byte.
  quint32 Long() const;
  void setLong(quint32 v);

  // Keep leading zeros of the fields when Text is read.
  bool AcceptOctal() const { return acceptOctal_; }
  void setAcceptOctal(bool on) { acceptOctal_ = on; }

 protected:
  QString FieldText(int value) const override;
  bool ParseText(const QString &text, QList<int> &values) const override;
  void NormaliseFields() override;

 private:
  bool acceptOctal_ = false;
};

}  // namespace controls
