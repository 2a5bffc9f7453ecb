#pragma once
// "Routing table ID": sets the routing table ID of one port of the station
// image; for a configuration from the database it takes the table of
// another station that already uses the ID. And "Error's list in route
// table", the errors of the routing table generator.

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;
class QSpinBox;

namespace routing {

class TfIdSmerTab : public QDialog {
  Q_OBJECT
 public:
  explicit TfIdSmerTab(QWidget *parent = nullptr);

  void Prepare(int port, bool fromStation);
  bool Potvrzeno = false;

 private:
  void OkClick();

  quint8 EditPort = 0;
  quint8 OldCisloST = 0;
  bool ParStanice = false;
  QSpinBox *SpinEdit1_;
  QPushButton *butOk_;
  QPushButton *butStorno_;
};

// True when confirmed with Ok (the image's table of Port then carries the
// chosen ID).
bool EditRoutingTableId(int port, bool fromStation);

class TfChybyStab : public QDialog {
  Q_OBJECT
 public:
  TfChybyStab(const QStringList &errors, const QStringList &inputErrors, QWidget *parent = nullptr);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  QStringList ASeznam;
  QStringList ASeznamVstupni;
  QListWidget *List_;
  QPushButton *butClose_;
};

void ShowRouteTableErrors(const QStringList &errors, const QStringList &inputErrors);

}  // namespace routing
