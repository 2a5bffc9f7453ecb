#pragma once
// The small questions of the network synchronisation: a station's new ID,
// and a yes/no question that may be answered for all following stations.
// (The overwrite question of several network files is AskOverwriteFile,
// tfqelevid.h.)

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace controls {
class TNumEdit;
}

namespace maintenance {

class TfIdSynchro : public QDialog {
  Q_OBJECT
 public:
  explicit TfIdSynchro(QWidget *parent = nullptr);
  bool Ok = false;
  void SetId(int id);
  // The typed number; False when the field is empty or out of range.
  bool Id(int &id) const;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  controls::TNumEdit *eId_;
  QPushButton *butOk_, *butCancel_;
};

class TfDotazVse : public QDialog {
  Q_OBJECT
 public:
  TfDotazVse(const QString &question, const QString &checkCaption, bool forAll, QWidget *parent = nullptr);
  bool Vysledek = false;
  bool ForAll() const;

 private:
  QLabel *Label1_;
  QPushButton *butUlozit_, *butNeukladat_;
  QCheckBox *chVse_;
};

// The ID in decimal, 0 to 65535; True and the new ID when confirmed.
bool ShowChangeIdDialog(int &id);
// True for "&Save"; `forAll` takes the check box's state in any case.
bool AskSaveForAll(const QString &question, const QString &checkCaption, bool &forAll);

}  // namespace maintenance
