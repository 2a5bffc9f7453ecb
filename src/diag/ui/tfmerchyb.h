#pragma once
// The bit error rate window "fMerChyb": shows the two stations and the
// result of the measurement; it stays open, not modal, with the result.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/ui/forms.h"

namespace diag {

class TfMerChyb : public QDialog {
  Q_OBJECT
 public:
  explicit TfMerChyb(QWidget *parent = nullptr);
  ~TfMerChyb() override;

  // Measures from BerFrom to BerTo; returns when the answer came.
  void MeasureBitErrorRate(quint16 berFrom, quint16 berTo);

 protected:
  void changeEvent(QEvent *event) override;
  void done(int r) override;

 private:
  QLineEdit *eZkratkaOd = core::Named<QLineEdit>(this, u"eZkratkaOd");
  QLineEdit *eZkratkaDo = core::Named<QLineEdit>(this, u"eZkratkaDo");
  QLabel *Label3 = core::Named<QLabel>(this, u"Label3");
  QPushButton *Button1 = core::Named<QPushButton>(this, u"Button1");
};

// The one window of the run (created on first use).
TfMerChyb *MerChybWindow();
// The main window's station popup "Bit error rate": the picked stations.
void MeasureBitErrorRate(quint16 berFrom, quint16 berTo);

}  // namespace diag
