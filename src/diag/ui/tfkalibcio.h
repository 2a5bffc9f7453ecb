#pragma once
// The CIO calibration window "fKalibCio".

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "core/ui/forms.h"

namespace diag {

class TfKalibCio : public QDialog {
  Q_OBJECT
 public:
  explicit TfKalibCio(QWidget *parent = nullptr);
  ~TfKalibCio() override;

  void Prepare();
  void Button1Click();

 private:
  QLabel *Label1 = core::Named<QLabel>(this, u"Label1");
  QLabel *Label2 = core::Named<QLabel>(this, u"Label2");
  QPushButton *Button1 = core::Named<QPushButton>(this, u"Button1");
  QPushButton *Button2 = core::Named<QPushButton>(this, u"Button2");
};

// The Service menu's "CIO calibration": shows the window modally.
void ShowCioCalibration();

}  // namespace diag
