#pragma once
// "Graphic limit settings": the four graph limits of the ping bars and the
// spectral graph (Settings.BarGrafPing), with the "Maximum" box for the
// ping window only.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <array>

#include "core/ui/forms.h"

namespace diag {

class TfNasPing : public QDialog {
  Q_OBJECT
 public:
  explicit TfNasPing(bool showMaximum, QWidget *parent = nullptr);
  // "&Ok": the limits and the box into the settings.
  void Button1Click();

 private:
  QSpinBox *SpinEdit1 = core::Named<QSpinBox>(this, u"SpinEdit1");
  QSpinBox *SpinEdit2 = core::Named<QSpinBox>(this, u"SpinEdit2");
  QSpinBox *SpinEdit3 = core::Named<QSpinBox>(this, u"SpinEdit3");
  QSpinBox *SpinEdit4 = core::Named<QSpinBox>(this, u"SpinEdit4");
  QCheckBox *CheckBox1 = core::Named<QCheckBox>(this, u"CheckBox1");
  QPushButton *Button1 = core::Named<QPushButton>(this, u"Button1");
  QPushButton *Button2 = core::Named<QPushButton>(this, u"Button2");
  QLabel *labLimitKept = core::Named<QLabel>(this, u"labLimitKept");
  // A limit the settings hold as no number: its edit starts empty, the note
  // says so, and left empty the text is kept.
  std::array<bool, 4> limitKept_{};
};

// Opens the dialog modally; True when Ok stored the limits.
bool ShowGraphLimits(bool showMaximum, QWidget *parent = nullptr);

}  // namespace diag
