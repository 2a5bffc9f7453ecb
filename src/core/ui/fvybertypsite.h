#pragma once
// The "Network type" question of the first start.

#include <QDialog>

class QGroupBox;
class QRadioButton;
class QPushButton;

namespace core {

class TfVyberTypSite : public QDialog {
  Q_OBJECT
public:
  explicit TfVyberTypSite(QWidget *parent = nullptr);

  // The item selected now (0 "GPRS network" ... 3 "Combined network"), -1 none.
  int ItemIndex() const;
  // The network type of the selected item: item 0 gives 1, item 1 gives 0,
  // item 2 gives 2, anything else 3.
  quint8 NetworkType() const;

  QGroupBox *chVyber = nullptr;
  QRadioButton *Items[4] = {};
  QPushButton *Button1 = nullptr;

protected:
  void keyPressEvent(QKeyEvent *event) override;  // Esc closes like Ok
};

// Shows the dialog modally and gives the chosen network type.
quint8 ShowNetworkTypeDialog();

// The start of the configuration with its dialog: what the main window
// calls first thing when it is created.
void StartConfiguration();

}  // namespace core
