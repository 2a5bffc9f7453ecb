#pragma once
// "Výběr sítí z centrální databáze": the networks of the central database,
// chosen one or more at a time and each built into a local network file.
// With one network the new file becomes the main window's network.

#include <QDialog>
#include <memory>

#include "maintenance/centralnetworks.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTimer;

namespace network {
class TDBXML;
}

namespace maintenance {

class TMyDB;

class TfQelEvid : public QDialog {
  Q_OBJECT
 public:
  explicit TfQelEvid(QWidget *parent = nullptr);
  ~TfQelEvid() override;

  int Stav = 0;  // 1: the network list is loaded on the next tick
  bool PripojenoSQL = false;

  // The status list of the page: a new selected line, painted at once.
  void AddStatusLine(const QString &text);
  bool ConnectCentral();
  bool CheckServerTime();
  void LoadNetworkList();
  void SortGrid(int column);
  void AddCurrent();            // ">"
  void AddAll();                // ">>"
  void RemoveCurrent();         // "<"
  void RemoveAll();             // "<<"
  void TakeSelectedNetworks();  // "Range"

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  bool busy_ = false;  // a handler waits for the central database
  void AddChosen(int gridRow);
  void UpdateLabels();
  int ChosenCount() const;

  std::unique_ptr<TMyDB> MyDB;
  std::unique_ptr<network::TDBXML> DBXML;
  QLineEdit *eFiltr_;
  QCheckBox *chVynechatX_;
  QLabel *LabCelkemSite_, *labVybrSite_;
  QTableWidget *Grid_, *GridVyber_;
  QPushButton *butPridat_, *butPridatVse_, *butOdebrat_, *butOdebratVse_, *butVyber_, *butKonec_;
  QListWidget *ListVyber_;
  QTimer *Timer2_;
};

// The overwrite question for one of several network files.
enum ToDialSoubor { oDialSouborPrepsat, oDialSouborPrepsatVse, oDialSouborPreskocit, oDialSouborStorno };
ToDialSoubor AskOverwriteFile(const QString &question);

// Opens the window on the network selection (the main window's "Selection
// of network from central database").
void ShowCentralNetworkSelection();

}  // namespace maintenance
