#pragma once
// The watchdog causes window "fPricWD": asks the selected station for its
// reset count and watchdog cause words, lists them and appends them to
// the statistics file.

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include "core/ui/forms.h"
#include "diag/watchdog.h"

namespace diag {

class TfPricWD : public QDialog {
  Q_OBJECT
 public:
  explicit TfPricWD(QWidget *parent = nullptr);
  ~TfPricWD() override;

  void ShowWatchdogAnswer(const TWatchdogAnswer &answer, const QString &name);
  void AddLine(const QString &line) { Memo1->addItem(line); }
  void Clear() { Memo1->clear(); }
  QStringList Lines() const;
  void FocusOk() { Button1->setFocus(); }

 protected:
  bool event(QEvent *e) override;

 private:
  QListWidget *Memo1 = core::Named<QListWidget>(this, u"Memo1");
  QPushButton *Button1 = core::Named<QPushButton>(this, u"Button1");
};

extern TfPricWD *fPricWD;
// Set while a request of the window waits; cleared when the window loses
// the focus or goes away, so a late answer is neither shown nor logged.
extern bool WatchdogWindowActive;

void ShowWatchdogCauses();

}  // namespace diag
