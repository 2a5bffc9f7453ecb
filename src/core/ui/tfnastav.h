#pragma once
// The options dialog "Properties": the options of Settings that the user
// may change directly. It writes into Settings only on "&Ok" and never saves
// the settings file itself.

#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace controls {
class TIPEdit;
class TNumEdit;
class TPasswordEdit;
}  // namespace controls

namespace core {

// A radio group: a titled box of exclusive items with an item index.
class TRadioGroup : public QGroupBox {
 public:
  TRadioGroup(const QString &name, const QString &title, const QStringList &items, QWidget *parent)
      : QGroupBox(title, parent) {
    setObjectName(name);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(6, 2, 6, 2);
    l->setSpacing(1);
    for (const QString &item : items) {
      auto *b = new QRadioButton(item, this);
      group_.addButton(b, int(buttons_.size()));
      buttons_.append(b);
      l->addWidget(b);
    }
  }
  // -1 when no item is chosen.
  int ItemIndex() const { return group_.checkedId(); }
  // An index that no item has leaves none chosen.
  void setItemIndex(int i) {
    if (i >= 0 && i < buttons_.size()) {
      buttons_[i]->setChecked(true);
      return;
    }
    group_.setExclusive(false);
    for (QRadioButton *b : buttons_) b->setChecked(false);
    group_.setExclusive(true);
  }
  QRadioButton *Item(int i) const { return buttons_.value(i); }

 private:
  QButtonGroup group_;
  QList<QRadioButton *> buttons_;
};

struct TApnRow {
  quint32 ID = 0;
  QString APN;  // at most 100 characters
};
constexpr int ApnCapacity = 1000;

class TfNastav : public QDialog {
  Q_OBJECT
 public:
  explicit TfNastav(QWidget *parent = nullptr);
  ~TfNastav() override;

  // Cancel, Esc and the close box: nothing is stored, Ok is False.
  void reject() override;

  // Fills every control from Settings.
  void NaplnOvlPrvky();
  // Fills the controls and shows the dialog modally on the "Common" page.
  void DialogCinnostProgramu();
  // Selects the event's sound in Zvuk.
  void ShowEventSound();
  void FillSoundList();
  void StoreEventSounds();
  // Loads the APN rows of the SIM register database; True when any came.
  bool LoadApnList();
  // The name, or empty when it is "None" (as translated).
  QString SoundNameOrEmpty(const QString &name) const;

