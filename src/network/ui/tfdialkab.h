#pragma once
// "Cable connection definition": the port of each of two stations that
// carries the cable between them.

#include <QDialog>
#include <QList>
#include <array>

class QGroupBox;
class QRadioButton;

namespace network {

class TfDialKab : public QDialog {
  Q_OBJECT
 public:
  explicit TfDialKab(QWidget *parent = nullptr);
  // Reads the ports of stations A and B (database positions 1..255) and
  // preselects the ports of an existing cable. False when a station's
  // addressing type is unknown.
  bool Prepare(int a, int b);
  bool Vystup = false;  // confirmed with "&Ok"

 private:
  void Button2Click();
  void Fill(QGroupBox *group, const QList<int> &ports, const QStringList &texts, int preselect,
            QList<QRadioButton *> &buttons, QList<int> &jakyPort);

  QGroupBox *RadioGroup1_;
  QGroupBox *RadioGroup2_;
  QPushButton *Button2_;
  QPushButton *Button1_;
  int Stanice1 = 0, Stanice2 = 0;
  QList<int> JakyPort1, JakyPort2;
  QList<QRadioButton *> buttons1_, buttons2_;
};

// Shows the dialog for stations A and B; True when the operator confirmed
// and the cable is stored in both link matrices.
bool DefineCable(QWidget *parent, int a, int b);

}  // namespace network
