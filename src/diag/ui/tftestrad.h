#pragma once
// The radio link test window "fTestRad": a state machine on the window's
// 100 ms timer writes the test configuration, measures the bit error rate
// both ways, reads the counters around a series of pings, writes the
// configuration for after the test and builds the protocol.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <atomic>

#include "core/ui/forms.h"
#include "diag/radiolinktest.h"

namespace diag {

class TfStat;

class TfTestRad : public QDialog {
  Q_OBJECT
 public:
  explicit TfTestRad(QWidget *parent = nullptr);
  ~TfTestRad() override;

  void Timer1Timer();
  void butStartClick();

  quint8 Stav = 0;
  quint16 VychoziAR = 0;
  TProtocolInput Counters;  // the counters and results gathered
  std::atomic_bool Stop = false;

 protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  void done(int r) override;

 private:
  void loadSettings();
  void storeSettings();
  void progress(const QString &line);
  bool measureBer(quint16 from, quint16 to, QString &result);
  bool readCounters(quint16 ia, TLinkCounters &c);
  bool pingTest();
  bool loadFile(const QString &name);
  // Sent: False when the write was refused before anything left.
  bool writeConfig(bool *sent = nullptr);
  void runStep(quint8 step);
  // Writes the configuration for after the test back; tells the user when
  // the station keeps the test configuration.
  void restoreAfterTest(bool leaving);
  void chooseFile(QLineEdit *edit);
  void saveProtocolFile();
  // From Start to the end of the last step or the restore after a failure.
  bool testRunning() const { return Stav != 0 || inStep_ || restoring_; }

  QTabWidget *PageControl = core::Named<QTabWidget>(this, u"PageControl");
  QListWidget *List = nullptr;
  QListWidget *Prot = nullptr;
  QLineEdit *eSouborTest = nullptr, *eSouborPoTestu = nullptr;
  QSpinBox *eAdrProtistanice = nullptr, *eDelka = nullptr, *ePocTestZprav = nullptr;
  QPushButton *butProTest = nullptr, *butPoTestu = nullptr;
  QStatusBar *StatusBar = core::Named<QStatusBar>(this, u"StatusBar");
  QLabel *panel_ = nullptr;
  QPushButton *butStart = core::Named<QPushButton>(this, u"butStart");
  QPushButton *butUlozProt = core::Named<QPushButton>(this, u"butUlozProt");
  QPushButton *butKonec = core::Named<QPushButton>(this, u"butKonec");
  QTimer *Timer1 = core::Named<QTimer>(this, u"Timer1");
  TfStat *fStat = nullptr;
  bool holdsTestConfig_ = false;  // from the test configuration's write to the final write
  bool inStep_ = false;
  // Start held the focus when the test began: the window holds it while the
  // test runs (the disabled Start would hand it on) and gives it back after.
  bool startHadFocus_ = false;
  bool restoring_ = false;
  bool closing_ = false;  // closed during a step: closes when it returns
  int closeResult_ = 0;
};

// The menu item "TestRad" on TargetIa: shows the window modally.
void ShowRadioLinkTest();

}  // namespace diag
