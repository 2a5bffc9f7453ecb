#pragma once
// The GPRS connection state window "fStavPrip": polls the station on the
// link with the basic statistics request, shows its connection state word
// as flags and texts, lists every change with its time and keeps a state
// log in the statistics file.

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "core/ui/forms.h"
#include "diag/gprsstate.h"
#include "link/packetring.h"

namespace diag {

class TfStavPrip : public QDialog {
  Q_OBJECT
 public:
  explicit TfStavPrip(QWidget *parent = nullptr);
  ~TfStavPrip() override;

  // Shows the window and polls until it is closed.
  void OknoStavPripojeniGPRS();
  bool Running() const { return running_; }
  QStringList Events() const;
  QString FlagText(const QString &name) const;

  bool konec = false;
  bool SouborOtevren = false;

 protected:
  void hideEvent(QHideEvent *event) override;

 private:
  void showState(quint32 word, const TGprsState &s);
  void LogStateEvent(const QString &text);
  void WriteStateLogHeader(const TGprsState &s);

  QLabel *Gat = core::Named<QLabel>(this, u"Gat");
  QLabel *Dupl = core::Named<QLabel>(this, u"Dupl");
  QLabel *DNS = core::Named<QLabel>(this, u"DNS");
  QLabel *Act = core::Named<QLabel>(this, u"Act");
  QLabel *Roaming = core::Named<QLabel>(this, u"Roaming");
  QLabel *Send = core::Named<QLabel>(this, u"Send");
  QLabel *Resp = core::Named<QLabel>(this, u"Resp");
  QLineEdit *SyncTout = core::Named<QLineEdit>(this, u"SyncTout");
  QLineEdit *PPPStatus = core::Named<QLineEdit>(this, u"PPPStatus");
  QLineEdit *SerStatus = core::Named<QLineEdit>(this, u"SerStatus");
  QTreeWidget *Vypis = core::Named<QTreeWidget>(this, u"Vypis");
  QPushButton *Button1 = core::Named<QPushButton>(this, u"Button1");
  QFile FSTA;
  bool logFailed_ = false;
  bool running_ = false;
};

TfStavPrip *StavPripWindow();

// The basic statistics of the station on the link (TargetIa 0) into
// ReplyBuffer; True when it answered.
bool RequestConnectionState();
// The extended statistics packet of the selected station.
bool ReadRfStatistics(qlink::TBufPevix &packet);

// The main window's "GPRS state".
void ShowGprsState();

}  // namespace diag
