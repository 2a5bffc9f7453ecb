#pragma once
// The "UDP service port" list: the modems answering the identification on
// the UDP service port, one row each, while the connection machine collects
// them; the row chosen becomes the station requests go through.

#include <QDialog>
#include <QPointer>

#include "link/serviceportlist.h"

class QAction;
class QLabel;
class QPushButton;
class QTableWidget;

namespace qlink {

class TfUdpSrvPort : public QDialog, public TServicePortList {
  Q_OBJECT
 public:
  // Shown centred on mainWindow; not its child, the link's routines own it.
  explicit TfUdpSrvPort(QWidget *mainWindow = nullptr);

  QTableWidget *StringGrid = nullptr;
  QPushButton *btOk = nullptr;
  QPushButton *btCancel = nullptr;
  QLabel *StatusBar = nullptr;
  QAction *miKestun = nullptr;

  bool FKestun = false;
  int FSelectedRow = -1;
  bool InsideClick = false;
  int InvalidCount = 0;  // the status bar's Tag

  // TServicePortList
  bool ShowStationRow(int row, const TConnectedStation &entry) override;
  void ShowInvalidSerialCount() override;
  void ClearStationRows() override;
  int SelectedRow() const override { return FSelectedRow; }
  bool TakeEnrol() override;
  int ModalResult() const override;
  void ShowModal() override;

  // The cell texts of one station.
  static QStringList RowTexts(const TConnectedStation &entry);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void FitColumns();
  void btOkClick();
  void btCancelClick();
  int modalResult_ = mrNone;
  QPointer<QWidget> mainWindow_;
};

// Lets the link's routines create the list (at start-up).
void InstallServicePortWindow(QWidget *mainWindow = nullptr);

}  // namespace qlink
