#pragma once
// The EEPROM contents editor "fEEPROM": the 128 bytes of the station on the
// service cable as hexadecimal cells, written back with "&Save". The
// checksum cell (byte 127) is read-only: the station keeps the sum.

#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <array>

#include "core/ui/forms.h"

namespace controls {
class TNumEdit;
}

namespace maintenance {

class TfEEPROM : public QDialog {
  Q_OBJECT
 public:
  explicit TfEEPROM(QWidget *parent = nullptr);

  // 1: the EEPROM is still to be read (first timer tick).
  quint8 Stav = 0;

  void Timer1Timer();
  void Button1Click();

 private:
  void fillCells();

  std::array<controls::TNumEdit *, 128> cells_{};
  QPushButton *Button1 = core::Named<QPushButton>(this, u"Button1");
  QPushButton *Button2 = core::Named<QPushButton>(this, u"Button2");
  QTimer *Timer1 = new QTimer(this);
};

// The Service menu's "Read Qel92 EEPROM": creates the editor, which reads
// the station on its first timer tick, shows itself when that succeeded and
// is released in every case.
void ShowEepromEditor();

}  // namespace maintenance
