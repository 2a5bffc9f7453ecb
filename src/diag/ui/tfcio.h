#pragma once
// The CIO window "fCio": reads the inputs of a station's I/O module and
// writes its outputs, once or periodically (a 55 ms timer runs the
// periodic exchange and the pause between two).

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <array>

#include "core/ui/forms.h"
#include "diag/cio.h"

namespace core {
class TRadioGroup;
}

namespace diag {

class TfCio : public QDialog {
  Q_OBJECT
 public:
  explicit TfCio(QWidget *parent = nullptr);
  ~TfCio() override;

  // Checks the cable port on a serial link, reads the module and shows the
  // window modally; nothing is shown when either fails.
  void KomunikaceCIO();
  bool ZjistiStavCio();
  bool ProvedZapisDoCIO();
  void NastavDataCio();
  void ObsluhaPerCIO();

  TDataCio DataCIO{};
  quint8 StavCio = 0;
  quint16 CitacCio = 0;

 protected:
  void done(int r) override;

 private:
  void start(bool write);
  void butStopClick();
  void setProgress(int value);

  QComboBox *ComboBox[CioOutputCount]{};
  QLineEdit *eRaw[CioInputCount]{};
  QLineEdit *eValue[CioInputCount]{};
  core::TRadioGroup *Akce = nullptr;
  QPushButton *butCteni = core::Named<QPushButton>(this, u"butCteni");
  QPushButton *butZapis = core::Named<QPushButton>(this, u"butZapis");
  QPushButton *butStop = core::Named<QPushButton>(this, u"butStop");
  QPushButton *butKonec = core::Named<QPushButton>(this, u"butKonec");
  QLabel *LInfo = core::Named<QLabel>(this, u"LInfo");
  QProgressBar *ProgBar_cteni = core::Named<QProgressBar>(this, u"ProgBar_cteni");
  QTimer *Timer1 = core::Named<QTimer>(this, u"Timer1");
};

// The main window's function 15 "CIO test" on TargetIa.
void KomunikaceCIO();

}  // namespace diag
