#pragma once
// "Time analysis" (TfCasAna): the RF level of the station on the service
// cable sampled for 10, 50, 100 or 550 seconds, drawn as a scrolling trace
// or as one min-max bar with its average per second, and saved to or shown
// from ".ANA" files. The sampler thread only hands samples over; this
// window draws them on the user-interface thread.

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <memory>

#include "core/ui/forms.h"
#include "diag/timeanalysis.h"
#include "diag/ui/anacanvas.h"

namespace diag {

class TfCasAna : public QDialog {
  Q_OBJECT
 public:
  explicit TfCasAna(QWidget *parent = nullptr);
  ~TfCasAna() override;

  // Measuring: the calibration constants and the level bar.
  void PrepareMeasuring(quint8 adit, quint8 multi);
  // Viewing: the levels of a file; false when it holds none.
  void ShowLevels(const QByteArray &levels);

  void butStartClick();
  void butUlozitClick();
  void butKonecClick();
  void rRezimClick();
  void rDobaMereniClick();

  TTimeAnaThread *Sampler() const { return TimeAnaThread.get(); }
  // Samples of the current or last run.
  QByteArray Samples() const { return TimeAnaThread->Complete(); }

 protected:
  void closeEvent(QCloseEvent *event) override;
  void done(int r) override;

 private:
  void ClearTimeGraphs();
  void Drain();
  void ShowElapsedTime(int seconds);
  void ShowLevelBar(int level);
  void DrawScrollPoints(const QByteArray &levels, int &x, bool &first);
  void DrawSecondBar(int index, int x, const TSecondBar &bar);
  void EndTimeAnalysis();
  void LayOutLevelBar();
  void StoreSettings();
  int MeasuringIndex() const;
  void SetMeasuringIndex(int i);

  std::unique_ptr<TTimeAnaThread> TimeAnaThread;
  bool KonecCasAna = false;
  bool sampling_ = false;
  bool stored_ = false;
  int xline = 0;
  int xlineScrol = 0;
  bool PrvniZobrazeniScrol = true;
  QPoint lastScroll_;
  double Pixel1Db = 3;
  int Panel3end = 0;

  QGroupBox *rDobaMereni = core::Named<QGroupBox>(this, u"rDobaMereni");
  QGroupBox *rRezim = core::Named<QGroupBox>(this, u"rRezim");
  QButtonGroup *dobaGroup_ = nullptr;
  QButtonGroup *rezimGroup_ = nullptr;
  QStackedWidget *PageControl1 = core::Named<QStackedWidget>(this, u"PageControl1");
  TAnaCanvas *Okno10 = core::Named<TAnaCanvas>(this, u"Okno10");
  TAnaCanvas *Okno50 = core::Named<TAnaCanvas>(this, u"Okno50");
  TAnaCanvas *Okno100 = core::Named<TAnaCanvas>(this, u"Okno100");
  TAnaCanvas *Okno = core::Named<TAnaCanvas>(this, u"Okno");
  QScrollArea *ScrolOkno = core::Named<QScrollArea>(this, u"ScrolOkno");
  QScrollArea *Scrol = core::Named<QScrollArea>(this, u"Scrol");
  TAnaCanvas *ImScrol = core::Named<TAnaCanvas>(this, u"ImScrol");
  QCheckBox *chStopRol = core::Named<QCheckBox>(this, u"chStopRol");
  QFrame *LevelBar = core::Named<QFrame>(this, u"LevelBar");
  QFrame *Panel1 = core::Named<QFrame>(LevelBar, u"Panel1");
  QFrame *Panel2 = core::Named<QFrame>(LevelBar, u"Panel2");
  QFrame *Panel3 = core::Named<QFrame>(LevelBar, u"Panel3");
  QFrame *PanelDb = core::Named<QFrame>(LevelBar, u"PanelDb");
  QLineEdit *ePocVzorku = core::Named<QLineEdit>(this, u"ePocVzorku");
  QLabel *labTime = core::Named<QLabel>(this, u"labTime");
  QProgressBar *gTime = core::Named<QProgressBar>(this, u"gTime");
  QPushButton *butStart = core::Named<QPushButton>(this, u"butStart");
  QPushButton *butUlozit = core::Named<QPushButton>(this, u"butUlozit");
  QPushButton *butKonec = core::Named<QPushButton>(this, u"butKonec");
  QTimer *Timer1 = new QTimer(this);
};

// The Service menu's "Time analysis": test mode, the window, test mode left.
void StartTimeAnalysis();
// The viewing menu's "Time analysis": a saved ".ANA" file.
void ViewTimeAnalysisFile();

}  // namespace diag
