/*
 * Builds the tabbed Properties window and carries the program's settings through it: NaplnOvlPrvky
 * copies Settings into the controls before DialogCinnostProgramu shows them, and butOkClick checks
 * them and copies them back. OptionsDialog keeps a single window between uses, so state left from
 * one showing has to be reset for the next. Sound choices, icon paths and unreadable limits wait
 * in members of the window until Ok, which lets Cancel drop them. Two hooks tell the rest of the
 * program about accepted changes, each called after the values it concerns are stored.
 */
#include "core/ui/tfnastav.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/ui/keychar.h"
#include "controls/ui/spinentry.h"
#include "controls/ui/tipedit.h"
#include "controls/ui/tnumedit.h"
#include "controls/ui/tpasswordedit.h"
#include "core/centraldb.h"
#include "core/conversions.h"
#include "core/corelog.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/translateform.h"
#include "core/ui/windowplace.h"
#include "core/waits.h"

namespace core {

namespace {

// Run by butOkClick as its last step before closing, on each accepted Ok, whether or not a
// time-out changed. An empty hook is skipped.
std::function<void()> &ModuleTimeoutHook() {
  static std::function<void()> h;
  return h;
}
// Called only when at least one icon path differs from the stored one, after all five have been
// written.
std::function<void()> &IconsChangedHook() {
  static std::function<void()> h;
  return h;
}
// A QPointer, so deleting the window empties it and the next OptionsDialog call builds a fresh
// window instead of handing out a dangling pointer.
QPointer<TfNastav> &Instance() {
  static QPointer<TfNastav> d;
  return d;
}

// The texts given to these small builders are the English originals; OptionsDialog translates the
// finished window in one pass.
QCheckBox *Check(QWidget *parent, const char *name, const char *text) {
  auto *c = Named<QCheckBox>(parent, QString::fromLatin1(name));
  c->setText(QString::fromUtf8(text));
  return c;
}

QGroupBox *Group(QWidget *parent, const char *name, const char *title) {
  auto *g = Named<QGroupBox>(parent, QString::fromLatin1(name));
  g->setTitle(QString::fromUtf8(title));
  return g;
}

QLabel *Caption(const char *text, QWidget *parent) { return new QLabel(QString::fromUtf8(text), parent); }

// A database server's port, 1..65535.
QSpinBox *PortEdit(QWidget *parent, QStringView name) {
  auto *e = Named<QSpinBox>(parent, name);
  e->setRange(1, 65535);
  // A starting value only: setServer overwrites it from the stored setting whenever the window is
  // filled.
  e->setValue(DefaultCentralDbPort);
  controls::KeepTypedText(e);
  return e;
}

// A hostname setting shown as its host and its port.
void setServer(QLineEdit *host, QSpinBox *port, const QString &setting) {
  // The port field is set in every case here, unlike in takeTypedPort, so a value from an earlier
  // showing does not stay behind.
  const TDbServer s = SplitDbServer(setting);
  host->setText(s.Host);
  port->setValue(s.Port);
}

// A port typed with the host moves to the port field, where the user sees
// the port that will be used.
void takeTypedPort(QLineEdit *host, QSpinBox *port) {
  // A port in the host text wins over the port field: a host typed with port 3310 beside a field
  // showing 3306 leaves the bare host and 3310. With no port in the text both fields stay as they
  // are, so a port chosen by the user is not reset to a default.
  const TDbServer s = SplitDbServer(host->text());
  if (!s.PortGiven) return;
  host->setText(s.Host);
  port->setValue(s.Port);
}

// The setting of a host field and its port field.
QString serverSetting(QLineEdit *host, QSpinBox *port) {
  // Splitting first means the host text no longer carries a port when JoinDbServer adds the one
  // from the field. As a side effect the visible fields change too.
  takeTypedPort(host, port);
  return JoinDbServer(host->text(), port->value());
}

// Gives a writable reference to a stored icon path, so callers both compare and assign through it.
// The order has to match the button names and texts in the constructor and the indexes of Images
// and JmenoBmp. The index must be 0 to 4; it is not checked.
QString &IconField(int i) {
  QString *f[] = {&Settings.IkonaNormal, &Settings.IkonaVybr, &Settings.IkonaNul, &Settings.IkonaVybrNul,
                  &Settings.IkonaPrip};
  return *f[i];
}

QString SoundsFolder() { return NormalizeDir(Settings.Adresare.Zvuky); }

// A time-out is read back as a number of ms: letters would read as 0 ms and
// a longer number would be cut to another one, so both are refused with a
// word. Blanks around it are allowed, as the defaults have them.
bool TimeOutTaken(QLineEdit *edit, int width, const QString &name) {
  // With a width of 5, a 500 with blanks around it passes, 5a0 fails on its letter and 123456 on
  // its length. A field that is empty, or holds no more blanks than the width, is accepted here.
  // This matters for the repeat period, as butOkClick has its own check against an empty receive
  // or connection time-out.
  const QString t = edit->text().trimmed();
  bool digits = !t.isEmpty() && t.size() <= width;
  for (QChar c : t) digits = digits && c >= u'0' && c <= u'9';
  if (digits || (t.isEmpty() && edit->text().size() <= width)) return true;
  // The page has to come to the front first, since a field on a hidden tab could not be seen with
  // the focus.
  controls::ShowFieldPage(edit);
  edit->setFocus();
  // The upper bound in the message is built from the width: 5 gives 99999.
  ShowError(name + QStringLiteral(": ") +
            controls::RangeRefusal(edit->text(), QStringLiteral("0"), QString(width, u'9')));
  return false;
}

// The text to store: as typed when it fits, else without its blanks.
QString TimeOutText(QLineEdit *edit, int width) {
  // Relies on TimeOutTaken having accepted the field with the same width. With a width of 5, a
  // blank and 500 are stored as typed, while 500 among six blanks is too long and is stored as
  // 500.
  return edit->text().size() <= width ? edit->text() : edit->text().trimmed();
}

}  // namespace

bool ModuleTimeoutHookInstalled() { return bool(ModuleTimeoutHook()); }
void SetModuleTimeoutHook(std::function<void()> hook) { ModuleTimeoutHook() = std::move(hook); }
bool StationIconsChangedHookInstalled() { return bool(IconsChangedHook()); }
void SetStationIconsChangedHook(std::function<void()> hook) { IconsChangedHook() = std::move(hook); }

// Builds, translates and places the window once; later calls return the same object with whatever
// its controls last held. DialogCinnostProgramu therefore refills it before showing it.
TfNastav *OptionsDialog() {
  if (!Instance()) {
    Instance() = new TfNastav;
    TranslateForm(Instance());
    CentreOnScreenWhenShown(Instance());
  }
  return Instance();
}

void DestroyOptionsDialog() { delete Instance().data(); }

TfNastav::TfNastav(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fNastav"));
  setWindowTitle(QStringLiteral("Properties"));
  // An index of -1 stands for an event without a sound; ShowEventSound and StoreEventSounds both
  // depend on it.
  IdxZvuk.fill(-1);
  PageControl1 = Named<QTabWidget>(this, u"PageControl1");

  // --- Common
  tabObecne = Named<QWidget>(nullptr, u"tabObecne");
  auto *common = new QGridLayout(tabObecne);
  {
    auto *row = new QHBoxLayout;
    row->addWidget(Caption("Select parameter", tabObecne));
    cVyberPar = Named<QComboBox>(tabObecne, u"cVyberPar");
    cVyberPar->addItems({QStringLiteral("basic"), QStringLiteral("extended"), QStringLiteral("expert"),
                         QStringLiteral("all")});
    row->addWidget(cVyberPar, 1);
    common->addLayout(row, 0, 0);

    auto *gMonitoring = Group(tabObecne, "gMonitoring", "Monitoring");
    auto *l = new QGridLayout(gMonitoring);
    checkZobrVse = Check(gMonitoring, "checkZobrVse", "Show packets with bad CRC");
    checkFiltrovat = Check(gMonitoring, "checkFiltrovat", "Network filter");
    eSitFiltr = Named<QLineEdit>(gMonitoring, u"eSitFiltr");
    eSitFiltr->setMaxLength(4);
    eSitFiltr->setMaximumWidth(70);
    chZobrDataMon = Check(gMonitoring, "chZobrDataMon", "Data view");
    l->addWidget(checkZobrVse, 0, 0, 1, 2);
    l->addWidget(checkFiltrovat, 1, 0);
    l->addWidget(eSitFiltr, 1, 1);
    l->addWidget(chZobrDataMon, 2, 0, 1, 2);
    common->addWidget(gMonitoring, 1, 0);
    connect(checkFiltrovat, &QCheckBox::toggled, eSitFiltr, &QWidget::setEnabled);

    auto *gSpojeni = Group(tabObecne, "gSpojeni", "Connect to connected station");
    auto *s = new QVBoxLayout(gSpojeni);
    ChAutoPripojObecne = Check(gSpojeni, "ChAutoPripojObecne", "General auto connection");
    chAutoPripojTerm = Check(gSpojeni, "chAutoPripojTerm", "Connect at terminal");
    chAutodetSit = Check(gSpojeni, "chAutodetSit", "Net type autodection");
    chDetekovatCBR = Check(gSpojeni, "chDetekovatCBR", "CBR autodetection");
    chRestartTCP = Check(gSpojeni, "chRestartTCP", "Restart TCP when station is not connected");
    for (QWidget *w : {static_cast<QWidget *>(ChAutoPripojObecne), static_cast<QWidget *>(chAutoPripojTerm),
                       static_cast<QWidget *>(chAutodetSit), static_cast<QWidget *>(chDetekovatCBR),
                       static_cast<QWidget *>(chRestartTCP)})
      s->addWidget(w);
    common->addWidget(gSpojeni, 2, 0);

    PanelUlozSP = Group(tabObecne, "PanelUlozSP", "Saving data from serial port");
    auto *p = new QGridLayout(PanelUlozSP);
    chUkladatSPObecne = Check(PanelUlozSP, "chUkladatSPObecne", "General saving");
    chUkladatSPTerm = Check(PanelUlozSP, "chUkladatSPTerm", "Save only from terminal");
    eJmenoSP = Named<QLineEdit>(PanelUlozSP, u"eJmenoSP");
    p->addWidget(chUkladatSPObecne, 0, 0, 1, 2);
    p->addWidget(chUkladatSPTerm, 1, 0, 1, 2);
    p->addWidget(Caption("File name", PanelUlozSP), 2, 0);
    p->addWidget(eJmenoSP, 2, 1);
    common->addWidget(PanelUlozSP, 3, 0);

    // The order of the items is part of the stored settings, because the index of the chosen item
    // is saved as the number. An item inserted in the middle of this group or the ones below would
    // change the meaning of settings saved earlier.
    AdrPripStan = new TRadioGroup(
        QStringLiteral("AdrPripStan"), QStringLiteral("Connected station addressing"),
        {QStringLiteral("Interface address 0"), QStringLiteral("Real interface address")}, tabObecne);
    common->addWidget(AdrPripStan, 0, 2, 2, 1);
    VyberStaniceStart =
        new TRadioGroup(QStringLiteral("VyberStaniceStart"), QStringLiteral("Turn on station select"),
                        {QStringLiteral("Last state"), QStringLiteral("Like station")}, tabObecne);
    common->addWidget(VyberStaniceStart, 2, 2);

    auto *gMapa = Group(tabObecne, "gMapa", "Map");
    auto *m = new QGridLayout(gMapa);
    chPouzitSouradnice = Check(gMapa, "chPouzitSouradnice", "Use coordinates by map");
    eRastrX = Named<controls::TNumEdit>(gMapa, u"eRastrX");
    eRastrY = Named<controls::TNumEdit>(gMapa, u"eRastrY");
    for (auto *e : {eRastrX, eRastrY}) {
      e->setMinValue(0);
      e->setMaxValue(65535);  // the grid step is a word
    }
    m->addWidget(chPouzitSouradnice, 0, 0, 1, 4);
    m->addWidget(Caption("Grid X", gMapa), 1, 0);
    m->addWidget(eRastrX, 1, 1);
    m->addWidget(Caption("Grid Y", gMapa), 1, 2);
    m->addWidget(eRastrY, 1, 3);
    common->addWidget(gMapa, 0, 1, 2, 1);

    auto *gCas = Group(tabObecne, "gCas", "Timing parameters");
    auto *c = new QFormLayout(gCas);
    eTimeOutPrij = Named<QLineEdit>(gCas, u"eTimeOutPrij");
    eTimeOutPrip = Named<QLineEdit>(gCas, u"eTimeOutPrip");
    eTimeOpak = Named<QLineEdit>(gCas, u"eTimeOpak");
    c->addRow(Caption("Rx timeout [ms]", gCas), eTimeOutPrij);
    c->addRow(Caption("Conn. timeout [ms]", gCas), eTimeOutPrip);
    c->addRow(Caption("Rep. period [ms]", gCas), eTimeOpak);
    common->addWidget(gCas, 2, 1);

    auto *gDialogy = Group(tabObecne, "gDialogy", "Dialogs");
    auto *d = new QVBoxLayout(gDialogy);
    chDialogyHromadne = Check(gDialogy, "chDialogyHromadne", "Skip dialogues for multiple action");
    chVynechatDotazModul = Check(gDialogy, "chVynechatDotazModul", "Skip module replacement dialogue");
    d->addWidget(chDialogyHromadne);
    d->addWidget(chVynechatDotazModul);
    common->addWidget(gDialogy, 3, 1);

    gKalibrace = new TRadioGroup(
        QStringLiteral("gKalibrace"), QStringLiteral("RF calibration"),
        {QStringLiteral("Old"), QStringLiteral("New"), QStringLiteral("Automatically")}, tabObecne);
    common->addWidget(gKalibrace, 3, 2);
    rTridZurnal = new TRadioGroup(
        QStringLiteral("rTridZurnal"), QStringLiteral("Sorting of the journal"),
        {QStringLiteral("Nothing"), QStringLiteral("by the time"), QStringLiteral("by index")}, tabObecne);
    common->addWidget(rTridZurnal, 4, 2);
    chPovolCistExtCfg = Check(tabObecne, "chPovolCistExtCfg", "Read external configuration immediately");
    common->addWidget(chPovolCistExtCfg, 4, 0, Qt::AlignTop);

    auto *gAktual = Group(tabObecne, "gAktual", "Updating");
    auto *a = new QGridLayout(gAktual);
    chPovolAktu = Check(gAktual, "chPovolAktu", "Updating permission");
    eAktuServer = Named<QLineEdit>(gAktual, u"eAktuServer");
    eProxyHost = Named<QLineEdit>(gAktual, u"eProxyHost");
    eProxyPort = Named<QLineEdit>(gAktual, u"eProxyPort");
    eProxyPort->setMinimumWidth(60);
    eProxyPort->setMaximumWidth(80);
    a->addWidget(chPovolAktu, 0, 0, 1, 4);
    a->addWidget(Caption("Update server", gAktual), 1, 0);
    a->addWidget(eAktuServer, 1, 1, 1, 3);
    a->addWidget(Caption("Proxy Host", gAktual), 2, 0);
    a->addWidget(eProxyHost, 2, 1, 1, 3);
    a->addWidget(Caption("Proxy Port", gAktual), 3, 0);
    a->addWidget(eProxyPort, 3, 1);
    common->addWidget(gAktual, 4, 1);
    common->setRowStretch(5, 1);
  }
  // The pages are created without a parent and get one here, when the tab widget takes them over
  // and becomes responsible for deleting them.
  PageControl1->addTab(tabObecne, QStringLiteral("Common"));

  // --- SIM register
  tabEvidSim = Named<QWidget>(nullptr, u"tabEvidSim");
  {
    auto *f = new QFormLayout(tabEvidSim);
    eIpGlobalZarSIM = Named<controls::TIPEdit>(tabEvidSim, u"eIpGlobalZarSIM");
    eIPLokalZarSIM = Named<controls::TIPEdit>(tabEvidSim, u"eIPLokalZarSIM");
    eLogPinZarSIM = Named<controls::TNumEdit>(tabEvidSim, u"eLogPinZarSIM");
    eCisSiteTestZarSIM = Named<controls::TNumEdit>(tabEvidSim, u"eCisSiteTestZarSIM");
    eCisSiteTestZarSIM->setHex(true);
    // An IA and an NA: a number they cannot hold is refused as typed.
    eCisSiteTestZarSIM->setMinValue(0);
    eCisSiteTestZarSIM->setMaxValue(0xFFFF);
    eLogPinZarSIM->setMinValue(0);
    eLogPinZarSIM->setMaxValue(65535);
    eAPNZarSIM = Named<QLineEdit>(tabEvidSim, u"eAPNZarSIM");
    butVyberAPN = Named<QPushButton>(tabEvidSim, u"butVyberAPN");
    butVyberAPN->setText(QStringLiteral("Range"));
    ListAPN = Named<QListWidget>(tabEvidSim, u"ListAPN");
    // Lets eventFilter catch Enter in the list before the dialog can treat it as a press of its
    // default button.
    ListAPN->installEventFilter(this);
    ListAPN->setMaximumHeight(140);
    eHostnameZarSIM = Named<QLineEdit>(tabEvidSim, u"eHostnameZarSIM");
    eJmenoSQLZarSIM = Named<QLineEdit>(tabEvidSim, u"eJmenoSQLZarSIM");
    eHesloZarSIM = Named<controls::TPasswordEdit>(tabEvidSim, u"eHesloZarSIM");
    eHesloZarSIM->setEchoMode(QLineEdit::Password);
    eUzivJmenoSIM = Named<QLineEdit>(tabEvidSim, u"eUzivJmenoSIM");
    f->addRow(Caption("Global DNS IP address", tabEvidSim), eIpGlobalZarSIM);
    f->addRow(Caption("Local DNS IP address", tabEvidSim), eIPLokalZarSIM);
    f->addRow(Caption("PING interface address", tabEvidSim), eLogPinZarSIM);
    f->addRow(Caption("PING network address [Hex]", tabEvidSim), eCisSiteTestZarSIM);
    auto *apn = new QHBoxLayout;
    apn->addWidget(eAPNZarSIM, 1);
    apn->addWidget(butVyberAPN);
    f->addRow(Caption("APN", tabEvidSim), apn);
    f->addRow(QString(), ListAPN);
    f->addRow(Caption("Hostname", tabEvidSim), eHostnameZarSIM);
    ePortZarSIM = PortEdit(tabEvidSim, u"ePortZarSIM");
    f->addRow(Caption("Port", tabEvidSim), ePortZarSIM);
    f->addRow(Caption("SQL database name", tabEvidSim), eJmenoSQLZarSIM);
    f->addRow(Caption("Password", tabEvidSim), eHesloZarSIM);
    f->addRow(Caption("User name", tabEvidSim), eUzivJmenoSIM);
    connect(butVyberAPN, &QPushButton::clicked, this, &TfNastav::butVyberAPNClick);
    connect(ListAPN, &QListWidget::itemDoubleClicked, this, &TfNastav::ListAPNChosen);
  }
  PageControl1->addTab(tabEvidSim, QStringLiteral("SIM register"));

  // --- Serviced station
  TabStanSvs = Named<QWidget>(nullptr, u"TabStanSvs");
  {
    auto *f = new QFormLayout(TabStanSvs);
    eSvsHostname = Named<QLineEdit>(TabStanSvs, u"eSvsHostname");
    eSvsJmenoSQL = Named<QLineEdit>(TabStanSvs, u"eSvsJmenoSQL");
    eSvsHeslo = Named<controls::TPasswordEdit>(TabStanSvs, u"eSvsHeslo");
    eSvsHeslo->setEchoMode(QLineEdit::Password);
    eSvsUzivJmeno = Named<QLineEdit>(TabStanSvs, u"eSvsUzivJmeno");
    f->addRow(Caption("Hostname", TabStanSvs), eSvsHostname);
    eSvsPort = PortEdit(TabStanSvs, u"eSvsPort");
    f->addRow(Caption("Port", TabStanSvs), eSvsPort);
    f->addRow(Caption("SQL database name", TabStanSvs), eSvsJmenoSQL);
    f->addRow(Caption("Password", TabStanSvs), eSvsHeslo);
    f->addRow(Caption("User name", TabStanSvs), eSvsUzivJmeno);
  }
  PageControl1->addTab(TabStanSvs, QStringLiteral("Serviced station"));

  // --- Central database
  tabQelEvid = Named<QWidget>(nullptr, u"tabQelEvid");
  {
    auto *f = new QFormLayout(tabQelEvid);
    eQelEvidHostname = Named<QLineEdit>(tabQelEvid, u"eQelEvidHostname");
    eQelEvidPort = PortEdit(tabQelEvid, u"eQelEvidPort");
    eQelEvidJmenoSQL = Named<QLineEdit>(tabQelEvid, u"eQelEvidJmenoSQL");
    eQelEvidHeslo = Named<controls::TPasswordEdit>(tabQelEvid, u"eQelEvidHeslo");
    eQelEvidHeslo->setEchoMode(QLineEdit::Password);
    eQelEvidUzivJmeno = Named<QLineEdit>(tabQelEvid, u"eQelEvidUzivJmeno");
    eLoginSqlHostname = Named<QLineEdit>(tabQelEvid, u"eLoginSqlHostname");
    eLoginSqlPort = PortEdit(tabQelEvid, u"eLoginSqlPort");
    eLoginSqlJmenoSQL = Named<QLineEdit>(tabQelEvid, u"eLoginSqlJmenoSQL");
    eLoginSqlHeslo = Named<controls::TPasswordEdit>(tabQelEvid, u"eLoginSqlHeslo");
    eLoginSqlHeslo->setEchoMode(QLineEdit::Password);
    eLoginSqlUzivJmeno = Named<QLineEdit>(tabQelEvid, u"eLoginSqlUzivJmeno");
    f->addRow(Caption("Hostname", tabQelEvid), eQelEvidHostname);
    f->addRow(Caption("Port", tabQelEvid), eQelEvidPort);
    f->addRow(Caption("SQL database name", tabQelEvid), eQelEvidJmenoSQL);
    f->addRow(Caption("Password", tabQelEvid), eQelEvidHeslo);
    f->addRow(Caption("User name", tabQelEvid), eQelEvidUzivJmeno);
    f->addRow(Caption("Login database hostname", tabQelEvid), eLoginSqlHostname);
    f->addRow(Caption("Login database port", tabQelEvid), eLoginSqlPort);
    f->addRow(Caption("Login database name", tabQelEvid), eLoginSqlJmenoSQL);
    f->addRow(Caption("Login database password", tabQelEvid), eLoginSqlHeslo);
    f->addRow(Caption("Login database user name", tabQelEvid), eLoginSqlUzivJmeno);
  }
  PageControl1->addTab(tabQelEvid, QStringLiteral("Central database"));

  // --- Icons
  tabIkony = Named<QWidget>(nullptr, u"tabIkony");
  {
    auto *outer = new QVBoxLayout(tabIkony);
    auto *g = new QGroupBox(QStringLiteral("Station ICO"), tabIkony);
    auto *l = new QGridLayout(g);
    const char *names[5] = {"butIkoNormal", "butIkoVybr", "butIkoNul", "butIkoVybrNul", "butIkoPrip"};
    const char *texts[5] = {"&Default", "&Selected", "&Planned", "Selected planned", "&Connected"};
    for (int i = 0; i < 5; ++i) {
      // Object names count from 1, Image1 to Image5, while the arrays and IconField count from 0.
      Images[i] = Named<QLabel>(g, QStringLiteral("Image%1").arg(i + 1));
      Images[i]->setFixedSize(40, 40);
      Images[i]->setAlignment(Qt::AlignCenter);
      Images[i]->setFrameShape(QFrame::Panel);
      IconButtons[i] = Named<QPushButton>(g, QString::fromLatin1(names[i]));
      IconButtons[i]->setText(QString::fromUtf8(texts[i]));
      l->addWidget(Images[i], 0, i, Qt::AlignHCenter);
      l->addWidget(IconButtons[i], 1, i);
      // The index is captured by value, so each button keeps its own number after the loop has
      // ended.
      connect(IconButtons[i], &QPushButton::clicked, this, [this, i] { IconButtonClick(i); });
    }
    outer->addWidget(g);
    outer->addStretch();
  }
  PageControl1->addTab(tabIkony, QStringLiteral("Icons"));

  // --- Graphic limits
  TabSheet1 = Named<QWidget>(nullptr, u"TabSheet1");
  {
    auto *l = new QGridLayout(TabSheet1);
    const char *labels[4] = {"Limit 1 (weakest level)", "Lev 2", "Lev 3", "Limit 4 (strongest level)"};
    for (int i = 0; i < 4; ++i) {
      SpinEdits[i] = Named<QSpinBox>(TabSheet1, QStringLiteral("SpinEdit%1").arg(i + 1));
      SpinEdits[i]->setRange(0, 999);
      SpinEdits[i]->setMinimumWidth(70);
      controls::KeepTypedText(SpinEdits[i]);
      l->addWidget(Caption(labels[i], TabSheet1), i, 0);
      l->addWidget(SpinEdits[i], i, 1);
      l->addWidget(Caption("[-dBm]", TabSheet1), i, 2);
    }
    CheckBox1 = Check(TabSheet1, "CheckBox1", "Maximum");
    l->addWidget(CheckBox1, 4, 0);
    // Appears when the settings hold limit texts that are not numbers; NaplnOvlPrvky composes its
    // text and decides whether it shows.
    labLimitKept = Named<QLabel>(TabSheet1, u"labLimitKept");
    labLimitKept->setWordWrap(true);
    labLimitKept->setVisible(false);
    l->addWidget(labLimitKept, 5, 0, 1, 4);
    l->setRowStretch(6, 1);
    l->setColumnStretch(3, 1);
  }
  PageControl1->addTab(TabSheet1, QStringLiteral("Graphic limits"));

  // --- Sound
  TabSheet2 = Named<QWidget>(nullptr, u"TabSheet2");
  {
    auto *l = new QGridLayout(TabSheet2);
    Udalost = Named<QComboBox>(TabSheet2, u"Udalost");
    // The position of an event in this box is its index in IdxZvuk and picks one of the settings
    // Sound1 to Sound5, so the order must not be changed here alone.
    Udalost->addItems({QStringLiteral("Send message"), QStringLiteral("Acknowledge by connected station"),
                       QStringLiteral("Incoming answer"), QStringLiteral("Timeout reached"),
                       QStringLiteral("End of function")});
    Zvuk = Named<QComboBox>(TabSheet2, u"Zvuk");
    Zvuk->setMinimumWidth(220);
    butSpeaker = Named<QPushButton>(TabSheet2, u"butSpeaker");
    butSpeaker->setText(QStringLiteral("\u25B6"));
    butSpeaker->setToolTip(QStringLiteral("Play sound"));
    butSpeaker->setFixedWidth(40);
    Button1 = Named<QPushButton>(TabSheet2, u"Button1");
    Button1->setText(QStringLiteral("Scan"));
    chVypZvuky = Check(TabSheet2, "chVypZvuky", "Disable sound");
    l->addWidget(Caption("Event", TabSheet2), 0, 0);
    l->addWidget(Udalost, 0, 1, 1, 3);
    l->addWidget(Caption("Sound", TabSheet2), 1, 0);
    l->addWidget(Zvuk, 1, 1);
    l->addWidget(butSpeaker, 1, 2);
    l->addWidget(Button1, 1, 3);
    l->addWidget(chVypZvuky, 2, 0, 1, 4);
    l->setRowStretch(3, 1);
    connect(Udalost, &QComboBox::currentIndexChanged, this, [this] { ShowEventSound(); });
    // The activated signal comes only from a choice by the user, unlike currentIndexChanged.
    // ShowEventSound can therefore move this box to another entry without the move being written
    // back to IdxZvuk.
    connect(Zvuk, &QComboBox::activated, this, [this] { ZvukChange(); });
    connect(butSpeaker, &QPushButton::clicked, this, &TfNastav::butSpeakerClick);
    connect(Button1, &QPushButton::clicked, this, &TfNastav::Button1Click);
  }
  PageControl1->addTab(TabSheet2, QStringLiteral("Sound"));

  const std::pair<QLineEdit *, QSpinBox *> servers[] = {{eHostnameZarSIM, ePortZarSIM},
                                                        {eSvsHostname, eSvsPort},
                                                        {eQelEvidHostname, eQelEvidPort},
                                                        {eLoginSqlHostname, eLoginSqlPort}};
  // When the user finishes a host field, a port typed there moves to its port field at once, and
  // butOkClick repeats the step before it checks the ports. The pair is copied into h and p
  // because C++17 does not let a lambda capture a structured binding directly.
  for (const auto &[host, port] : servers)
    connect(host, &QLineEdit::editingFinished, this, [h = host, p = port] { takeTypedPort(h, p); });

  butOk = Named<QPushButton>(this, u"butOk");
  butOk->setText(QStringLiteral("&Ok"));
  butOk->setDefault(true);
  Button2 = Named<QPushButton>(this, u"Button2");
  Button2->setText(QStringLiteral("&Cancel"));
  connect(butOk, &QPushButton::clicked, this, &TfNastav::butOkClick);
  connect(Button2, &QPushButton::clicked, this, &TfNastav::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butOk);
  buttons->addWidget(Button2);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  layout->addLayout(buttons);
  // The settings file keeps its texts as 8-bit text.
  for (QLineEdit *e :
       {eSitFiltr,         eJmenoSP,         eTimeOutPrij,      eTimeOutPrip,      eTimeOpak,
        eAktuServer,       eProxyHost,       eProxyPort,        eAPNZarSIM,        eHostnameZarSIM,
        eJmenoSQLZarSIM,   eUzivJmenoSIM,    eSvsHostname,      eSvsJmenoSQL,      eSvsUzivJmeno,
        eQelEvidHostname,  eQelEvidJmenoSQL, eQelEvidUzivJmeno, eLoginSqlHostname, eLoginSqlJmenoSQL,
        eLoginSqlUzivJmeno})
    controls::KeepToCodePage(e);
}

TfNastav::~TfNastav() = default;

// Overwrites the controls from Settings, so edits dropped by an earlier Cancel do not come back. A
// control that butOkClick stores must be filled here as well, or Ok would write a left-over value
// into the settings.
void TfNastav::NaplnOvlPrvky() {
  const auto &o = Settings.ParObec;
  cVyberPar->setCurrentIndex(GetParameterSelection());
  checkZobrVse->setChecked(o.MonZobrVse != 0);
  checkFiltrovat->setChecked(o.FiltrovatSit != 0);
  eSitFiltr->setText(o.SitFiltr);
  // Set directly as well, because setChecked emits toggled only when the state really changes.
  eSitFiltr->setEnabled(checkFiltrovat->isChecked());
  chZobrDataMon->setChecked(o.kZobrDataMon != 0);
  ChAutoPripojObecne->setChecked(o.SpojPripojObecne != 0);
  chAutoPripojTerm->setChecked(o.SpojPripojTerm != 0);
  chAutodetSit->setChecked(o.kAutodetSit != 0);
  chDetekovatCBR->setChecked(o.kDetekovatCBR != 0);
  chRestartTCP->setChecked(o.kRestartTCP != 0);
  chUkladatSPObecne->setChecked(o.kUkladatSPObecne != 0);
  chUkladatSPTerm->setChecked(o.kUkladatSPTerm != 0);
  eJmenoSP->setText(o.kJmenoSP);
  AdrPripStan->setItemIndex(o.kAdrDlePripoj);
  // Any number other than 0 shows as the second item, so Ok stores it as 1.
  VyberStaniceStart->setItemIndex(o.PrvekDlePripoj == 0 ? 0 : 1);
  // Bit 7 is set when the coordinates are not to be used, the reverse of the box: 0x80 leaves it
  // unticked and 0x01 ticks it. The other bits play no part here.
  chPouzitSouradnice->setChecked((Settings.Rastr.Povolen & 0x80) == 0);
  eRastrX->setValue(Settings.Rastr.x);
  eRastrY->setValue(Settings.Rastr.y);
  eTimeOutPrij->setText(o.TimeOutPrijem);
  eTimeOutPrip->setText(o.TimeOutInst);
  eTimeOpak->setText(o.ProdlevaZprav);
  chDialogyHromadne->setChecked(o.kVynechatDotazHromadne != 0);
  chVynechatDotazModul->setChecked(o.kVynechatDotazModul != 0);
  gKalibrace->setItemIndex(Settings.kKalibraceVF);
  chPovolCistExtCfg->setChecked(Settings.kPovolCistExtCfg);
  // Numbers above 2 have no item and are shown as sorting by time, so an Ok without a change
  // stores 1 in their place.
  rTridZurnal->setItemIndex(o.kTridZurnal > 2 ? 1 : o.kTridZurnal);
  chPovolAktu->setChecked(Settings.kPovolAktu != 0);
  eAktuServer->setText(Settings.kAktuServer);
  eProxyHost->setText(Settings.kProxyHost);
  eProxyPort->setText(Settings.kProxyPort);

  const auto &sim = Settings.ParZaradSim;
  eIpGlobalZarSIM->setText(sim.kJmenoIpGlobal);
  eIPLokalZarSIM->setText(sim.kJmenoIpLokal);
  eLogPinZarSIM->setText(sim.kJmenoLogPing);
  eCisSiteTestZarSIM->setText(sim.kJmenoCisSitePing);
  eAPNZarSIM->setText(sim.kJmenoAPN);
  setServer(eHostnameZarSIM, ePortZarSIM, sim.kJmenoHostname);
  eJmenoSQLZarSIM->setText(sim.kJmenoSQLDatabaze);
  eHesloZarSIM->setPassword(sim.kHeslo);
  eUzivJmenoSIM->setText(sim.kUzivJmeno);
  const auto &svs = Settings.ParEvidServis;
  setServer(eSvsHostname, eSvsPort, svs.kEvSvsHostname);
  setServer(eQelEvidHostname, eQelEvidPort, Settings.ParQelEvid.kQelEvidHostname);
  setServer(eLoginSqlHostname, eLoginSqlPort, Settings.ParQelEvid.kLoginSqlHostname);
  const auto &qel = Settings.ParQelEvid;
  eQelEvidJmenoSQL->setText(qel.kQelEvidJmenoSQLDB);
  eQelEvidHeslo->setPassword(qel.kQelEvidHeslo);
  eQelEvidUzivJmeno->setText(qel.kQelEvidUzivatel);
  eLoginSqlJmenoSQL->setText(qel.kLoginSqlJmenoDB);
  eLoginSqlHeslo->setPassword(qel.kLoginSqlHeslo);
  eLoginSqlUzivJmeno->setText(qel.kLoginSqlUzivatel);
  eSvsJmenoSQL->setText(svs.kEvSvsJmenoSQLDB);
  eSvsHeslo->setPassword(svs.kEvSvsHeslo);
  eSvsUzivJmeno->setText(svs.kEvSvsUzivatel);

  for (int i = 0; i < 5; ++i) {
    // A working copy: IconButtonClick changes only JmenoBmp, and the settings follow on Ok.
    JmenoBmp[i] = IconField(i);
    QPixmap p;
    Images[i]->setPixmap(p.load(JmenoBmp[i]) ? p : QPixmap());  // silently empty when unreadable
  }
  const auto &b = Settings.BarGrafPing;
  const QString limits[4] = {b.Mez1, b.Mez2, b.Mez3, b.Mez4};
  QStringList kept;
  for (int i = 0; i < 4; ++i) {
    // Remembers which limits could not be shown as a number. A stored abc, for example, leaves its
    // field empty, is quoted in the label below, and survives Ok through keepsStoredLimit as long
    // as nothing is typed.
    limitKept_[size_t(i)] = !controls::ShowStoredNumber(SpinEdits[i], limits[i]);
    if (limitKept_[size_t(i)]) kept << u'"' + limits[i] + u'"';
  }
  labLimitKept->setText(Tr("The settings file holds no number for the empty limits (") + kept.join(u", ") +
                        Tr("); their texts are kept unless a number is entered."));
  labLimitKept->setVisible(!kept.isEmpty());
  CheckBox1->setChecked(b.ZobrMax != 0);
  FillSoundList();
  chVypZvuky->setChecked(Settings.Zvuky.VypVse);
  chZobrDataMon->setVisible(true);
  gKalibrace->setVisible(true);
}

void TfNastav::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Restored from the task bar, the window stays as the user left it.
  if (event->spontaneous()) return;
  PanelUlozSP->setVisible(true);
  // Undoes what butVyberAPNClick may have left from an earlier showing: the APN list still open
  // and Ok without its default role.
  ListAPN->setVisible(false);
  butOk->setDefault(true);
}

