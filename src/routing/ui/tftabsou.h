#pragma once
// "regular neighbour table": reads the neighbour tables of the whole
// network or of the selected station into a grid and appends them to the
// network's neighbour log (".SOU"); also shows such a log file.

#include <QDialog>
#include <QFile>

#include "routing/neighbourtables.h"

class QLabel;
class QPushButton;
class QTimer;

namespace controls {
class TEnhGauge;
class TStringGrid;
}  // namespace controls

namespace routing {

class TfTabSou : public QDialog {
  Q_OBJECT
 public:
  explicit TfTabSou(QWidget *parent = nullptr);

  // Reset for a run the user starts.
  void Prepare();
  // Reset, then the selected station's run starts by itself.
  void PrepareSelected();
  void StahniPar(bool vsechny);
  // The log file to show instead of reading stations.
  QString SouborProhlizeni;
  bool VsechnyStanice = false;
  quint8 Stav = 0;

 protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void StartRun(bool vsechny);
  void DecodeNeighbours(int row, const QByteArray &answer);
  void AddGridRow(const QStringList &cells);
  void ShowFile();
  void SortBy(int col);
  void SetStatus(const QString &text, const QColor &color);

  QFile FSTA;
  bool ChybaZapisu = false;

  QLabel *lStavFunkce_;
  QLabel *lStavPovedenych_;
  controls::TEnhGauge *StavFunkce_;
  controls::TEnhGauge *StavPovedenych_;
  QPushButton *butVse_;
  QPushButton *butVybrana_;
  QPushButton *butDalsi_;
  QPushButton *butKonec_;
  controls::TStringGrid *Grid_;
  QLabel *StatusBar1_;
  QTimer *Timer1_;
};

// Menu commands: the window for a run, for the selected station, and the
// view of a stored log file.
void ShowNeighbourTables();
void ShowNeighbourTablesOfSelected();
void ShowNeighbourTableFile(const QString &fileName);

// The window's creation step: the silent update check once a day (or when
// "Verif_par.ini" asks for it).
void TabSouFormCreate();

}  // namespace routing
