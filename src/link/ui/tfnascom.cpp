/*
 * Runs the modal dialog that edits the serial, UDP or TCP link settings together with a list of
 * named port profiles. Opening it copies core::Settings into the controls; only Ok checks them,
 * writes them back, applies them and saves the profile file. Between the two, profiles live as
 * text lines in SeznamProf, and Controls() and SetControls() carry values between those lines and
 * the widgets. IdxPuvodniProfil remembers which profile the fields belong to, and quiet_ mutes the
 * combo's change signal while code fills or moves it. The COM list has to be filled before the
 * dialog is shown, because loading looks the stored port up in it.
 */
#include "link/ui/tfnascom.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "controls/ui/tipedit.h"
#include "controls/ui/tnumedit.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/translateform.h"
#include "link/komun.h"
#include "link/portsettings.h"
#include "link/tudpsock.h"
#include "link/ui/aeskeydialog.h"
#include "link/ui/tfpridprofil.h"

namespace qlink {

// Static hooks shared by every instance. Either may be empty, so both are tested before the call.
std::function<void(QWidget *)> TfNasCom::OnNetworkAccess;
std::function<void()> TfNasCom::OnActivateLogin;

namespace {

// Returns the same pointer with its own type, so a widget can be created, named and assigned in
// one expression.
template <class W>
W *named(W *w, const char *name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// The settings keep the index of the chosen item, not its text, so the order of the items is part
// of the stored format. In the rate list "9600" is index 5 and goes into BOX0 as 5; an item
// inserted before it would change the meaning of settings already saved.
QComboBox *list(QWidget *parent, const char *name, std::initializer_list<const char *> items) {
  auto *c = named(new QComboBox(parent), name);
  for (const char *i : items) c->addItem(QString::fromUtf8(i));
  return c;
}

// An index outside the list clears the selection instead of being passed on: 2 in a list of two
// items gives -1.
void setIndex(QComboBox *c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1); }

}  // namespace

TfNasCom::TfNasCom(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fNasCom"));
  setWindowTitle(QStringLiteral("Serial port configuration"));

  rTypPortu = named(new QGroupBox(QStringLiteral("Port type"), this), "rTypPortu");
  rTypPortuGroup = new QButtonGroup(rTypPortu);
  auto *typeRow = new QHBoxLayout(rTypPortu);
  const char *types[] = {"COM", "UDP", "TCP"};
  for (int i = 0; i < 3; ++i) {
    auto *b = new QRadioButton(QString::fromLatin1(types[i]), rTypPortu);
    b->setObjectName(QStringLiteral("rTypPortu%1").arg(i));
    // The button's id is the port type as the settings store it: 0 COM, 1 UDP, 2 TCP.
    rTypPortuGroup->addButton(b, i);
    typeRow->addWidget(b);
    b->installEventFilter(this);
  }
  // idClicked comes from clicks only, not from setChecked(). Code that sets the type through
  // setPortType() must therefore call ShowPortPanel() itself.
  connect(rTypPortuGroup, &QButtonGroup::idClicked, this, [this](int type) {
    // The panel is switched first, so the address edit is already visible when it gets the focus
    // below.
    ShowPortPanel();
    // A click on UDP or TCP means an address is to be typed next; the
    // arrow keys leave the focus on the port types.
    if (std::exchange(typeClicked_, false)) {
      if (type == 1) eUDPIP->setFocus(Qt::OtherFocusReason);
      if (type == 2) eTCPIP->setFocus(Qt::OtherFocusReason);
    }
  });

  // The three panels share one place; only the chosen transport's shows.
  pCom = named(new QWidget(this), "pCom");
  cCisloCom = named(new QComboBox(pCom), "cCisloCom");
  cRychlost = list(pCom, "cRychlost",
                   {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});
  chRychlostVolitelna = named(new QCheckBox(QStringLiteral("Always accept"), pCom), "chRychlostVolitelna");
  cPocetBitu = list(pCom, "cPocetBitu", {"5", "6", "7", "8"});
  cPocetStopbitu = list(pCom, "cPocetStopbitu", {"1", "2"});
  cParita = list(pCom, "cParita", {"odd", "even", "none"});
  auto *comForm = new QGridLayout(pCom);
  auto label = [](QWidget *parent, const char *text, QWidget *buddy) {
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setBuddy(buddy);
    return l;
  };
  comForm->addWidget(label(pCom, "Port", cCisloCom), 0, 0);
  comForm->addWidget(cCisloCom, 0, 1);
  comForm->addWidget(label(pCom, "Bit rate [b/s]", cRychlost), 1, 0);
  comForm->addWidget(cRychlost, 1, 1);
  comForm->addWidget(chRychlostVolitelna, 1, 2);
  comForm->addWidget(label(pCom, "Bits", cPocetBitu), 2, 0);
  comForm->addWidget(cPocetBitu, 2, 1);
  comForm->addWidget(label(pCom, "Stopbits", cPocetStopbitu), 3, 0);
  comForm->addWidget(cPocetStopbitu, 3, 1);
  comForm->addWidget(label(pCom, "Parity", cParita), 4, 0);
  comForm->addWidget(cParita, 4, 1);
  comForm->setColumnStretch(2, 1);

  pUDP = named(new QWidget(this), "pUDP");
  eUDPIP = named(new controls::TIPEdit(pUDP), "eUDPIP");
  eUDPPort = named(new controls::TNumEdit(pUDP), "eUDPPort");
  eUDPPort->setMinValue(0);
  eUDPPort->setMaxValue(65535);
  eTimeOutUDP = named(new controls::TNumEdit(pUDP), "eTimeOutUDP");
  eTimeOutUDP->setMaxLength(5);
  eTimeOutUDP->setMinValue(0);
  eTimeOutUDP->setMaxValue(65535);
  btUdpNetAcc = named(new QPushButton(QStringLiteral("Network access"), pUDP), "btUdpNetAcc");
  btUdpEnrypt = named(new QPushButton(QStringLiteral("Encryption"), pUDP), "btUdpEnrypt");
  auto *udpForm = new QGridLayout(pUDP);
  udpForm->addWidget(label(pUDP, "IP address", eUDPIP), 0, 0);
  udpForm->addWidget(eUDPIP, 0, 1);
  udpForm->addWidget(label(pUDP, "Port", eUDPPort), 1, 0);
  udpForm->addWidget(eUDPPort, 1, 1);
  udpForm->addWidget(label(pUDP, "Timeout  [ms]", eTimeOutUDP), 2, 0);
  udpForm->addWidget(eTimeOutUDP, 2, 1);
  udpForm->addWidget(btUdpNetAcc, 3, 0);
  udpForm->addWidget(btUdpEnrypt, 3, 1);
  udpForm->setRowStretch(4, 1);

  pTCP = named(new QWidget(this), "pTCP");
  eTCPIP = named(new controls::TIPEdit(pTCP), "eTCPIP");
  eTCPPort = named(new controls::TNumEdit(pTCP), "eTCPPort");
  eTCPPort->setMinValue(0);
  eTCPPort->setMaxValue(65535);
  btTcpNetAcc = named(new QPushButton(QStringLiteral("Network access"), pTCP), "btTcpNetAcc");
  btTcpEncrypt = named(new QPushButton(QStringLiteral("Encryption"), pTCP), "btTcpEncrypt");
  auto *tcpForm = new QGridLayout(pTCP);
  tcpForm->addWidget(label(pTCP, "IP address", eTCPIP), 0, 0);
  tcpForm->addWidget(eTCPIP, 0, 1);
  tcpForm->addWidget(label(pTCP, "Port", eTCPPort), 1, 0);
  tcpForm->addWidget(eTCPPort, 1, 1);
  tcpForm->addWidget(btTcpNetAcc, 2, 0);
  tcpForm->addWidget(btTcpEncrypt, 2, 1);
  tcpForm->setRowStretch(3, 1);
  // The address edits lay out fixed-width fields: their digits need the
  // small dialog font to fit.
  for (QWidget *ip : {static_cast<QWidget *>(eUDPIP), static_cast<QWidget *>(eTCPIP)}) {
    QFont small = ip->font();
    small.setPointSize(qMin(small.pointSize(), 8));
    ip->setFont(small);
    // At least the dialog's 100 pixels, and wide enough that every octet
    // shows at this font's width.
    ip->setFixedSize(ip->sizeHint().expandedTo(QSize(100, 24)));
  }

  for (QPushButton *b : {btUdpNetAcc, btTcpNetAcc})
    connect(b, &QPushButton::clicked, this, [this] {
      // The hook is read at the moment of the click, so it may be assigned after the dialog was
      // built.
      if (OnNetworkAccess) OnNetworkAccess(this);
    });
  for (QPushButton *b : {btUdpEnrypt, btTcpEncrypt})
    connect(b, &QPushButton::clicked, this, &TfNasCom::EncryptionClick);

  labNastav = named(new QLabel(QStringLiteral("Setting"), this), "labNastav");
  cProfil = named(new QComboBox(this), "cProfil");
  cProfil->setMinimumWidth(180);
  labNastav->setBuddy(cProfil);
  auto tool = [this](const char *name, const char *hint, QStyle::StandardPixmap icon) {
    auto *b = named(new QToolButton(this), name);
    b->setToolTip(QString::fromUtf8(hint));
    b->setIcon(style()->standardIcon(icon));
    return b;
  };
  Navig = tool("Navig", "Add label", QStyle::SP_FileDialogNewFolder);
  Smaz = tool("Smaz", "Delete label", QStyle::SP_TrashIcon);
  Post = tool("Post", "Uložit profil", QStyle::SP_DialogSaveButton);
  // This signal also fires when code changes the index, which is why such changes go through
  // quiet_.
  connect(cProfil, &QComboBox::currentIndexChanged, this, &TfNasCom::cProfilChange);
  connect(Navig, &QToolButton::clicked, this, &TfNasCom::NavigClick);
  connect(Smaz, &QToolButton::clicked, this, &TfNasCom::SmazClick);
  connect(Post, &QToolButton::clicked, this, &TfNasCom::PostClick);

  Button1 = named(new QPushButton(QStringLiteral("&Ok"), this), "Button1");
  Button1->setDefault(true);
  Button2 = named(new QPushButton(QStringLiteral("&Cancel"), this), "Button2");
  connect(Button1, &QPushButton::clicked, this, &TfNasCom::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  auto *panels = new QGridLayout;
  panels->addWidget(pCom, 0, 0);
  panels->addWidget(pUDP, 0, 0);
  panels->addWidget(pTCP, 0, 0);
  // With these two hidden from the start, the COM panel is the one seen when no port type is
  // chosen, since ShowPortPanel() then changes nothing.
  pUDP->hide();
  pTCP->hide();
  auto *profiles = new QHBoxLayout;
  profiles->addWidget(labNastav);
  profiles->addWidget(cProfil, 1);
  profiles->addWidget(Navig);
  profiles->addWidget(Smaz);
  profiles->addWidget(Post);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(rTypPortu);
  layout->addLayout(panels);
  layout->addLayout(profiles);
  layout->addLayout(buttons);
  // The dialog follows its layout's size hint and can't be resized by hand.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Taken once, so that loading and saving use the same file.
  JmenoProfily = ProfileFileName();
}

// Filling an emptied combo makes Qt select its first item; FormActivate() replaces that choice
// with the stored port.
void TfNasCom::FillComPortList(const QStringList &ports) {
  cCisloCom->clear();
  cCisloCom->addItems(ports);
}

void TfNasCom::FillComPortList() { FillComPortList(ComPortList()); }

// Gives -1 when no button is checked; callers treat that as no type chosen.
int TfNasCom::portType() const { return rTypPortuGroup->checkedId(); }

// Any value outside 0 to 2 leaves no type chosen. An exclusive group doesn't let its checked
// button be cleared, so exclusivity is lifted while the buttons are unchecked. The visible panel
// isn't touched here.
void TfNasCom::setPortType(int type) {
  if (type >= 0 && type <= 2) {
    rTypPortuGroup->button(type)->setChecked(true);
    return;
  }
  rTypPortuGroup->setExclusive(false);
  for (QAbstractButton *b : rTypPortuGroup->buttons()) b->setChecked(false);
  rTypPortuGroup->setExclusive(true);
}

// A snapshot of the widgets as they stand, unchecked. Lists are given by position, -1 for nothing
// selected, so Port is a place in the present port list and not a COM number.
TPortControls TfNasCom::Controls() const {
  TPortControls c;
  c.Type = portType();
  c.Port = cCisloCom->currentIndex();
  c.Rate = cRychlost->currentIndex();
  c.Bits = cPocetBitu->currentIndex();
  c.StopBits = cPocetStopbitu->currentIndex();
  c.Parity = cParita->currentIndex();
  c.AlwaysAccept = chRychlostVolitelna->isChecked();
  c.UdpIp = eUDPIP->Text();
  c.UdpPort = eUDPPort->Value();
  c.UdpTimeout = eTimeOutUDP->Value();
  c.TcpIp = eTCPIP->Text();
  c.TcpPort = eTCPPort->Value();
  return c;
}

// The reverse of Controls(). List positions that don't exist here end up unselected, and the panel
// is switched last because setting the type doesn't do it.
void TfNasCom::SetControls(const TPortControls &c) {
  setPortType(c.Type);
  setIndex(cCisloCom, c.Port);
  setIndex(cRychlost, c.Rate);
  setIndex(cPocetBitu, c.Bits);
  setIndex(cPocetStopbitu, c.StopBits);
  setIndex(cParita, c.Parity);
  chRychlostVolitelna->setChecked(c.AlwaysAccept);
  eUDPIP->setText(c.UdpIp);
  eUDPPort->setValue(c.UdpPort);
  eTimeOutUDP->setValue(c.UdpTimeout);
  eTCPIP->setText(c.TcpIp);
  eTCPPort->setValue(c.TcpPort);
  ShowPortPanel();
}

void TfNasCom::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Loads once only: a later show event, such as after minimising, would otherwise overwrite what
  // the user has typed.
  if (!activated_) {
    activated_ = true;
    FormActivate();
  }
}

void TfNasCom::FormActivate() {
  const core::FCFG &cfg = core::Settings;
  const core::TParPrenos &pp = cfg.ParPrenos;
  // The stored type is unsigned, so a value above 2 is turned into "none chosen" here.
  setPortType(pp.TypPortu <= 2 ? pp.TypPortu : -1);
  setIndex(cRychlost, pp.BOX0);
  // BOX1 holds the COM number less one: 2 looks for "COM3". The search goes by name because the
  // position depends on which ports the list holds; a port that isn't there leaves the combo
  // without a selection.
  cCisloCom->setCurrentIndex(cCisloCom->findText(QStringLiteral("COM%1").arg(pp.BOX1 + 1)));
  setIndex(cPocetBitu, pp.BOX2);
  setIndex(cPocetStopbitu, pp.BOX3);
  setIndex(cParita, pp.BOX4);
  eUDPIP->setText(IpToStr(pp.UdpIP));
  // The settings keep a fresh install's time-out with a leading blank; the
  // number edit reads its value without one.
  eTimeOutUDP->setText(cfg.ParObec.TimeOutUDP.str().trimmed());
  eUDPPort->setValue(int(pp.UdpPort));
  eTCPIP->setText(IpToStr(pp.TcpIp));
  eTCPPort->setValue(int(pp.TcpPort));
  chRychlostVolitelna->setChecked(cfg.RychlostPortuVolitelna);
  ShowPortPanel();
  // Has to come last: it compares the stored profile with the controls filled above.
  LoadProfiles();
}

bool TfNasCom::eventFilter(QObject *watched, QEvent *event) {
  // A filter sees the release before the button does, so the flag is already set when the
  // resulting idClicked arrives. The event is only noted and still reaches the button.
  if (event->type() == QEvent::MouseButtonRelease && rTypPortuGroup->buttons().contains(watched))
    typeClicked_ = true;
  return QDialog::eventFilter(watched, event);
}

void TfNasCom::ShowPortPanel() {
  const int type = portType();
  if (type < 0) return;
  pCom->setVisible(type == 0);
  pUDP->setVisible(type == 1);
  pTCP->setVisible(type == 2);
}

// Rebuilds the combo from SeznamProf and leaves nothing selected. Clearing it and adding the first
// item both change the index; without quiet_ each change would run cProfilChange(), which stores
// the fields into a profile.
void TfNasCom::FillProfileCombo() {
  ++quiet_;
  cProfil->clear();
  for (const QString &line : SeznamProf) cProfil->addItem(SplitProfileLine(line).value(0));
  cProfil->setCurrentIndex(-1);
  --quiet_;
}

// Moves the selection only: no fields are stored or loaded, and IdxPuvodniProfil stays as it was.
void TfNasCom::selectProfile(int index) {
  ++quiet_;
  cProfil->setCurrentIndex(index);
  --quiet_;
}

void TfNasCom::LoadProfiles() {
  IdxPuvodniProfil = -1;
  QString error;
  // Set when reading failed. It disables the profile controls and also keeps Button1Click() from
  // writing the file, which would replace the unread profiles with the list held here.
  profilesKept_ = !LoadProfileFile(JmenoProfily, SeznamProf, &error);
  for (QWidget *w : std::initializer_list<QWidget *>{cProfil, Navig, Smaz, Post})
    w->setEnabled(!profilesKept_);
  if (profilesKept_)
    core::ShowError(core::TranslateText(QStringLiteral("The port profiles of %1 could not be read: %2 "
                                                       "The file is left as it is."))
                        .arg(JmenoProfily, error));
  FillProfileCombo();
  // The remembered profile is selected only if its line still matches the settings just shown;
  // otherwise the combo would name a profile whose values differ from the fields.
  const int stored = core::Settings.ParPrenos.kSelProfil;
  if (stored >= 0 && stored < SeznamProf.size() &&
      ProfileMatchesControls(SplitProfileLine(SeznamProf[stored]), Controls()))
    selectProfile(stored);
}

// Rewrites the line from the controls but keeps its first field, the name. Only the list in memory
// changes; the file is written on Ok. An index of -1 does nothing.
void TfNasCom::StoreProfile(int n) {
  if (n < 0 || n >= SeznamProf.size()) return;
  SeznamProf[n] = BuildProfileLine(SplitProfileLine(SeznamProf[n]).value(0), Controls());
}

void TfNasCom::ShowProfileLine(int n) {
  if (n < 0 || n >= SeznamProf.size()) return;
  // Starts from the present controls, so a value that ShowProfile() doesn't set stays as it is on
  // the form.
  TPortControls c = Controls();
  TPortListSizes sizes;
  // The port list is filled at run time, so its length has to be passed along.
  sizes.Port = cCisloCom->count();
  ShowProfile(SplitProfileLine(SeznamProf[n]), c, sizes);
  SetControls(c);
}

void TfNasCom::cProfilChange(int index) {
  if (quiet_) return;
  if (IdxPuvodniProfil >= 0 && IdxPuvodniProfil < SeznamProf.size()) {
    // An emptied port would go into the profile left as 0: the switch is
    // refused and the field named.
    if (!PortFieldsFilled()) {
      // The combo has already moved when the signal arrives, so it is put back, quietly.
      selectProfile(IdxPuvodniProfil);
      return;
    }
    StoreProfile(IdxPuvodniProfil);
  }
  ShowProfileLine(index);
  IdxPuvodniProfil = index;
}

void TfNasCom::NavigClick() {
  if (!PortFieldsFilled()) return;
  const QString name =
      AskProfileName(core::TranslateText(QStringLiteral("Adding new name of profile")), QString(), this);
  // An empty name adds nothing.
  if (name.isEmpty()) return;
  if (ProfileNameExists(SeznamProf, name)) {
    core::ShowInfo(core::TranslateText(QStringLiteral("Jméno ")) + name +
                   core::TranslateText(QStringLiteral(" already exists")) + u'.');
    return;
  }
  SeznamProf.append(BuildProfileLine(name, Controls()));
  FillProfileCombo();
  // The new line was appended, so it is the last entry. It was built from the present fields, so
  // nothing needs loading.
  selectProfile(int(SeznamProf.size()) - 1);
}

void TfNasCom::SmazClick() {
  const int at = cProfil->currentIndex();
  if (SeznamProf.isEmpty() || at < 0 || at >= SeznamProf.size()) return;
  SeznamProf.removeAt(at);
  FillProfileCombo();
  if (SeznamProf.isEmpty()) return;
  // The profile that moved into the gap is selected, or the new last one. Deleting index 2 of
  // three leaves two, and min(2, 1) gives 1; deleting index 0 gives 0.
  const int next = qMin(at, int(SeznamProf.size()) - 1);
  selectProfile(next);
  ShowProfileLine(next);
  // The old index now belongs to another profile or to none; left unchanged, the next switch could
  // store the fields into the wrong line.
  IdxPuvodniProfil = next;
}

void TfNasCom::PostClick() {
  // With no profile selected the field check is skipped, and StoreProfile() ignores the -1.
  if (cProfil->currentIndex() < 0 || PortFieldsFilled()) StoreProfile(cProfil->currentIndex());
}

// Checks the number fields of the chosen transport only, so an empty field on a hidden panel
// doesn't block the user. COM, or no type, has none to check.
bool TfNasCom::PortFieldsFilled() {
  const QString port = core::TranslateText(QStringLiteral("Port"));
  switch (portType()) {
    case 1:
      return controls::NoNumEditEmpty(
          {{eUDPPort, port}, {eTimeOutUDP, core::TranslateText(QStringLiteral("Timeout  [ms]"))}});
    case 2:
      return controls::NoNumEditEmpty({{eTCPPort, port}});
    default:
      return true;
  }
}

bool TfNasCom::AddressFilled() {
  // Null for COM, which has no address and so passes.
  controls::TIPEdit *address = portType() == 1 ? eUDPIP : portType() == 2 ? eTCPIP : nullptr;
  // An octet left empty would go out as 0: the link would talk to another
  // address than the one shown.
  if (!address || address->IsValid()) return true;
  address->setFocus();
  core::ShowError(controls::FieldIsEmpty(core::TranslateText(QStringLiteral("IP address"))));
  return false;
}

// Both Encryption buttons edit this one key. It isn't among the values Controls() collects, so
// switching profiles here doesn't change it.
void TfNasCom::EncryptionClick() { EditAesKey(core::Settings.AesKey, this); }

void TfNasCom::Button1Click() {
  // No type chosen counts as COM.
  if (portType() < 0) setPortType(0);
  // Both checks come before the first write, so a refused Ok leaves the settings untouched and the
  // dialog open.
  if (!PortFieldsFilled() || !AddressFilled()) return;
  // An index of -1 cast to quint16 would be stored as 65535, so an unselected list falls back to
  // its first item. The port list may be empty and then stays at -1; its number is worked out from
  // the text below.
  for (QComboBox *c : {cRychlost, cCisloCom, cPocetBitu, cPocetStopbitu, cParita})
    if (c->currentIndex() < 0 && c->count() > 0) c->setCurrentIndex(0);
  core::FCFG &cfg = core::Settings;
  core::TParPrenos &pp = cfg.ParPrenos;
  pp.TypPortu = quint16(portType());
  pp.BOX0 = quint16(cRychlost->currentIndex());
  bool ok = false;
  // Drops the "COM" prefix: "COM3" gives 3 and is stored as 2, which FormActivate() turns back
  // into COM3. Text without a number counts as port 1, and qMax keeps a 0 from wrapping round
  // below zero.
  int number = cCisloCom->currentText().mid(3).toInt(&ok);
  if (!ok) number = 1;
  pp.BOX1 = quint16(qMax(number, 1) - 1);
  pp.BOX2 = quint16(cPocetBitu->currentIndex());
  pp.BOX3 = quint16(cPocetStopbitu->currentIndex());
  pp.BOX4 = quint16(cParita->currentIndex());
  // A field or address of another transport that was emptied keeps the
  // stored value.
  if (!eUDPIP->Text().isEmpty()) pp.UdpIP = eUDPIP->Long();
  if (!eUDPPort->text().trimmed().isEmpty()) pp.UdpPort = quint32(eUDPPort->Value());
  // Stored as text, unlike the ports, and cut to five characters, enough for 65535.
  if (!eTimeOutUDP->text().trimmed().isEmpty()) cfg.ParObec.TimeOutUDP = eTimeOutUDP->text().left(5);
  if (!eTCPIP->Text().isEmpty()) pp.TcpIp = eTCPIP->Long();
  if (!eTCPPort->text().trimmed().isEmpty()) pp.TcpPort = quint32(eTCPPort->Value());
  // May be -1 for no profile; LoadProfiles() then selects none.
  pp.kSelProfil = cProfil->currentIndex();
  cfg.RychlostPortuVolitelna = chRychlostVolitelna->isChecked();

  // Called only after all the fields above are stored, since it takes its values from the settings
  // and not from this dialog.
  ApplyPortSettings(false);
  // Needs the general connect option; while the terminal view is visible, the terminal option has
  // to be on as well.
  if (cfg.ParObec.SpojPripojObecne && (!CurrentTerminalView().Visible() || cfg.ParObec.SpojPripojTerm) &&
      OnActivateLogin)
    OnActivateLogin();
  // Opens the UDP port if the socket is still unbound after the settings were applied. fKomun may
  // be null.
  if (pp.TypPortu == 1 && fKomun && !fKomun->UDPSocket->Bound()) OpenUdpPort();
  // A failed write only warns: the port settings are already in effect, so the dialog still closes
  // as accepted.
  if (!profilesKept_ && !SaveProfileFile(JmenoProfily, SeznamProf))
    core::ShowWarning(core::TranslateText(QStringLiteral("Cannot write the file ")) + JmenoProfily);
  accept();
}

void ShowPortSettings(QWidget *parent) {
  // A new dialog for each call, so its first show loads the current settings again.
  TfNasCom f(parent);
  core::TranslateForm(&f);
  // Must precede exec(): showing the dialog runs FormActivate(), which searches this list for the
  // stored port.
  f.FillComPortList();
  core::StandOverAskingWindow(f);
  f.exec();
}

}  // namespace qlink
