#pragma once
// The RF signal level window "fUrovne": for every pair of neighbouring
// stations of an ARET file, the level each side reports of the other, also
// written to "Urovne.txt" in the program folder.

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include "core/ui/forms.h"

namespace diag {

class TfUrovne : public QDialog {
  Q_OBJECT
 public:
  explicit TfUrovne(QWidget *parent = nullptr);

  // `CreateLevelsReport`: fills the list and the report from the ARET file;
  // True on a syntax error of the file (already shown).
  bool CreateLevelsReport(const QString &aretFile, const QString &reportFile);
  void Clear() { Memo1->clear(); }

 private:
  void addLine(const QString &line);

  QListWidget *Memo1 = core::Named<QListWidget>(this, u"Memo1");
  QPushButton *Button1 = core::Named<QPushButton>(this, u"Button1");
};

TfUrovne *UrovneWindow();

// The main window's "Network levels": asks for the ARET file of the open
// network and lists its levels.
void ShowNetworkLevels();

}  // namespace diag
