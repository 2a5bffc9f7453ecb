#pragma once
// The random-data window: a test frame of random bytes of a chosen length
// to a chosen IA, in the older (type 4) or the newer (type 5) format.

#include <QByteArray>
#include <QDialog>

#include "core/arrayofbyte.h"
#include "core/ui/forms.h"

class QPushButton;

namespace controls {
class TNumEdit;
}

namespace qlink {

class TfTerm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TfTerm2(QWidget *parent = nullptr);
  ~TfTerm2() override;

  // Type is the terminal's message type (4 or 5).
  bool Akce(quint8 type, core::Pole2048 &frame, quint16 &length);

  bool Vystup = false;
  QByteArray APole;

 private:
  void butOkClick();

  quint8 type_ = 4;
  controls::TNumEdit *eDelka;
  controls::TNumEdit *eAdresa;
  QPushButton *butOk;
  QPushButton *butCancel;
};

extern TfTerm2 *fTerm2;

}  // namespace qlink
