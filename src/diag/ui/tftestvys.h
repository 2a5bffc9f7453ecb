#pragma once
// The test transmission window "fTestVys": the target station's
// transmitter on, with or without modulation, and off again.

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "core/ui/forms.h"

namespace diag {

class TfTestVys : public QDialog {
  Q_OBJECT
 public:
  explicit TfTestVys(QWidget *parent = nullptr);
  ~TfTestVys() override;

  // The menu's opening: status cleared, start buttons on, stop off.
  void Prepare();
  // Esc, "&Quit" and the close box: a transmitter that may be on is
  // offered a stop first.
  void reject() override;

 private:
  void run(quint8 code);

  bool mayTransmit_ = false;  // a start went out and no stop was acknowledged
  bool waiting_ = false;      // a request's answer is awaited
  bool closeAfterAnswer_ = false;

  QLabel *Label1 = core::Named<QLabel>(this, u"Label1");
  QPushButton *tlacBezModulace = core::Named<QPushButton>(this, u"tlacBezModulace");
  QPushButton *tlacSModulaci = core::Named<QPushButton>(this, u"tlacSModulaci");
  QPushButton *tlacStop = core::Named<QPushButton>(this, u"tlacStop");
  QPushButton *Button1 = core::Named<QPushButton>(this, u"Button1");
};

// The menu item "Testing transmission ": shows the window modally.
void ShowTestTransmission();

}  // namespace diag
