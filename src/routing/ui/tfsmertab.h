#pragma once
// "Routing table": the routing table generator of one network protocol
// port for the whole network, opened from the parameter editor on a
// database configuration.

#include <QAbstractTableModel>
#include <QDialog>

#include "params/stationimage.h"
#include "routing/routinggenerator.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class QTableView;
class QTimer;
class QWidget;

namespace controls {
class TFixedCellsView;
}

namespace routing {

// The generator's grid as a table model: column 4 of the "To all" row and
// of the rows of the selected ID is edited as text, column 3 of a station
// row by the ID editor.
class TRoutingGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TRoutingGridModel(TRoutingGenerator &gen, QObject *parent = nullptr)
      : QAbstractTableModel(parent), g_(gen) {}
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  void Reload();
  bool IdEditEnabled = false;  // Aktivovat_eIDPovoleno
  // A typed list refused and not yet given back to its cell for correction.
  bool RefusalPending = false;

 signals:
  void CellEdited(int col, int row);
  // A list typed into Row's column 4 held Message's item that is no
  // address; the cell kept its text, Typed is what was typed.
  void ListRefused(int row, const QString &typed, const QString &message);

 private:
  TRoutingGenerator &g_;
};

class TfSmerTab : public QDialog {
  Q_OBJECT
 public:
  explicit TfSmerTab(QWidget *parent = nullptr);

  // Rows of the network for Port; then the window is ready to show.
  void Prepare(int port);
  bool AVysledek = false;
  TRoutingGenerator &Generator() { return gen_; }
  params::TSmerTab OldSt{};
  void reject() override;

 protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void RefreshGenerator();
  void ShowInterval();
  void ShowResult();
  void ShowErrorCount();
  void CellSelected();
  void OkClick();
  void CancelClick();

  TRoutingGenerator gen_;
  TRoutingGridModel model_;
  bool PovolenaZmena = false;
  // Ok's generation runs; Cancel, Esc or the close box ends it unwritten.
  bool generating_ = false;
  bool stopGenerating_ = false;

  controls::TFixedCellsView *Tabulka_;
  QSpinBox *SpinEdit1_;
  QLineEdit *eVyslednaTabulka_;
  QRadioButton *rFiltrAll_;
  QRadioButton *rFiltrId_;
  QSpinBox *eFiltrID_;
  QStatusBar *StatusBar_;
  QLabel *StatusPanel_;
  QWidget *PanWait_;
  QProgressBar *ProgressBar1_;
  QPushButton *butOk_;
  QPushButton *butStorno_;
  QTimer *Timer1_;
};

// The generator on Port of the edited database configuration; Changed when
// a stored table differs afterwards.
bool EditRoutingTable(int port, bool &changed);

}  // namespace routing
