#pragma once
// The IEC 101/104 page of the extended configuration window: the records
// of a port's table in GridIEC, edited through overlay editors, the
// equations as text rows in GridRovnice, the record and equation buttons,
// and the table's text file.

#include <QWidget>
#include <array>
#include <functional>

#include "extconf/iectable.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QModelIndex;

namespace controls {
class TNumEdit;
}

namespace extconf {

class TIecPage : public QWidget {
 public:
  explicit TIecPage(QWidget *parent = nullptr);

  // "IEC10XDB.PAR" of the configuration folder; "File not found " ... when missing.
  void LoadIecTypes();
  void FillIecTypeCombo();
  // Both grids from the port's table and compiled equations.
  void ShowEquations(int port);
  void GridToIecRecords(int port);
  bool CompileEquations();
  // The port's block from the grids (PortNr); False keeps the window open.
  bool BuildIecBlock(QByteArray &block);
  bool ExportIecTable(const QString &fileName, QString *error = nullptr);
  bool ImportIecTable(const QString &fileName);
  void butExportClick();
  void butImportClick();
  void butIECPridatClick();
  void butIECVlozitClick();
  void butIECSmazClick();
  void butPridatRovniciClick();
  void butVlozitRovniciClick();
  void butSmazatRovniciClick();
  bool IsIecRowEmpty(int row) const;  // rows from 1
  // The grids show Port and hold a record value or an equation text.
  bool HoldsTable(int port) const;
  bool IsDuplicateIecRecord(int row, const QString &type, const QString &ioa101, const QString &ioa104) const;
  int DataRows() const;
  // A table received longer than the page holds is stored only as it came,
  // so Ok needs to know whether the page still shows it as received.
  void RememberShownTable(int port);
  bool ShownTableChanged(int port) const;
  QStandardItemModel *RecordModel() const { return recordModel_; }
  QStandardItemModel *EquationModel() const { return equationModel_; }

  std::array<TIecTable, 4> IEC{};  // [1..3]
  QList<TIecTypeInfo> InfoIEC;
  int PortNr = 0;
  int AktuCisloPortu = 0;
  // The tree's record nodes of a port are to be shown again.
  std::function<void(int port)> OnRecordsChanged;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void GridIECSelectCell(const QModelIndex &index);
  void GridIECClick(const QModelIndex &index);
  bool commitEditor(QWidget *editor);  // False: nothing committed
  bool usedRowAfter(int row) const;
  void refuseEmptyAddress(int row, int column);
  void hideEditors();
  void fillRecordGrid(int port);
  void setRow(int row, const QString &type, const QString &ioa104, const QString &ioa101);
  QString cell(int row, int column) const;
  void markFlags();
  void moveTo(int row, int column);
  void recordsEdited();
  QStringList shownTable() const;

  QTableView *GridIEC_;
  QTableView *GridRovnice_;
  QStandardItemModel *recordModel_;
  QStandardItemModel *equationModel_;
  QComboBox *eID_;
  controls::TNumEdit *eIOA_104_, *eIOA_101_;
  QPushButton *butIECPridat_, *butIECVlozit_, *butIECSmaz_, *butImport_, *butExport_;
  QPushButton *butPridatRovnici_, *butVlozitRovnici_, *butSmazatRovnici_, *butKompilaceRovnic_;
  QWidget *openEditor_ = nullptr;
  int editRow_ = -1, editColumn_ = -1;
  bool dropping_ = false;
  bool filling_ = false;
  bool refusalPending_ = false;
  std::array<QStringList, 4> remembered_{};
};

}  // namespace extconf
