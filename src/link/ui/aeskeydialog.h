#pragma once
// The entry of the link encryption key: up to 16 characters, masked as they
// are typed. The key lives in Settings for the session only.

#include <QDialog>

class QLabel;
class QGroupBox;
class QPushButton;

namespace controls {
class TPasswordEdit;
}

namespace qlink {

class TfAesKey : public QDialog {
  Q_OBJECT
 public:
  explicit TfAesKey(QWidget *parent = nullptr);

  QGroupBox *Hlavicka = nullptr;
  QLabel *Label1 = nullptr;
  QLabel *Implic = nullptr;
  controls::TPasswordEdit *eHodnota = nullptr;
  QPushButton *Button1 = nullptr;
  QPushButton *Button2 = nullptr;

 protected:
  void showEvent(QShowEvent *event) override;
};

// Key: 32 hex digits, empty for none. Cancel keeps it; an empty entry
// clears it; otherwise the typed characters' 8-bit codes, padded with zero
// bytes to 16, become the key. True when the user confirmed.
bool EditAesKey(QString &key, QWidget *parent = nullptr);

}  // namespace qlink
