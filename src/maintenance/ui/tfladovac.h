#pragma once
// "Upload firmware": the firmware upload window, the same-date question
// and the upload settings dialog. The window owns the upload thread and
// copies its display record into the controls every 100 ms.

#include <QDialog>
#include <memory>

#include "maintenance/loadthread.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class QTimer;

namespace maintenance {

// "Version is same in station": ordinary upload or only verify.
class TfOtLad : public QDialog {
  Q_OBJECT
 public:
  explicit TfOtLad(QWidget *parent = nullptr);
  // Zrusit after Cancel or Esc; nothing is asked for Stare.
  TVystupStejneDatum BoxStejneDatum(TVyslDatum vysl, const QString &file);
  bool ZvolenoOk = false;

 private:
  QLabel *Label1_;
  QRadioButton *cOdZacatku_, *cPouzeKontrola_;
  QPushButton *Button1_, *Button2_;
};

// "Upload setting".
class TfNasLad : public QDialog {
  Q_OBJECT
 public:
  explicit TfNasLad(QWidget *parent = nullptr);
  // Fills the dialog from Settings.ParLadovani within the limits, shows it
  // and stores on Ok; every close makes the typed time-out the type's limit.
  void DialogNasLad(const TLoaderLimits &limits, int indexDatLDR);

 private:
  void store();
  // The stored text is kept: it is no number and the box was left empty.
  static bool keeps(bool kept, const QSpinBox *spin);
  static bool showStored(QSpinBox *spin, const QString &text);
  QGroupBox *rZdroj_;
  QButtonGroup *zdroj_;
  QSpinBox *ePocetBloku_;
  QGroupBox *rDelkaBloku_;
  QButtonGroup *delka_;
  QSpinBox *eTimeOut_, *eMaxOpak_;
  QCheckBox *chPotvrdLad_;
  QPushButton *Button1_, *Button2_;
  QLabel *labKept_;
  bool blocksKept_ = false, timeOutKept_ = false;
  int IndexDatLDR = 0;
};

class TfLadovac : public QDialog {
  Q_OBJECT
 public:
  explicit TfLadovac(QWidget *parent = nullptr);
  ~TfLadovac() override;

  // The upload function on the selected stations, the window shown modally.
  void Ladovani();
  void tlacStartClick();
  void tlacOdZacClick();
  void tlacNastavClick();
  TLoadThread *LoadThread() const { return LoadThread_.get(); }

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void copyDisplay();
  void startRun(bool fromOrigin);
  void PridejRadekMemo(const QString &line);
  TVystupStejneDatum ZobrOknoStejneDatum(TVyslDatum vysl, const QString &file);

  std::unique_ptr<TLoadThread> LoadThread_;
  QLineEdit *eSektor_, *ePovel_, *eLad_, *eBlok_, *eFaze_, *eHeslo_, *eRezim_;
  QLineEdit *eTypStanice_, *eAdresa_, *eDatumVerze_;
  QLineEdit *eJmenoSouboru_, *eCasSouboru_, *eOkVerzeFW_;
  QLineEdit *eCasLadovani_, *eCasDoKonce_, *eTimeout_, *ePocetChyb_;
  QPlainTextEdit *Memo1_;
  QProgressBar *pDilci_, *pCelkova_, *pHromadne_;
  QLabel *labDilci_, *procDilci_, *labCelkove_, *procCelkem_, *labHromadne_, *procHromadne_;
  QPushButton *tlacStart_, *tlacOdZac_, *tlacNastav_, *tlacKonec_;
  QLabel *Panel1_;
  QStatusBar *StatusBar1_;
  QLabel *status_;
  QTimer *Timer1_;
};

// The dispatcher's function 16: carrier watch off, the target, the upload,
// carrier watch on again.
void RunFirmwareUpload();
// Installs function 16 with the main window.
void InstallFirmwareUpload();

}  // namespace maintenance
