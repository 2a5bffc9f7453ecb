#pragma once
// The "Network type" question of the first start.

#include <QDialog>
#include <array>

class QGroupBox;
class QRadioButton;
class QPushButton;

namespace core {

// Opened through RunForm, which translates it.
class TfVyberTypSite : public QDialog {
  Q_OBJECT
 public:
  explicit TfVyberTypSite(QWidget *parent = nullptr);

  // The item selected now (0 "GPRS network" ... 3 "Combined network"), -1 none.
  int ItemIndex() const;
  // The network type of the selected item: item 0 gives 1, item 1 gives 0,
  // item 2 gives 2, anything else 3.
  quint8 NetworkType() const;

 protected:
  void keyPressEvent(QKeyEvent *event) override;  // Esc closes like Ok

 private:
  QGroupBox *chVyber_;
  std::array<QRadioButton *, 4> items_;  // the group's items, in order
  QPushButton *Button1_ = nullptr;
};

// Shows the dialog modally and gives the chosen network type.
quint8 ShowNetworkTypeDialog();

// The start of the configuration with its dialog: what the main window
// calls first thing when it is created.
void StartConfiguration();

}  // namespace core