// Looks at the text, since the value of an emptied spin box is still a number. True only when the
// stored limit was unreadable and the user has entered nothing; butOkClick then neither checks nor
// overwrites that limit.
bool TfNastav::keepsStoredLimit(int i) const {
  return limitKept_[size_t(i)] && SpinEdits[size_t(i)]->text().trimmed().isEmpty();
}

// Runs the window modally and returns when it closes. The controls are filled first, so the window
// already shows the current settings when it appears.
void TfNastav::DialogCinnostProgramu() {
  NaplnOvlPrvky();
  PageControl1->setTabVisible(PageControl1->indexOf(TabStanSvs), true);
  PageControl1->setCurrentIndex(0);
  StandOverAskingWindow(*this);
  exec();
}

// Cancel, Escape and the close box all come here, so Ok is false after each of them.
void TfNastav::reject() {
  Ok = false;
  QDialog::reject();
}

// Rebuilds the sound box and finds the entry of each event in it. Entry 0 is None; with two files
// in the folder these take 1 and 2, and a stored name that is not among them is appended as 3, so
// that Ok does not lose it. An event with no stored sound keeps -1.
void TfNastav::FillSoundList() {
  Zvuk->clear();
  Zvuk->addItem(TranslateText(QStringLiteral("None")));
  const QString folder = SoundsFolder();
  if (!folder.isEmpty())
    for (const QString &f : QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Unsorted))
      Zvuk->addItem(f);
  const QString stored[5] = {Settings.Zvuky.Sound1, Settings.Zvuky.Sound2, Settings.Zvuky.Sound3,
                             Settings.Zvuky.Sound4, Settings.Zvuky.Sound5};
  IdxZvuk.fill(-1);
  for (int i = 0; i < 5; ++i) {
    if (stored[i].isEmpty()) continue;
    int idx = Zvuk->findText(stored[i], Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (idx < 0) {
      Zvuk->addItem(stored[i]);
      idx = Zvuk->count() - 1;
    }
    IdxZvuk[i] = idx;
  }
  // If the event box already stands at 0, no currentIndexChanged is emitted, which is why
  // ShowEventSound is called as well.
  Udalost->setCurrentIndex(0);
  ShowEventSound();
}

