#pragma once
// "SIM card line up into database": one new SIM card at a time is put into
// the station on the PC, the station configured for it, and its row
// written into the SIM register.

#include <QDialog>
#include <QList>

#include "maintenance/simregister.h"

namespace core {
class WindowWait;
}

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace controls {
class TIPEdit;
class TNumEdit;
}  // namespace controls

namespace maintenance {

class TMyDB;

// "IP address exist": replace the row (1), test the configuration only
// (2) or cancel (3).
class TfOtSim : public QDialog {
  Q_OBJECT
 public:
  explicit TfOtSim(QWidget *parent = nullptr);
  quint8 Vystup = 3;
  QString Remark() const;

 private:
  QLineEdit *ePoznLog_;
};

class TfZaradSIM : public QDialog {
  Q_OBJECT
 public:
  explicit TfZaradSIM(QWidget *parent = nullptr);

  // The form's starting values from the settings, then users and APNs from
  // the database; False when the register cannot be read.
  bool Prepare();
  // Prepare's wait for the server was given up (Esc or the close box of
  // its wait window): the window is not to be shown.
  bool OpeningLeft = false;
  void butStartClick();
  void butNoveZadaniClick();
  void butNastavClick();
  // The card's row into the "IP_TAB database" group; False when none.
  bool ShowCardRow();

  bool Stop = false;
  QString SimNumber;
  QString IpGlobalDNS, IpLokalDNS, DefAPN, Hostname;
  quint16 LogPing = 0, CisSitePing = 0;
  QList<TSimName> PoleUziv, PoleAPN;

 protected:
  void closeEvent(QCloseEvent *event) override;
  void reject() override;
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;

 private:
  bool connectDb(TMyDB &db);
  // False when the query failed or found no row; the user is told which.
  bool loadNames(TMyDB &db, const char *query, const QString &table, int limit, QList<TSimName> &out);
  void checkInput();
  bool inputValid() const;
  void setInputsEnabled(bool on);
  void setPanel(const QColor &colour);
  void addLine(const QString &text);
  TSimCard card() const;
  bool run();
  // Insert; Test is set when the operator chose to test the configuration only.
  bool insertCard(bool &test);
  bool setDefaults();
  void storeSettings();

  controls::TIPEdit *eIpAddr_;
  // Phone number, interval and data limit take more digits than a number
  // edit holds (32 and 10): digit texts.
  QLineEdit *eTelNumber_, *eTrafTout_, *eDataLimit_;
  controls::TNumEdit *eSimPin_, *eAccStart_, *eCS1_;
  QComboBox *cbHlasVypadku_, *cStavSim_, *cUzivatel_, *cTypKaret_;
  QLineEdit *eCisZjistene_, *eTarif_;
  QList<QLineEdit *> dbFields_;
  QListWidget *ListInfo_;
  QFrame *Panel1_;
  QLabel *lInfo_;
  QPushButton *butStart_, *butNoveZadani_, *butNastav_, *butKonec_;
  QGroupBox *gZadavanaData_;
  // The wait of the run under way; null while no run is.
  core::WindowWait *runWait_ = nullptr;
};

// The main window's "File up SIM card".
void ShowSimLineUp();

}  // namespace maintenance
