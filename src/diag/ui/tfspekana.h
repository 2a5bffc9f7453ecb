#pragma once
// "Spectral analysis" (TfSpekAna): the station on the link sweeps a band and
// answers each step with three levels, drawn as coloured bars with a line
// over frequency; a channel-width ruler can be laid over the graph, and the
// samples are saved to and shown from ".SAN" files.

#include <QDialog>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "core/ui/forms.h"
#include "diag/spectral.h"
#include "diag/ui/anacanvas.h"

namespace diag {

class TfSpekAna : public QDialog {
  Q_OBJECT
 public:
  explicit TfSpekAna(QWidget *parent = nullptr);
  ~TfSpekAna() override;

  // Measuring on the station whose band and channel spacing these are.
  void PrepareMeasuring(int bandMinKhz, int bandMaxKhz, double spacingKhz);
  // Viewing the samples of a file.
  void ShowSamples(const QList<TSpectralSample> &samples);

  void butStartStopClick();
  void ButUlozitClick();
  void butNastaveniClick();
  void Timer1Timer();
  void Timer2Timer();

  const QList<TSpectralSample> &Samples() const { return DataUlozeni; }
  bool Running() const { return !KonecMereni; }
  // Graph geometry, image pixels.
  static constexpr int LabMin = 70, LabMax = 670, Line1Y = 30, Line2Top = 30, Line2Length = 340;
  int LevelToY(double v) const;
  int FrequencyToX(double khz) const;

 protected:
  void done(int r) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void SendSpectralRequest(bool start);
  // One step's answer, class byte first.
  void TakeSample(const QByteArray &answer);
  void ParamsChanged(bool fromCount);
  void DrawFrequencyAxis();
  void DrawLevelAxis();
  void DrawSpectralSample(double topHz, double bottomHz, const TSpectralSample &s, int step, int count);
  void UpdateRuler();
  void PlaceRulerFromPosition();
  void ShowRulerPosition();
  void Finish(bool enableSave);
  void StoreSettings();

  bool ChangeEn = true;
  int PocetKroku = 0;
  double DolniMezDBM = 0, HorniMezDBM = 0;
  bool KonecMereni = true;
  qint64 CasMereni0 = 0;
  quint32 CasDoKonce = 0, MinulyCasDoKonce = 0;
  qint64 StartTimeMereni = 0;
  bool PosunPovolen = false;
  bool ZakazAktuPozice = false;
  QList<TSpectralSample> DataUlozeni;
  bool ByloOnLine = false;
  int PuvOdchylkaMysiX = 0;
  bool stored_ = false;
  QPoint pen_;
  QElapsedTimer clock_;

  TAnaCanvas *Okno = core::Named<TAnaCanvas>(this, u"Okno");
  QFrame *Pravitko = core::Named<QFrame>(Okno, u"Pravitko");
  QFrame *LinePravitko = core::Named<QFrame>(Pravitko, u"LinePravitko");
  QGroupBox *grParametry = core::Named<QGroupBox>(this, u"grParametry");
  QDoubleSpinBox *eKmitMin = core::Named<QDoubleSpinBox>(grParametry, u"eKmitMin");
  QDoubleSpinBox *eKmitMax = core::Named<QDoubleSpinBox>(grParametry, u"eKmitMax");
  QDoubleSpinBox *eKrok = core::Named<QDoubleSpinBox>(grParametry, u"eKrok");
  QSpinBox *ePocVzorku = core::Named<QSpinBox>(grParametry, u"ePocVzorku");
  QSpinBox *eDelkaVzorku = core::Named<QSpinBox>(grParametry, u"eDelkaVzorku");
  QLabel *labDelkaVzorku = core::Named<QLabel>(grParametry, u"labDelkaVzorku");
  QLabel *labDelkaJednotka = core::Named<QLabel>(grParametry, u"labDelkaJednotka");
  QGroupBox *grPravitko = core::Named<QGroupBox>(this, u"grPravitko");
  QDoubleSpinBox *eKanRoztec = core::Named<QDoubleSpinBox>(grPravitko, u"eKanRoztec");
  QDoubleSpinBox *ePravitkoPozice = core::Named<QDoubleSpinBox>(grPravitko, u"ePravitkoPozice");
  QProgressBar *gTime = core::Named<QProgressBar>(this, u"gTime");
  QLabel *labZbyva = core::Named<QLabel>(this, u"labZbyva");
  QLabel *labTime = core::Named<QLabel>(this, u"labTime");
  QPushButton *butStartStop = core::Named<QPushButton>(this, u"butStartStop");
  QPushButton *ButUlozit = core::Named<QPushButton>(this, u"ButUlozit");
  QPushButton *butNastaveni = core::Named<QPushButton>(this, u"butNastaveni");
  QPushButton *Button2 = core::Named<QPushButton>(this, u"Button2");
  QTimer *Timer1 = new QTimer(this);
  QTimer *Timer2 = new QTimer(this);
};

// The Service menu's "Spectral analysis" on the station on the link.
void StartSpectralAnalysis();
// The viewing menu's "Spectral analysis": a saved ".SAN" file.
void ViewSpectralAnalysisFile();

}  // namespace diag
