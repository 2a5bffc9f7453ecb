#pragma once
// "fPLCNET": the PLC variables of a ".sbx" file, read all at once (once or
// cyclically) and written one output variable at a time, over the station
// link as they are or encapsulated in data packets to a station. A 10 ms
// timer drives every exchange.

#include <QDialog>
#include <QElapsedTimer>
#include <QList>

#include "extconf/plcnet.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTableWidget;
class QTimer;

namespace controls {
class TNumEdit;
}

namespace extconf {

class TfPLCNET : public QDialog {
 public:
  explicit TfPLCNET(QWidget *parent = nullptr);

  bool LoadSbxFile(const QString &fileName);
  void FillPlcnetGrid();
  void ShowPlcnetValues();
  void StartRead();  // one read of all variables
  void butStopClick();
  void StartPlcnetWrite(int row);
  void TimerTick();
  QString StatusText() const;

  QList<TParam> Param;
  QString JmenoKPR;
  quint8 Plcnet_Adresa_Cil = 1;
  quint8 Plcnet_Adresa_Zdroj = PlcnetSourceAddress;
  quint8 StavKomun = 0;
  bool Cyklicky = false;
  bool CyklickeCteniAktivni = false;
  bool AktivniZapis = false;
  int IdxZapisPar = 0;  // 1-based
  double HodnotaZapisu = 0;
  quint8 PuvodniByte = 0;
  int PocPokusu = 0, PocUspechu = 0;
  QString ErrText;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void done(int result) override;

 private:
  bool sendFrame(const QByteArray &frame);
  bool sendReadAll();
  void clearAnswer();
  void takeAnswers();
  void endWrite();
  void endRead();
  bool writing() const;
  void showProgress();
  // An ended wait leaves neither its count-down nor its gauge behind.
  void clearProgress();
  void showCounters();
  void error(const QString &text);
  bool writableRow(int row) const;
  void newValueEnter();
  void colourRows();

  QList<TPlcnetArea> areas_;
  // The write under way; IdxZapisPar and HodnotaZapisu hold the one entered
  // last, which may wait for it.
  int writeRow_ = 0;
  double writeValue_ = 0;
  bool readAfterWrite_ = false;
  QByteArray answer_;
  bool answerFresh_ = false;
  QElapsedTimer time0_, timeCyk0_;
  qint64 timeDiff_ = 0;
  QTimer *Timer_;
  QTableWidget *Grid_;
  controls::TNumEdit *NumEdit1_, *eAR_Stanice_;
  QSpinBox *eAdrSlave_;
  QCheckBox *chPEVIX_;
  QPushButton *butStop_, *butSoubor_, *buAdr_;
  QLabel *labAdr_, *LPokusu_, *labSlash_, *LUspech_, *lZtrac_, *labLost_;
  QStatusBar *StabBar_;
  QProgressBar *gauge_;
  QLabel *panelText_;
  QString sbxFolder_;
};

void ShowPlcnetWindow();

}  // namespace extconf
