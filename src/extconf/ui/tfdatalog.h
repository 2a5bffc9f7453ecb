#pragma once
// "DA4": the I/O log of a station's EX-IOB board. The newest record or the
// log ten records at a time is read with 01 38, one record is shown, the
// read records are listed by time; the counters are set and the output is
// switched with 01 39; the records go to and come from a ".da4" history
// file. Replies are picked up by a 55 ms timer from the terminal's last
// received packet, and only from the addressed station.

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <array>

#include "extconf/iodatalog.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;
class QTimer;

namespace extconf {

// "New state" of a counter.
class TfCounterSetting : public QDialog {
 public:
  TfCounterSetting(const QString &caption, const QString &value, QWidget *parent = nullptr);
  QString Value() const;

 private:
  bool ValueFits();
  QLineEdit *eHodnota_;
};

class TfDataLog : public QDialog {
 public:
  explicit TfDataLog(QWidget *parent = nullptr);

  void ClearDisplay();
  void ShowRecord();
  // All: every held record, as after a read of the log or a load.
  void ShowHistoryList(bool all);
  void ReadRecords(quint16 first, quint16 count);
  void SendWrite();
  void Timer1Timer();
  QString StatusText() const;

  // Buttons.
  void butAktualClick();
  void butCyklickyClick();
  void butPrvnich10Click();
  void butDalsich10Click();
  void butSetCntClick(int counter);  // 0: CNT1, 1: CNT2
  void butOutClick(bool on);
  void butUlozHistClick();
  void butNactiHistClick();

  quint8 Stav = 0;
  quint8 IdZprava1 = 0, IdZprava2 = 0;
  bool Cyklicky = false;
  bool Vsechno = false;
  int VybranyZaznam = 0;
  quint16 PocatecniIndex = 0;  // the first index of the last page read
  quint32 NewCNT0 = IoCounterUnchanged, NewCNT1 = IoCounterUnchanged;
  quint8 NewDOUT = IoOutputUnchanged;
  QList<TIoDataRecord> Zaznam;  // DataLog: at most MaxIoRecords
  quint32 LastID = 0, LastTime = 0;

 private:
  bool send(const QByteArray &data);
  void setStatus(const QString &text);
  void setPicture(QLabel *label, const char *picture);
  QLineEdit *edit(const char *name);

  QElapsedTimer Time0_;
  quint16 readFirst_ = 0;  // the first index the pending read asked for
  QTimer *Timer1_;
  QListWidget *Hist_;
  QStatusBar *StatusBar1_;
  QLabel *status_;
  QPushButton *butAktual_, *butCyklicky_, *butPrvnich10_, *butDalsich10_, *butSetCNT0_, *butSetCNT1_,
      *butZapOut_, *butVypOut_, *butUlozHist_, *butNactiHist_, *butParamerty_, *butKonec_;
  std::array<QLabel *, 4> ImStavBin_{};
  std::array<QLabel *, 5> ImCio_{};
  std::array<QLabel *, 16> alarms_{};
  QLabel *ImIndikaceOut_;
  QList<QLineEdit *> edits_;
};

void ShowIoDataWindow();

}  // namespace extconf
