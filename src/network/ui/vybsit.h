#pragma once
// The network selection dialog "Select network": it chooses among several
// network addresses of one network, and its creation is the start-up load
// of the last network.

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace network {

class TVybSit : public QDialog {
  Q_OBJECT
 public:
  explicit TVybSit(QWidget *parent = nullptr);
  // Fills SeznamSiti with the NAs (four upper-case hex digits), the first
  // selected.
  void SetNetworks(const QList<quint16> &nas);
  int Selected() const;  // row from 1

 private:
  QListWidget *SeznamSiti_;
  QPushButton *Button1_;
  QLabel *TestObr_;
};

// The dialog run modally on the NAs; the chosen row from 1.
int SelectNetworkNumber(const QList<quint16> &nas);

// The start-up load: opens the configured network in the main window and
// draws its map while the start window shows the progress. The dialog made
// here (hidden) is returned for the window table.
QWidget *VybSitFormCreate();

}  // namespace network