  // The dialog was closed with "&Ok".
  bool Ok = false;
  std::array<QString, 5>
      JmenoBmp;  // chosen icon files: normal, selected, planned, selected planned, connected
  QList<TApnRow> PoleAPN;
  quint32 PocetAPN = 0;
  std::array<int, 256> IdxZvuk{};

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  bool apnLoading_ = false;  // LoadApnList waits for the server
  QTabWidget *PageControl1 = nullptr;
  QWidget *tabObecne = nullptr, *tabEvidSim = nullptr, *TabStanSvs = nullptr, *tabIkony = nullptr,
          *TabSheet1 = nullptr, *TabSheet2 = nullptr;
  // Common
  QComboBox *cVyberPar = nullptr;
  QCheckBox *checkZobrVse = nullptr, *checkFiltrovat = nullptr, *chZobrDataMon = nullptr;
  QLineEdit *eSitFiltr = nullptr;
  QCheckBox *ChAutoPripojObecne = nullptr, *chAutoPripojTerm = nullptr, *chAutodetSit = nullptr,
            *chDetekovatCBR = nullptr, *chRestartTCP = nullptr;
  QGroupBox *PanelUlozSP = nullptr;
  QCheckBox *chUkladatSPObecne = nullptr, *chUkladatSPTerm = nullptr;
  QLineEdit *eJmenoSP = nullptr;
  TRadioGroup *AdrPripStan = nullptr, *VyberStaniceStart = nullptr, *gKalibrace = nullptr,
              *rTridZurnal = nullptr;
  QCheckBox *chPouzitSouradnice = nullptr;
  controls::TNumEdit *eRastrX = nullptr, *eRastrY = nullptr;
  QLineEdit *eTimeOutPrij = nullptr, *eTimeOutPrip = nullptr, *eTimeOpak = nullptr;
  QCheckBox *chDialogyHromadne = nullptr, *chVynechatDotazModul = nullptr, *chPovolCistExtCfg = nullptr;
  QCheckBox *chPovolAktu = nullptr;
  QLineEdit *eProxyHost = nullptr, *eProxyPort = nullptr, *eAktuServer = nullptr;
  // SIM register
  controls::TIPEdit *eIpGlobalZarSIM = nullptr, *eIPLokalZarSIM = nullptr;
  controls::TNumEdit *eLogPinZarSIM = nullptr, *eCisSiteTestZarSIM = nullptr;
  QLineEdit *eAPNZarSIM = nullptr;
  QPushButton *butVyberAPN = nullptr;
  QListWidget *ListAPN = nullptr;
  QLineEdit *eHostnameZarSIM = nullptr, *eJmenoSQLZarSIM = nullptr, *eUzivJmenoSIM = nullptr;
  QSpinBox *ePortZarSIM = nullptr;
  controls::TPasswordEdit *eHesloZarSIM = nullptr;
  // Serviced station
  QLineEdit *eSvsHostname = nullptr, *eSvsJmenoSQL = nullptr, *eSvsUzivJmeno = nullptr;
  QSpinBox *eSvsPort = nullptr;
  controls::TPasswordEdit *eSvsHeslo = nullptr;
  // Central database and the login database of its operators
  QWidget *tabQelEvid = nullptr;
  QLineEdit *eQelEvidHostname = nullptr, *eLoginSqlHostname = nullptr;
  QSpinBox *eQelEvidPort = nullptr, *eLoginSqlPort = nullptr;
  QLineEdit *eQelEvidJmenoSQL = nullptr, *eQelEvidUzivJmeno = nullptr, *eLoginSqlJmenoSQL = nullptr,
            *eLoginSqlUzivJmeno = nullptr;
  controls::TPasswordEdit *eQelEvidHeslo = nullptr, *eLoginSqlHeslo = nullptr;
  // Icons: Image1..Image5 and their buttons
  std::array<QLabel *, 5> Images{};
  std::array<QPushButton *, 5> IconButtons{};
  // Graphic limits
  std::array<QSpinBox *, 4> SpinEdits{};
  QCheckBox *CheckBox1 = nullptr;
  // A limit the settings hold as no number: its edit starts empty, the note
  // says so, and left empty the text is kept.
  std::array<bool, 4> limitKept_{};
  QLabel *labLimitKept = nullptr;
  // Sound
  QComboBox *Udalost = nullptr, *Zvuk = nullptr;
  QPushButton *butSpeaker = nullptr, *Button1 = nullptr;
  QCheckBox *chVypZvuky = nullptr;
  QPushButton *butOk = nullptr, *Button2 = nullptr;

  void butOkClick();
  bool keepsStoredLimit(int i) const;
  void IconButtonClick(int i);
  void butVyberAPNClick();
  void ListAPNChosen();
  void ZvukChange();
  void butSpeakerClick();
  void Button1Click();
  bool eventFilter(QObject *watched, QEvent *event) override;
};

// The dialog of the run, made on first use.
TfNastav *OptionsDialog();
void DestroyOptionsDialog();

// After "&Ok": modules without their own time-out take the new connection
// time-out (installed by the parameters), and the map redraws its station
// icons when they changed (installed by the main window).
void SetModuleTimeoutHook(std::function<void()> hook);
bool ModuleTimeoutHookInstalled();
void SetStationIconsChangedHook(std::function<void()> hook);
bool StationIconsChangedHookInstalled();

}  // namespace core