// Shows the sound of the chosen event. An index of -1, or one past the end of the list, shows
// entry 0 without changing IdxZvuk.
void TfNastav::ShowEventSound() {
  const int e = Udalost->currentIndex();
  if (e < 0 || e > 255) return;
  const int idx = IdxZvuk[e];
  Zvuk->setCurrentIndex(idx >= 0 && idx < Zvuk->count() ? idx : 0);
}

// Notes the choice for the event on show. Choosing None records 0 rather than -1; StoreEventSounds
// turns both into an empty name.
void TfNastav::ZvukChange() {
  const int e = Udalost->currentIndex();
  if (Zvuk->currentIndex() >= 0 && e >= 0 && e <= 255) IdxZvuk[e] = Zvuk->currentIndex();
}

void TfNastav::butSpeakerClick() {
  // Entry 0 is None, which has no file to play.
  if (Zvuk->currentIndex() > 0) PlaySoundFile(Zvuk->currentText());
}

// Adds a sound file picked by the user to the box unless it is already listed. It is only added:
// the user still has to choose it for an event. The working folder is set to the program's before
// and after, whatever the file dialog does to it.
void TfNastav::Button1Click() {
  QDir::setCurrent(ProgramFolder());
  FileRequest r;
  r.mode = FileRequest::Open;
  r.filter = QStringLiteral("*.wav (*.wav)");
  r.folder = SoundsFolder();
  const QString file = KeptFileDialog(r);
  if (!file.isEmpty() && Zvuk->findText(file, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
    Zvuk->addItem(file);
  QDir::setCurrent(ProgramFolder());
}

// None is compared in its translated form, just as FillSoundList added it, so the word itself does
// not reach the settings as a file name.
QString TfNastav::SoundNameOrEmpty(const QString &name) const {
  return name == TranslateText(QStringLiteral("None")) ? QString() : name;
}

// The indexes in IdxZvuk are still valid here because after FillSoundList the box only gains
// entries at its end. Sorting it or removing entries in between would give events the wrong
// sounds.
void TfNastav::StoreEventSounds() {
  QString *fields[5] = {&Settings.Zvuky.Sound1, &Settings.Zvuky.Sound2, &Settings.Zvuky.Sound3,
                        &Settings.Zvuky.Sound4, &Settings.Zvuky.Sound5};
  for (int i = 0; i < 5; ++i) {
    const int idx = IdxZvuk[i];
    *fields[i] = idx >= 0 && idx < Zvuk->count() ? SoundNameOrEmpty(Zvuk->itemText(idx)) : QString();
  }
}

void TfNastav::IconButtonClick(int i) {
  QDir::setCurrent(ProgramFolder());
  FileRequest r;
  r.mode = FileRequest::Open;
  r.folder = NormalizeDir(Settings.Adresare.Bmp);
  r.filter = QStringLiteral("Bitmaps (*.bmp)");
  const QString file = KeptFileDialog(r);
  if (!file.isEmpty()) {
    // Kept as an absolute path, so finding the icon does not depend on the working folder.
    JmenoBmp[i] = QFileInfo(file).absoluteFilePath();
    QPixmap p;
    if (p.load(file))
      Images[i]->setPixmap(p);
    else
      ShowError(TranslateText(QStringLiteral("Invalid format.")));
  }
  QDir::setCurrent(ProgramFolder());
}

// Reads the APN table from the server into PoleAPN and PocetAPN. True means that at least one row
// came; an empty table gives false without a message. A call made while another is still running
// is turned away by apnLoading_.
bool TfNastav::LoadApnList() {
  // The window's ways out end the wait for the server at once.
  if (apnLoading_) return false;
  // Puts apnLoading_ back to false on every return below, the early ones included.
  const QScopedValueRollback<bool> loading(apnLoading_, true);
  const WindowWait wait(this);
  // Left, or its wait window ended (Enter, Esc, close box): nothing to
  // report.
  const bool abortedBefore = WaitAborted;
  WaitEndedByUser = false;
  // Tells a deliberate end of the wait from a real failure. A WaitAborted already set before this
  // wait does not belong to it, so it neither counts here nor is cleared; then only a left window
  // or WaitEndedByUser counts.
  auto givenUp = [&] {
    if (wait.Left()) return true;
    if ((abortedBefore || !WaitAborted) && !WaitEndedByUser) return false;
    HideWait();
    // Handled: the next wait starts clear.
    if (!abortedBefore) WaitAborted = false;
    WaitEndedByUser = false;
    return true;
  };
  bool result = false;
  ShowWait(TranslateText(QStringLiteral("Connecting to SQL server...")));
  // Emptied before the attempt, so a failed load leaves no rows from an earlier one.
  PocetAPN = 0;
  PoleAPN.clear();
  std::unique_ptr<CentralDbClient> db = NewCentralDbClient();
  // The connection uses the stored settings, not what is typed on the page, so a changed server
  // takes effect here only after Ok.
  const auto &sim = Settings.ParZaradSim;
  const TDbServer server = SplitDbServer(sim.kJmenoHostname);
  if (db &&
      db->Connect(server.Host, server.Port, 30, sim.kUzivJmeno, sim.kHeslo, true, sim.kJmenoSQLDatabaze)) {
    QList<QStringList> rows;
    if (db->ExecQuery(QStringLiteral("SELECT ID,APN FROM APN_STATE ")) && db->StoreRows(rows)) {
      for (const QStringList &row : rows) {
        if (PoleAPN.size() >= ApnCapacity) break;  // the list holds 1000 rows
        bool ok = false;
        // An ID that is not a number becomes 0; the row is still kept for its APN, cut to 100
        // characters.
        const quint32 id = row.value(0).trimmed().toUInt(&ok);
        PoleAPN.append({ok ? id : 0u, row.value(1).left(100)});
        result = true;
      }
      PocetAPN = quint32(PoleAPN.size());
    } else {
      // Asked before an error is shown, since a query the user gave up can also end as a failure
      // and needs no message.
      if (givenUp()) return false;
      HideWait();
      ShowError(db->GetErrorText());
      return false;
    }
  } else {
    if (givenUp()) return false;
    // The client itself says nothing; without a word the user would not
    // know why the list stays closed.
    HideWait();
    ShowError(db ? db->GetErrorText()
                 : TranslateText(QStringLiteral("MySQL client library is not available.")));
    return false;
  }
  HideWait();
  return result;
}

void TfNastav::butVyberAPNClick() {
  if (!LoadApnList()) return;
  // While the list is open, Enter must choose from it and not press Ok. ListAPNChosen and
  // showEvent give the button its default role back.
  butOk->setDefault(false);
  butOk->setAutoDefault(false);
  ListAPN->clear();
  for (const TApnRow &r : PoleAPN) ListAPN->addItem(r.APN);
  ListAPN->setVisible(true);
  // A preselected first row lets Enter choose without an arrow key.
  if (ListAPN->count() > 0) ListAPN->setCurrentRow(0);
  ListAPN->setFocus();
}

void TfNastav::ListAPNChosen() {
  // A Ctrl+click leaves the current row without its highlight: only a
  // highlighted row is a choice.
  const QList<QListWidgetItem *> chosen = ListAPN->selectedItems();
  // Without a highlighted row the list just closes and the APN field stays as it was.
  if (!chosen.isEmpty()) eAPNZarSIM->setText(chosen.first()->text());
  ListAPN->setVisible(false);
  butOk->setDefault(true);
}

// Both Enter keys choose the row. Returning true consumes the key, so it reaches neither the list
// nor the dialog.
bool TfNastav::eventFilter(QObject *watched, QEvent *event) {
  if (watched == ListAPN && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ListAPNChosen();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// All checks come before the first write to Settings, so a refusal leaves the settings untouched
// and the window open. A new check belongs above the line that sets Ok to true.
void TfNastav::butOkClick() {
  // An emptied time-out would be 0 ms: no station could ever answer.
  if (!controls::NoNumEditEmpty({{eTimeOutPrij, Tr("Rx timeout [ms]")},
                                 {eTimeOutPrip, Tr("Conn. timeout [ms]")},
                                 {eRastrX, Tr("Grid X")},
                                 {eRastrY, Tr("Grid Y")}}))
    return;
  // The widths 6, 5 and 5 must agree with those given to TimeOutText below, which relies on this
  // check.
  if (!TimeOutTaken(eTimeOutPrij, 6, Tr("Rx timeout [ms]")) ||
      !TimeOutTaken(eTimeOutPrip, 5, Tr("Conn. timeout [ms]")) ||
      !TimeOutTaken(eTimeOpak, 5, Tr("Rep. period [ms]")))
    return;
  // A port typed with its host counts, not the port field's.
  takeTypedPort(eHostnameZarSIM, ePortZarSIM);
  takeTypedPort(eSvsHostname, eSvsPort);
  takeTypedPort(eQelEvidHostname, eQelEvidPort);
  takeTypedPort(eLoginSqlHostname, eLoginSqlPort);
  std::vector<controls::NamedSpinEdit> numbers{{ePortZarSIM, Tr("Port")},
                                               {eSvsPort, Tr("Port")},
                                               {eQelEvidPort, Tr("Port")},
                                               {eLoginSqlPort, Tr("Login database port")}};
  const QString limitNames[4] = {Tr("Limit 1 (weakest level)"), Tr("Lev 2"), Tr("Lev 3"),
                                 Tr("Limit 4 (strongest level)")};
  // A limit whose stored text is unreadable may stay empty; the others are checked together with
  // the ports.
  for (size_t i = 0; i < 4; ++i)
    if (!keepsStoredLimit(int(i))) numbers.push_back({SpinEdits[i], limitNames[i]});
  if (!controls::SpinEditsTaken(numbers)) return;
  // An octet left empty would be kept as 0; an address emptied whole is no
  // address, which is a value.
  for (const auto &[ip, name] : {std::pair{eIpGlobalZarSIM, Tr("Global DNS IP address")},
                                 std::pair{eIPLokalZarSIM, Tr("Local DNS IP address")}}) {
    // With 10, an empty octet, 0 and 1 the address is neither valid nor emptied whole, so it is
    // refused; with all octets empty emptied stays true and it passes.
    bool emptied = true;
    for (int i = 0; i < ip->fieldCount(); ++i) emptied = emptied && ip->field(i)->text().isEmpty();
    if (ip->IsValid() || emptied) continue;
    controls::ShowFieldPage(ip);
    ip->setFocus();
    ShowError(controls::FieldIsEmpty(name));
    return;
  }
  Ok = true;
  auto &o = Settings.ParObec;
  o.TimeOutPrijem = TimeOutText(eTimeOutPrij, 6);
  o.TimeOutInst = TimeOutText(eTimeOutPrip, 5);
  o.ProdlevaZprav = TimeOutText(eTimeOpak, 5);
  Settings.kProxyHost = eProxyHost->text();
  Settings.kProxyPort = eProxyPort->text();
  // Trimmed so that an address of blanks alone is stored as empty, which CheckForUpdates reports
  // as not set.
  Settings.kAktuServer = eAktuServer->text().trimmed();
  // An unchanged choice keeps its stored text as it is.
  if (cVyberPar->currentIndex() != GetParameterSelection()) SetParameterSelection(cVyberPar->currentIndex());
  // A stored number that none of a group's items stands for (a settings file
  // edited by hand) showed no item and stays as it is.
  if (AdrPripStan->ItemIndex() >= 0) o.kAdrDlePripoj = AdrPripStan->ItemIndex();
  // No test for a missing choice is needed, since NaplnOvlPrvky selects one of the two items in
  // every case.
  o.PrvekDlePripoj = VyberStaniceStart->ItemIndex();
  if (gKalibrace->ItemIndex() >= 0) Settings.kKalibraceVF = gKalibrace->ItemIndex();
  o.kTridZurnal = rTridZurnal->ItemIndex();
  o.MonZobrVse = checkZobrVse->isChecked() ? 1 : 0;
  o.FiltrovatSit = checkFiltrovat->isChecked() ? 1 : 0;
  o.kZobrDataMon = chZobrDataMon->isChecked() ? 1 : 0;
  o.SpojPripojObecne = ChAutoPripojObecne->isChecked() ? 1 : 0;
  o.SpojPripojTerm = chAutoPripojTerm->isChecked() ? 1 : 0;
  o.kAutodetSit = chAutodetSit->isChecked() ? 1 : 0;
  o.kDetekovatCBR = chDetekovatCBR->isChecked() ? 1 : 0;
  o.kRestartTCP = chRestartTCP->isChecked() ? 1 : 0;
  o.kUkladatSPObecne = chUkladatSPObecne->isChecked() ? 1 : 0;
  o.kUkladatSPTerm = chUkladatSPTerm->isChecked() ? 1 : 0;
  o.kVynechatDotazHromadne = chDialogyHromadne->isChecked() ? 1 : 0;
  o.kVynechatDotazModul = chVynechatDotazModul->isChecked() ? 1 : 0;
  Settings.kPovolAktu = chPovolAktu->isChecked() ? 1 : 0;
  Settings.kPovolCistExtCfg = chPovolCistExtCfg->isChecked();
  o.kJmenoSP = eJmenoSP->text();
  // Only bit 7 changes and the rest of the byte is kept: 0x81 becomes 0x01 when the box is ticked,
  // and 0x01 becomes 0x81 when it is not.
  if (chPouzitSouradnice->isChecked())
    Settings.Rastr.Povolen &= quint8(~0x80);
  else
    Settings.Rastr.Povolen |= 0x80;
  // Clamped before the cast to 16 bits, which would otherwise wrap 70000 round to 4464.
  Settings.Rastr.x = quint16(qBound(0, eRastrX->Value(), 65535));
  Settings.Rastr.y = quint16(qBound(0, eRastrY->Value(), 65535));
  o.SitFiltr = eSitFiltr->text();

  auto &sim = Settings.ParZaradSim;
  sim.kJmenoIpGlobal = eIpGlobalZarSIM->Text();
  sim.kJmenoIpLokal = eIPLokalZarSIM->Text();
  sim.kJmenoLogPing = eLogPinZarSIM->text();
  sim.kJmenoCisSitePing = eCisSiteTestZarSIM->text();
  sim.kJmenoAPN = eAPNZarSIM->text();
  // Host and port are kept as one setting text, which setServer takes apart again at the next
  // filling.
  sim.kJmenoHostname = serverSetting(eHostnameZarSIM, ePortZarSIM);
  sim.kJmenoSQLDatabaze = eJmenoSQLZarSIM->text();
  // Password fields are read through Password() and filled through setPassword(), not through the
  // text calls the other fields use.
  sim.kHeslo = eHesloZarSIM->Password();
  sim.kUzivJmeno = eUzivJmenoSIM->text();
  auto &svs = Settings.ParEvidServis;
  svs.kEvSvsHostname = serverSetting(eSvsHostname, eSvsPort);
  auto &qel = Settings.ParQelEvid;
  qel.kQelEvidHostname = serverSetting(eQelEvidHostname, eQelEvidPort);
  qel.kQelEvidJmenoSQLDB = eQelEvidJmenoSQL->text();
  qel.kQelEvidHeslo = eQelEvidHeslo->Password();
  qel.kQelEvidUzivatel = eQelEvidUzivJmeno->text();
  qel.kLoginSqlHostname = serverSetting(eLoginSqlHostname, eLoginSqlPort);
  qel.kLoginSqlJmenoDB = eLoginSqlJmenoSQL->text();
  qel.kLoginSqlHeslo = eLoginSqlHeslo->Password();
  qel.kLoginSqlUzivatel = eLoginSqlUzivJmeno->text();
  svs.kEvSvsJmenoSQLDB = eSvsJmenoSQL->text();
  svs.kEvSvsHeslo = eSvsHeslo->Password();
  svs.kEvSvsUzivatel = eSvsUzivJmeno->text();

  bool iconsChanged = false;
  // All five are compared before one is written, so the hook runs at most once per Ok and only for
  // a real change.
  for (int i = 0; i < 5; ++i) iconsChanged = iconsChanged || JmenoBmp[i] != IconField(i);
  if (iconsChanged) {
    for (int i = 0; i < 5; ++i) IconField(i) = JmenoBmp[i];
    if (IconsChangedHook()) IconsChangedHook()();
  }
  auto &b = Settings.BarGrafPing;
  // Each limit holds three characters, enough for the 999 at which the spin boxes stop.
  ShortText<3> *limits[4] = {&b.Mez1, &b.Mez2, &b.Mez3, &b.Mez4};
  for (int i = 0; i < 4; ++i)
    if (!keepsStoredLimit(i)) *limits[i] = QString::number(SpinEdits[size_t(i)]->value());
  b.ZobrMax = CheckBox1->isChecked() ? 1 : 0;
  Settings.Zvuky.VypVse = chVypZvuky->isChecked();
  StoreEventSounds();
  if (ModuleTimeoutHook()) ModuleTimeoutHook()();
  QDialog::accept();
}

}  // namespace core
