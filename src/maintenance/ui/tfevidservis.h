#pragma once
// "Serviced station": check-in of the connected station into the service
// records (online or into the offline queue), check-out of stored rows with
// their statistics, and the transfer of the offline queue.

#include <QDialog>
#include <atomic>
#include <memory>

#include "core/ui/mainwindowlock.h"
#include "maintenance/servicerecords.h"

class QComboBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace controls {
class TNumEdit;
}
namespace network {
class TDBXML;
}

namespace maintenance {

class TfEvidServis : public QDialog {
  Q_OBJECT
 public:
  explicit TfEvidServis(QWidget *parent = nullptr);
  ~TfEvidServis() override;

  // Reads the target station; False when a read failed (the window stays
  // with Insert disabled) or the window was left meanwhile.
  bool CheckIn();
  void ListFirstRows();
  void Find(bool all);
  void Insert();
  void ChangeNotes();
  void Transfer();
  void GridClick();
  void ShowStatRf();
  void ShowStatPort();
  void ShowJournal();
  // "Configuration": the stored (or, at check-in, the read) configuration
  // in the parameter editor.
  void ShowConfiguration();
  // "Make DBF": a network of this one station from the stored configuration.
  void MakeNetwork();

  TServiceCheckIn Data;  // what the check-in read
  bool CteniStanice = false;
  quint32 PoslID = 0;

  // Button states of the three uses.
  void PrepareCheckIn();
  void PrepareCheckOut(bool transfer);
  // Locks the main window until this window is left, whichever way.
  void LockMain();

 protected:
  void closeEvent(QCloseEvent *event) override;
  void done(int result) override;

 private:
  bool ReadStation();
  // False, after saying why, while the journal window is open.
  bool MayClose();
  void Leave();
  void AddLine(const QString &text, bool select = false);
  void EndStep(bool ok);
  void AppendToLast(const QString &text);
  void SetDataButtons(bool on);
  void ListCondition(const QByteArray &condition);
  bool ReadBlob(const QByteArray &column, QByteArray &data);
  // PARAMS and EXTCONF of the selected row into the image and AEcDbf.
  bool LoadStoredConfiguration();
  quint32 SelectedId() const;
  // Serial number of the station whose data are shown: the one read at
  // check-in, or the selected row's.
  quint32 ShownSerial() const;
  void AddGridRow(const QList<QByteArray> &row, bool append);

  int OldRow = -1;
  core::TMainWindowLock mainLock_;  // this window's lock on the main window
  bool checkingIn_ = false;         // a check-in step runs
  bool left_ = false;               // the window was left during the check-in or transfer
  bool transferring_ = false;       // a transfer runs
  struct TTransferRun;
  std::shared_ptr<TTransferRun> transfer_;  // the transfer under way, shared with its worker
  QListWidgetItem *progress_ = nullptr;     // the line whose dots show a transfer under way
  // The check-in's key, the same for every press of Insert, and whether a
  // press that failed may have stored the record all the same (its answer
  // lost with the line).
  QByteArray insertKey_;
  bool insertMayBeStored_ = false;

  // A handler's wait for the server (see ServerWait in the source).
  class ServerWait;
  int serverWaits_ = 0;
  bool deleteOnCloseKept_ = false;
  std::unique_ptr<network::TDBXML> AEcDbf;
  QTableWidget *Grid_;
  QListWidget *List_;
  QPlainTextEdit *Memo1_;
  QPushButton *butUpdatePozn_;
  QGroupBox *gVlozit_;
  QComboBox *chRezim_;
  QPushButton *butVlozit_;
  controls::TNumEdit *eVyrCislo_, *eAs_, *eAR_;
  QPushButton *butHledat_, *butVse_, *butParam_, *butStatVF_, *butStatPort_, *butZurnal_, *butGenDBF_,
      *butKonec_;
  QTimer *Timer1_;
};

// The main window's entries.
void CheckInServicedStation();
void CheckOutServicedStation();
void TransferOfflineServiceData();

}  // namespace maintenance
