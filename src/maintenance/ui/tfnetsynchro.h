#pragma once
// "Synchronization of network with central database": the open network
// compared with its central copy station by station, the marked stations
// copied in their directions, and one station's parameters on a detail
// page.

#include <QDialog>
#include <memory>

#include "maintenance/networksync.h"

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace maintenance {

class CentralDbWork;

class TMyDB;

class TfNetSynchro : public QDialog {
  Q_OBJECT
 public:
  explicit TfNetSynchro(QWidget *parent = nullptr);
  ~TfNetSynchro() override;

  bool PripojenoSQL = false;
  bool NacistDatabazi = false;  // a detail run changed the local network

  // The status list of the page shown: a new selected line, painted at once.
  void AddStatusLine(const QString &text);
  bool ConnectCentral();
  // The server's clock against the PC's; False when they differ by more
  // than the limit and the operator does not go on. The PC clock is never
  // set.
  bool CheckServerTime();

  void Compare();      // "Compare"
  void Synchronize();  // "Synchronize"
  void MarkAll();      // "Označit vše"
  void Details();      // "Details" on the current row
  void DetailSynchronize();
  void CloseDetails();

  TNetworkSync &Sync() { return *Sync_; }
  TMyDB &Db() { return *MyDB; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  void FillGrid();
  void PaintRow(int row);
  void FillDetailGrid();
  void GridPressed(int row, int column);
  void SaveAndReload();

  std::unique_ptr<TMyDB> MyDB;
  std::unique_ptr<TNetworkSync> Sync_;
  QStackedWidget *Pages_;
  QWidget *TabSynchro_, *DetailSynchroTabSheet_;
  QTableWidget *GridSynchro_, *DetailSynchroGrid_;
  QListWidget *ListZarad_, *DetailSynchroList_;
  QPushButton *butPorovnat_, *butSynchro_, *butDetail_, *butVypSynchroVse_, *Button2_;
  QPushButton *DetailSynchroButton_, *CloseDetailSynchroButton_;
  QLabel *lbStationNames_;
  bool shownOnce_ = false;
  bool busy_ = false;                   // a handler waits for the central database
  CentralDbWork *detailRun_ = nullptr;  // the detail page's run, while it waits
};

// The main window's "Synchronization with central database" on the open
// network.
void ShowNetworkSynchronization();

}  // namespace maintenance
