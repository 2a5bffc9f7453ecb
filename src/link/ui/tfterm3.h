#pragma once
// The AT-command window: an AT command as a service message to an IA.

#include <QByteArray>
#include <QDialog>

#include "core/arrayofbyte.h"
#include "core/ui/forms.h"

class QComboBox;
class QPushButton;

namespace controls {
class TNumEdit;
}

namespace qlink {

class TfTerm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TfTerm3(QWidget *parent = nullptr);
  ~TfTerm3() override;

  bool Akce(core::Pole2048 &frame, quint16 &length);

  bool Vystup = false;
  QByteArray APole;

 private:
  void butOkClick();

  controls::TNumEdit *eAdresa;
  QComboBox *Edit1;
  QPushButton *butOk;
  QPushButton *butCancel;
};

extern TfTerm3 *fTerm3;

}  // namespace qlink
