#pragma once
// "Parameters difference between station and database": the lines of the
// difference report in tab columns, and "&Use DBF", which puts the
// database's values in place of the station's.

#include <QDialog>

class QLabel;
class QPushButton;

namespace controls {
class TListBoxEx;
}

namespace params {

class TfTabList : public QDialog {
  Q_OBJECT
 public:
  explicit TfTabList(QWidget *parent = nullptr);
  // Loads Soubor into the list ("File <name> not found!" when it cannot).
  void AKtivace();

  QString Soubor;
  QString Hlavicka;

 signals:
  // The database values are in the blocks; the editor refills its pages.
  void DbfUsed();

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void butDBFClick();

  QLabel *lParam_;
  QLabel *lStation_;
  QLabel *lDbf_;
  controls::TListBoxEx *ListBox1_;
  QPushButton *butDBF_;
  QPushButton *butKonec_;
};

// The one window, created on first use and kept until the end.
TfTabList &TabListWindow();
void ShowDifferenceList(const QString &fileName, const QString &header);

}  // namespace params
