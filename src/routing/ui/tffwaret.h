#pragma once
// "Incompatible firmware in station": old or new ARET format for a station
// whose firmware predates the new format.

#include <QDialog>

class QLabel;
class QPushButton;

namespace routing {

class TfFW_ARET : public QDialog {
  Q_OBJECT
 public:
  explicit TfFW_ARET(QWidget *parent = nullptr);
  bool Vystup = false;  // the user chose a format

 private:
  QLabel *Label1_;
  QLabel *Label2_;
  QPushButton *Button1_;
  QPushButton *Button2_;
  QPushButton *Button3_;
};

// Before an ARET function: True when it may run. Asks about the format
// when the connected station's firmware is old; sets OldAretFormat.
bool CheckAretFirmware();

}  // namespace routing
