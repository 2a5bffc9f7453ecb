#pragma once
// The port dialog "Serial port configuration": transport COM, UDP or TCP
// with its values, network access and encryption, and named profiles of
// these values kept in "ProfPort.cfg". Ok stores the values and puts them
// into force; Cancel loses every change, profile changes included.

#include <QDialog>
#include <QStringList>
#include <functional>

#include "link/portprofiles.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace controls {
class TIPEdit;
class TNumEdit;
}  // namespace controls

namespace qlink {

class TfNasCom : public QDialog {
  Q_OBJECT
 public:
  explicit TfNasCom(QWidget *parent = nullptr);

  // The port list (cCisloCom).
  void FillComPortList(const QStringList &ports);
  void FillComPortList();

  // The values of the controls, and putting values into them.
  TPortControls Controls() const;
  void SetControls(const TPortControls &c);

  QGroupBox *rTypPortu = nullptr;
  QButtonGroup *rTypPortuGroup = nullptr;
  QWidget *pCom = nullptr;
  QComboBox *cCisloCom = nullptr;
  QComboBox *cRychlost = nullptr;
  QCheckBox *chRychlostVolitelna = nullptr;
  QComboBox *cPocetBitu = nullptr;
  QComboBox *cPocetStopbitu = nullptr;
  QComboBox *cParita = nullptr;
  QWidget *pUDP = nullptr;
  controls::TIPEdit *eUDPIP = nullptr;
  controls::TNumEdit *eUDPPort = nullptr;
  controls::TNumEdit *eTimeOutUDP = nullptr;
  QPushButton *btUdpNetAcc = nullptr;
  QPushButton *btUdpEnrypt = nullptr;
  QWidget *pTCP = nullptr;
  controls::TIPEdit *eTCPIP = nullptr;
  controls::TNumEdit *eTCPPort = nullptr;
  QPushButton *btTcpNetAcc = nullptr;
  QPushButton *btTcpEncrypt = nullptr;
  QLabel *labNastav = nullptr;
  QComboBox *cProfil = nullptr;
  QToolButton *Navig = nullptr;
  QToolButton *Smaz = nullptr;
  QToolButton *Post = nullptr;
  QPushButton *Button1 = nullptr;
  QPushButton *Button2 = nullptr;

  QString JmenoProfily;    // full path of "ProfPort.cfg"
  QStringList SeznamProf;  // the profile lines
  // The file could not be read whole: its profiles are neither offered nor
  // written over.
  bool profilesKept_ = false;
  int IdxPuvodniProfil = -1;  // the profile the controls showed before the current selection

  // Opens the network access password dialog (installed by the password
  // dialogs; nothing without them).
  static std::function<void(QWidget *parent)> OnNetworkAccess;
  // Starts the main window's connection to the connected station after Ok
  // (installed by the main window).
  static std::function<void()> OnActivateLogin;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void FormActivate();
  void ShowPortPanel();
  void LoadProfiles();
  void FillProfileCombo();
  void StoreProfile(int n);
  void ShowProfileLine(int n);
  void cProfilChange(int index);
  void NavigClick();
  void SmazClick();
  void PostClick();
  // The chosen transport's number fields all hold a number; else the first
  // empty one is named and focused.
  bool PortFieldsFilled();
  // The chosen transport's address has every octet; else it is named and
  // focused.
  bool AddressFilled();
  void EncryptionClick();
  void Button1Click();
  void selectProfile(int index);  // without storing or loading
  int portType() const;
  void setPortType(int type);

  bool activated_ = false;
  bool typeClicked_ = false;  // the port type was chosen with the mouse
  int quiet_ = 0;
};

// Creates the dialog, translates it, fills its port list and shows it.
void ShowPortSettings(QWidget *parent = nullptr);

}  // namespace qlink
