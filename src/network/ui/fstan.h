#pragma once
// "List of stations": the stations of the open network in a grid, sorted by
// a click on a column's header, one of them chosen with ok or a double
// click.

#include <QAbstractTableModel>
#include <QDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

#include "core/ui/forms.h"
#include "network/stanlist.h"

namespace network {

class TDBXML;

// The grid's rows: one per station of the list, columns by the descriptors.
class StanListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  StanListModel(const TStanList &list, const TArrayOfColDesc &cols, QObject *parent = nullptr)
      : QAbstractTableModel(parent), list_(list), cols_(cols) {}

  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : list_.Count(); }
  int columnCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : cols_.Count();
  }
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void Refresh() {
    beginResetModel();
    endResetModel();
  }

  // The text of a station's cell for a column kind.
  QString CellText(const TStation &s, TItemType type) const;

 private:
  const TStanList &list_;
  const TArrayOfColDesc &cols_;
};

class TfStan : public QDialog {
  Q_OBJECT
 public:
  explicit TfStan(QWidget *parent = nullptr);
  ~TfStan() override;

  // Drops the stations of RemoveTypes and loads every record of Dbf.
  bool AssignFromDbf(TDBXML &dbf, TStationTypeSet removeTypes);
  // The same with the records' stations already made (ReadNetwork).
  void AssignStations(std::vector<std::unique_ptr<TStation>> stations, TStationTypeSet removeTypes);
  bool SetActiveNa(quint16 na);
  int GetSel() const { return FSelStan; }
  // Rejected at once, without showing the window, while the list is empty;
  // otherwise shown modally (through core::RunForm).
  int ShowModal();

  TStanList &StanList() { return FStanList; }
  const TArrayOfColDesc &Columns() const { return FColumns; }

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void FormShow();
  void ApplyColumnWidths();
  void btOkClick();
  void HeaderClicked(int section);
  void ColumnMoved(int logical, int fromVisual, int toVisual);

  TStanList FStanList;
  TArrayOfColDesc FColumns;
  bool FInsideClick = false;
  int FSelStan = 0;

  StanListModel *model_ = new StanListModel(FStanList, FColumns, this);
  QTableView *StringGrid = core::Named<QTableView>(this, u"StringGrid");
  QPushButton *btOk = core::Named<QPushButton>(this, u"btOk");
  QPushButton *btCancel = core::Named<QPushButton>(this, u"btCancel");
  QStatusBar *StatusBar1 = core::Named<QStatusBar>(this, u"StatusBar1");
};

// The list window while it exists.
extern TfStan *fStan;

}  // namespace network
