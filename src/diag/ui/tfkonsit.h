#pragma once
// The network check window "fKonSit": for the selected station, the pairs
// whose hop counts in an ARET file exceed the project's paths, also
// written to a report beside the file.

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "core/ui/forms.h"

namespace diag {

class TfKonSit : public QWidget {
  Q_OBJECT
 public:
  explicit TfKonSit(QWidget *parent = nullptr);

  // Checks the station at database position Source against the ARET file;
  // False, nothing shown, when the file is missing or empty. The report
  // failing to open ends the check with a message.
  bool Check(const QString &aretFile, int source);

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void addLine(const QString &line);

  QLineEdit *Edit1 = core::Named<QLineEdit>(this, u"Edit1");
  QLineEdit *Edit2 = core::Named<QLineEdit>(this, u"Edit2");
  QLineEdit *Edit3 = core::Named<QLineEdit>(this, u"Edit3");
  QListWidget *Okno = core::Named<QListWidget>(this, u"Okno");
  QPushButton *Button1 = core::Named<QPushButton>(this, u"Button1");
  QProgressBar *ProgressBar1 = core::Named<QProgressBar>(this, u"ProgressBar1");
  // While a check runs Button1 reads "&Cancel" and ends it between stations.
  bool running_ = false;
  bool stop_ = false;
};

// The window for the whole run, created at first use.
TfKonSit *KonSitWindow();

// The main window's function 19: asks for the ARET file of the open
// network and checks the selected station.
void CheckNetworkPaths();

}  // namespace diag
