/*
 * Enters a SIM card into the register database and sets up the connected station with it.
 * Prepare() loads the saved form values, the users and the APNs; butStartClick() checks the form
 * and calls run(), which alternates between station and database: write the configuration, read
 * the SIM number, insert the card, write the configuration again, then store the default values.
 * card() gathers the form for the SQL statements, and ShowCardRow() shows the stored row beside
 * it. Stop and runWait_ are shared by the run and the handlers that can end it while it waits.
 */
#include "maintenance/ui/tfzaradsim.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/ui/keychar.h"
#include "controls/ui/tipedit.h"
#include "controls/ui/tnumedit.h"
#include "core/corelog.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/tfnastav.h"
#include "core/waits.h"
#include "link/linktick.h"
#include "link/moncom.h"
#include "maintenance/tmydb.h"
#include "maintenance/ui/simlineup.h"

namespace maintenance {

namespace {
// The ping IA of the settings: a number an IA cannot hold is no IA (0),
// never its low bits.
quint16 settingIa(const QString &text) {
  // "70000" is logged and gives 0, where a plain cast would give 4464. Empty text, a negative
  // number and other unreadable text also give 0, but without a log line.
  bool ok = false;
  const uint v = text.trimmed().toUInt(&ok);
  if (ok && v > 0xFFFF) core::CoreLog(QStringLiteral("PING interface address out of range: ") + text);
  return ok && v <= 0xFFFF ? quint16(v) : 0;
}

using core::Tr;
QString Q2(const char *text) { return QString::fromUtf8(text); }

// The width at which an edit shows the text whole, by the style's frame.
int WidthForText(const QLineEdit *e, const QString &text) {
  // The style works out the frame from these options, so the result follows the style in use
  // instead of a fixed allowance.
  QStyleOptionFrame opt;
  opt.initFrom(e);
  opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
  const QMargins m = e->textMargins();
  // 2 px each side is the edit's own margin; one more for the cursor.
  const int inner = e->fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 2 * 2 + 1;
  return e->style()
      ->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(inner, e->fontMetrics().height()), e)
      .width();
}
// Upper limits handed to SimNames() for the users and the APNs read in Prepare().
constexpr int MaxUsers = 10000;
constexpr int MaxApns = 1000;

// Unreadable text gives -1, the index Qt uses for "nothing selected". A readable number is
// returned as it is, so callers still check it against the size of their list.
int indexSetting(const QString &text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : -1;
}

// Four upper-case hex digits with leading zeros: 0x1A gives "001A". Prepare() and butNastavClick()
// read the same form back.
QString hex4(quint16 v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

// Asks what to do when the address is already registered. The answer is left in Vystup: 1 replace,
// 2 test the configuration only, 3 cancel.
TfOtSim::TfOtSim(QWidget *parent) : QDialog(parent), ePoznLog_(core::Named<QLineEdit>(this, u"ePoznLog")) {
  controls::KeepToCodePage(ePoznLog_);  // the remark goes to the log as 8-bit text
  setObjectName(QStringLiteral("fOtSim"));
  setWindowTitle(Q2("IP address exist"));
  auto *text = core::Named<QLabel>(this, u"Label1");
  text->setText(
      Q2("IP address exist. Did you want ro replace record or test configuration only?\n"
         "In case of replacing record, fill remark."));
  auto *remarks = core::Named<QLabel>(this, u"Label2");
  remarks->setText(Q2("Remarks:"));
  auto *replace = core::Named<QPushButton>(this, u"butNahradit");
  auto *test = core::Named<QPushButton>(this, u"butTest");
  auto *cancel = core::Named<QPushButton>(this, u"butZrusit");
  replace->setText(Q2("&Replace"));
  test->setText(Q2("&Test configuration"));
  cancel->setText(Q2("&Cancel"));
  connect(replace, &QPushButton::clicked, this, [this] {
    Vystup = 1;
    accept();
  });
  connect(test, &QPushButton::clicked, this, [this] {
    Vystup = 2;
    accept();
  });
  // The close box and Esc do not come through here, so the caller sets Vystup to 3 before showing
  // the window.
  connect(cancel, &QPushButton::clicked, this, [this] {
    Vystup = 3;
    reject();
  });
  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {replace, test, cancel}) buttons->addWidget(b);
  auto *top = new QVBoxLayout(this);
  top->addWidget(text);
  top->addWidget(remarks);
  top->addWidget(ePoznLog_);
  top->addLayout(buttons);
}

QString TfOtSim::Remark() const { return ePoznLog_->text(); }

// Builds the form, the read-only register fields and the buttons. Values are not filled in here;
// Prepare() has to run before the window is shown.
TfZaradSIM::TfZaradSIM(QWidget *parent)
    : QDialog(parent),
      eIpAddr_(core::Named<controls::TIPEdit>(this, u"eIpAddr")),
      eTelNumber_(core::Named<QLineEdit>(this, u"eTelNumber")),
      eTrafTout_(core::Named<QLineEdit>(this, u"eTrafTout")),
      eDataLimit_(core::Named<QLineEdit>(this, u"eDataLimit")),
      eSimPin_(core::Named<controls::TNumEdit>(this, u"eSimPin")),
      eAccStart_(core::Named<controls::TNumEdit>(this, u"eAccStart")),
      eCS1_(core::Named<controls::TNumEdit>(this, u"eCS1")),
      cbHlasVypadku_(core::Named<QComboBox>(this, u"cbHlasVypadku")),
      cStavSim_(core::Named<QComboBox>(this, u"cStavSim")),
      cUzivatel_(core::Named<QComboBox>(this, u"cUzivatel")),
      cTypKaret_(core::Named<QComboBox>(this, u"cTypKaret")),
      eCisZjistene_(core::Named<QLineEdit>(this, u"eCisZjistene")),
      eTarif_(core::Named<QLineEdit>(this, u"eTarif")),
      ListInfo_(core::Named<QListWidget>(this, u"ListInfo")),
      Panel1_(core::Named<QFrame>(this, u"Panel1")),
      lInfo_(core::Named<QLabel>(this, u"lInfo")),
      butStart_(core::Named<QPushButton>(this, u"butStart")),
      butNoveZadani_(core::Named<QPushButton>(this, u"butNoveZadani")),
      butNastav_(core::Named<QPushButton>(this, u"butNastav")),
      butKonec_(core::Named<QPushButton>(this, u"butKonec")),
      gZadavanaData_(core::Named<QGroupBox>(this, u"gZadavanaData")) {
  setObjectName(QStringLiteral("fZaradSIM"));
  setWindowTitle(Q2("SIM card line up into database"));
  // The second value is the greatest number of digits: 32 for the phone number, 10 for the
  // interval and the data limit.
  for (const auto &[edit, digits] : {std::pair{eTelNumber_, 32}, {eTrafTout_, 10}, {eDataLimit_, 10}}) {
    // The pattern also matches empty text, so a field can be cleared; whether it may stay empty is
    // decided by inputValid().
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setMaxLength(digits);
    core::KeepUntranslated(edit);
  }
  eSimPin_->setDigits(4);
  eAccStart_->setDigits(4);
  // Four digits each: a fifth is refused as typed, so the PIN the station
  // gets is the one typed and stored.
  for (controls::TNumEdit *e : {eSimPin_, eAccStart_}) {
    e->setMinValue(0);
    e->setMaxValue(9999);
  }
  eCS1_->setHex(true);
  eCS1_->setDigits(4);
  eCS1_->setMinValue(0);
  eCS1_->setMaxValue(0xFFFF);  // an NA: a number it cannot hold is refused as typed
  // An empty PIN makes run() skip the PIN step, and an empty first NA leaves that field of the
  // card at its default. The accounting start may be cleared while typing, but inputValid() asks
  // for it.
  for (controls::TNumEdit *e : {eSimPin_, eAccStart_, eCS1_}) e->setAllowEmpty(true);
  // card() stores the index of the entry, not its text, so the order of the entries is part of the
  // stored data. The same goes for the card type, whose index is kept in the settings.
  cbHlasVypadku_->addItems({Q2("No"), Q2("Operator A"), Q2("Operator C")});
  cTypKaret_->addItems({Q2("Operator C"), Q2("Other")});
  eCisZjistene_->setReadOnly(true);
  controls::KeepToCodePage(eTarif_);  // the register keeps 8-bit text

  gZadavanaData_->setTitle(Q2("Form data"));
  auto *form = new QFormLayout(gZadavanaData_);
  const std::pair<const char *, QWidget *> inputs[] = {{"IP address", eIpAddr_},
                                                       {"Phone number", eTelNumber_},
                                                       {"SIM card PIN", eSimPin_},
                                                       {"Supervising interval", eTrafTout_},
                                                       {"Month data limit [kB]", eDataLimit_},
                                                       {"Operation breakdown report", cbHlasVypadku_},
                                                       {"Start of accounting period", eAccStart_},
                                                       {"First NA", eCS1_},
                                                       {"SIM state", cStavSim_},
                                                       {"User", cUzivatel_},
                                                       {"Acquired SIM number", eCisZjistene_},
                                                       {"Tarif", eTarif_}};
  for (const auto &[label, w] : inputs) form->addRow(Q2(label), w);

  auto *db = core::Named<QGroupBox>(this, u"gDatabazeIP_TAB");
  db->setTitle(Q2("IP_TAB database"));
  auto *dbForm = new QFormLayout(db);
  // The order matters: dbFields_ is filled from this table, and ShowCardRow() writes its 19 values
  // and picks the compared fields by position. A field added here needs its value at the same
  // place there.
  const std::pair<const char16_t *, const char *> fields[] = {
      {u"edIpAdresa", "IP address"},
      {u"edUzivatel", "User"},
      {u"edStavSIM", "SIM state"},
      {u"edPoznamky", "Remarks"},
      {u"edDatumProdej", "SIM card selling date"},
      {u"edTelCis", "SIM card phone number"},
      {u"edCisloSIM", "SIM card number"},
      {u"edPIN", "SIM card PIN"},
      {u"edPocatekUc", "Start of accounting period"},
      {u"edMesLimit", "Month data limit [kB]"},
      {u"edInterval", "Supervising interval"},
      {u"edVypadky", "Operation breakdown report"},
      {u"edDatumPoslAktivace", "Last activation date"},
      {u"edVyrCisloModemu", "Modem serial number"},
      {u"edTypModemu", "Modem type name"},
      {u"edSit1", "First NA"},
      {u"edSit2", "Second NA"},
      {u"edSit3", "Third NA"},
      {u"edTarif", "Tarif"}};
  for (const auto &[name, label] : fields) {
    auto *e = core::Named<QLineEdit>(db, name);
    e->setReadOnly(true);
    dbForm->addRow(Q2(label), e);
    dbFields_.append(e);
  }
  // The register's dates carry their time: a narrower field showed only
  // its end.
  for (QLineEdit *e : {dbFields_[4], dbFields_[12]})
    e->setMinimumWidth(WidthForText(e, QStringLiteral("0000-00-00 00:00:00")));

  butStart_->setText(Q2("&Continue"));
  butStart_->setDefault(true);
  butNoveZadani_->setText(Q2("&New form"));
  butNastav_->setText(Q2("&Settings"));
  butKonec_->setText(Q2("&Quit"));
  Panel1_->setFrameShape(QFrame::Panel);
  Panel1_->setAutoFillBackground(true);
  lInfo_->setWordWrap(true);
  auto *panel = new QHBoxLayout(Panel1_);
  panel->addWidget(lInfo_);

  auto *cardType = new QHBoxLayout;
  cardType->addWidget(new QLabel(Q2("Card type"), this));
  cardType->addWidget(cTypKaret_);
  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {butStart_, butNoveZadani_, butNastav_, butKonec_}) buttons->addWidget(b);
  auto *left = new QVBoxLayout;
  left->addWidget(gZadavanaData_);
  left->addLayout(cardType);
  left->addWidget(ListInfo_, 1);
  auto *columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addWidget(db, 1);
  auto *top = new QVBoxLayout(this);
  top->addLayout(columns, 1);
  top->addWidget(Panel1_);
  top->addLayout(buttons);

  connect(butStart_, &QPushButton::clicked, this, &TfZaradSIM::butStartClick);
  connect(butNoveZadani_, &QPushButton::clicked, this, &TfZaradSIM::butNoveZadaniClick);
  connect(butNastav_, &QPushButton::clicked, this, &TfZaradSIM::butNastavClick);
  connect(butKonec_, &QPushButton::clicked, this, &QDialog::close);
  // Each input that inputValid() looks at reports its changes, so the start button follows the
  // form as it is typed.
  connect(eIpAddr_, &controls::TIPEdit::OnChange, this, &TfZaradSIM::checkInput);
  for (controls::TNumEdit *e : {eSimPin_, eAccStart_})
    connect(e, &controls::TNumEdit::OnChange, this, &TfZaradSIM::checkInput);
  for (QLineEdit *e : {eTelNumber_, eTrafTout_, eDataLimit_})
    connect(e, &QLineEdit::textChanged, this, &TfZaradSIM::checkInput);
  for (QComboBox *c : {cStavSim_, cUzivatel_})
    connect(c, &QComboBox::currentIndexChanged, this, &TfZaradSIM::checkInput);
  core::FormBuilt(this);
}

// The server comes from Hostname, this window's own copy, while the login and the database name
// are read from the settings at each call. db is supplied by the caller and closed with it.
bool TfZaradSIM::connectDb(TMyDB &db) {
  const auto &s = core::Settings.ParZaradSim;
  const core::TDbServer server = core::SplitDbServer(Hostname);
  return db.Connect(server.Host, server.Port, 30, s.kUzivJmeno, s.kHeslo, true, s.kJmenoSQLDatabaze);
}

// Runs one of the two list queries and keeps the result as names with their ids. Returns false
// when the query fails, gives no names or the operator leaves; leaving shows no error, as it was
// the operator's own choice.
bool TfZaradSIM::loadNames(TMyDB &db, const char *query, const QString &table, int limit,
                           QList<TSimName> &out) {
  out.clear();
  if (!db.ExecQuery(QByteArray(query))) {
    if (db.Left()) return false;
    // The wait window is taken down first, so that it does not stand over the error box.
    core::HideWait();
    core::ShowError(db.GetErrorText());
    return false;
  }
  QList<QList<QByteArray>> rows;
  // The rows are copied out before the result is freed; SimNames() then works on the copies.
  MYSQL_RES *result = db.StoreResult();
  if (db.Left()) return false;
  while (auto row = db.FetchRow(result)) rows.append(*row);
  db.FreeMyResult(result);
  out = SimNames(rows, limit);
  // An empty list counts as a failure. Prepare() relies on it when it takes the first APN without
  // checking that there is one.
  if (out.isEmpty()) {
    core::HideWait();
    core::ShowError(Tr("The SIM register has no rows in table ") + table);
    return false;
  }
  return true;
}

// Fills the form from the settings and loads the lists from the database. Returns true when both
// lists were loaded. After a failed connection or load the window can still be used with whatever
// was loaded; OpeningLeft alone tells the caller not to open it.
bool TfZaradSIM::Prepare() {
  const auto &s = core::Settings.ParZaradSim;
  eIpAddr_->setText(s.kJmenoIpAdresa);
  eTelNumber_->setText(s.kJmenoTelCis);
  eSimPin_->setText(s.kJmenoSimPIN);
  eCS1_->setText(s.kJmenoCS1);
  eTrafTout_->setText(s.kJmenoTimeOut);
  eDataLimit_->setText(s.kJmenoDataLimit);
  eAccStart_->setText(s.kJmenoPocUcObdobi);
  // A saved index outside the list falls back to the first entry, "No". The user and the SIM state
  // below fall back to no selection, which the operator then has to make.
  const int report = indexSetting(s.kJmenoHlasVyp);
  cbHlasVypadku_->setCurrentIndex(report >= 0 && report < cbHlasVypadku_->count() ? report : 0);
  IpGlobalDNS = s.kJmenoIpGlobal;
  IpLokalDNS = s.kJmenoIpLokal;
  LogPing = settingIa(s.kJmenoLogPing);
  DefAPN = s.kJmenoAPN;
  Hostname = s.kJmenoHostname;
  // Read as hexadecimal. Four digits cannot exceed 0xFFFF, so the cast loses nothing: "1A2B" gives
  // 0x1A2B and "12345" is read as 0x1234. Unreadable text gives 0.
  CisSitePing = quint16(s.kJmenoCisSitePing.trimmed().left(4).toUInt(nullptr, 16));
  lInfo_->setText(
      Tr("Insert SIM card to connected QGX station. After filling form above, press button CONTINUE"));
  ListInfo_->clear();
  Stop = false;
  cStavSim_->clear();
  // The entries are shown translated, but the index goes to the register, so their order has to
  // stay that of SimStateNames().
  for (const QString &name : SimStateNames()) cStavSim_->addItem(Tr(name));
  cStavSim_->setCurrentIndex(-1);

  // Enter, Esc or the close box of the wait window ends the wait for the
  // server.
  core::WindowWait wait(this);
  TMyDB db;
  const bool connected = connectDb(db);
  // A failed load has told its own reason already: the server answered.
  const bool loaded = connected &&
                      loadNames(db, SimUsersQuery, QStringLiteral("USER_TAB"), MaxUsers, PoleUziv) &&
                      loadNames(db, SimApnsQuery, QStringLiteral("APN_STATE"), MaxApns, PoleAPN);
  // Taken down before any of the messages below.
  core::HideWait();
  // The operator gave the wait up: the window is not opened.
  OpeningLeft = db.Left();
  if (OpeningLeft) return false;
  if (!connected) {
    core::ShowError(Tr("No connection to SQL"));
  } else if (loaded) {
    // The APN from the settings must exist in the register, since card() looks its id up by name.
    // If it does not, the first one is used and written to the settings.
    bool found = false;
    for (const TSimName &a : PoleAPN) found = found || a.Name == DefAPN;
    if (!found) {
      DefAPN = PoleAPN.first().Name;
      core::Settings.ParZaradSim.kJmenoAPN = DefAPN;
      core::ShowInfo(Tr("Name of APN not found in database, now using first nearest value."));
    }
  }
  // The entries stand in the order of PoleUziv, so that card() can use the selected index to find
  // the user's id.
  cUzivatel_->clear();
  for (const TSimName &u : PoleUziv) cUzivatel_->addItem(u.Name);
  const int user = indexSetting(s.kJmenoUzivatel);
  cUzivatel_->setCurrentIndex(user >= 0 && user < cUzivatel_->count() ? user : -1);
  const int state = indexSetting(s.kJmenoStavSim);
  cStavSim_->setCurrentIndex(state >= 0 && state < cStavSim_->count() ? state : -1);
  // Called once by hand, because setting a value equal to the present one sends no change signal.
  checkInput();
  return loaded;
}

// Start is enabled here whatever the form holds, so butStartClick() has to check the input itself.
void TfZaradSIM::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Only when the window opens: restored from the task bar it keeps the
  // card type, the focus and Start as the input or a run left them.
  if (event->spontaneous()) return;
  eIpAddr_->setFocus();
  const int type = core::Settings.ParZaradSim.kTypKaret;
  cTypKaret_->setCurrentIndex(type >= 0 && type < cTypKaret_->count() ? type : 0);
  butStart_->setEnabled(true);
}

void TfZaradSIM::changeEvent(QEvent *event) {
  // The run reads the card type from the settings, which take it when the
  // window is left.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow())
    core::Settings.ParZaradSim.kTypKaret = cTypKaret_->currentIndex();
  QDialog::changeEvent(event);
}

// The PIN, the first NA and the tariff are missing from this test on purpose of the form: a card
// can be lined up without them.
bool TfZaradSIM::inputValid() const {
  return SimIpNumber(eIpAddr_->Text()).has_value() && !eTelNumber_->text().trimmed().isEmpty() &&
         !eTrafTout_->text().trimmed().isEmpty() && !eDataLimit_->text().trimmed().isEmpty() &&
         !eAccStart_->text().trimmed().isEmpty() && cStavSim_->currentIndex() >= 0 &&
         cUzivatel_->currentIndex() >= 0;
}

void TfZaradSIM::checkInput() {
  // While a run is under way its button is Stop, or Repeat once it ends.
  if (runWait_) return;
  const bool ok = inputValid();
  // The colour left by the last run is cleared when the form first becomes invalid. With the
  // button already disabled the panel is left alone.
  if (!ok && butStart_->isEnabled()) setPanel(palette().color(QPalette::Button));
  butStart_->setEnabled(ok);
}

// The colour is seen because the constructor turned on autoFillBackground for the panel.
void TfZaradSIM::setPanel(const QColor &colour) {
  QPalette p = Panel1_->palette();
  p.setColor(QPalette::Window, colour);
  Panel1_->setPalette(p);
}

// Covers what describes the card. The buttons are switched separately, since Stop must work while
// the inputs are locked.
void TfZaradSIM::setInputsEnabled(bool on) {
  gZadavanaData_->setEnabled(on);
  cTypKaret_->setEnabled(on);
}

// Selecting the new line also scrolls the list to it.
void TfZaradSIM::addLine(const QString &text) {
  ListInfo_->addItem(text);
  ListInfo_->setCurrentRow(ListInfo_->count() - 1);
}

// Collects the form and the values read from the station into one record for the SQL statements.
// It is built anew at each call, so it has the SIM number only after run() has read it.
TSimCard TfZaradSIM::card() const {
  TSimCard c;
  // An address that cannot be read becomes 0; the checks in butStartClick() refuse one before a
  // run starts.
  c.Ip = SimIpNumber(eIpAddr_->Text()).value_or(0);
  // The card points at the default APN when the register has it.
  for (const TSimName &a : PoleAPN)
    if (a.Name == DefAPN) {
      c.ApnId = a.Id;
      break;
    }
  c.TelNumber = eTelNumber_->text();
  c.SimNumber = SimNumber;
  c.Pin = eSimPin_->text();
  c.CisSitePing = CisSitePing;
  // An empty field leaves FirstNa as TSimCard sets it, instead of taking a value from an empty
  // edit.
  if (!eCS1_->text().trimmed().isEmpty()) c.FirstNa = quint16(eCS1_->Value());
  c.TrafTout = eTrafTout_->text();
  c.DataLimit = eDataLimit_->text();
  c.AccountingStart = eAccStart_->text();
  c.State = cStavSim_->currentIndex();
  c.Report = cbHlasVypadku_->currentIndex();
  // The index is checked against PoleUziv, not the combo box. Without a match the user id is 0.
  const int user = cUzivatel_->currentIndex();
  c.UserId = user >= 0 && user < PoleUziv.size() ? PoleUziv[user].Id : 0;
  c.Tariff = eTarif_->text();
  return c;
}

// One button starts, stops and repeats a run, and its caption tells which. The stop branch is
// entered while run() is still on the stack, from a click handled during one of its waits.
void TfZaradSIM::butStartClick() {
  // The caption is compared exactly, with its "&", so it has to be the same text that is set when
  // a run starts.
  if (butStart_->text() == Q2("S&top")) {
    Stop = true;
    butStart_->setText(Q2("Repeat"));
    setInputsEnabled(true);
    // The station's waits end too, not on their time-out; Repeat comes
    // back once the stopped run has ended, so that it never runs on
    // beside the next.
    butStart_->setEnabled(false);
    if (runWait_) runWait_->Leave();
    return;
  }
  if (runWait_) return;
  // The same conditions as in inputValid(), listed one by one so that the operator is told the
  // first that fails. A condition changed in one place has to be changed in the other.
  const std::pair<bool, const char *> checks[] = {
      {SimIpNumber(eIpAddr_->Text()).has_value(), "Ip adresa není platná."},
      {!eTelNumber_->text().trimmed().isEmpty(), "Telefonní číslo není vyplněno."},
      {!eTrafTout_->text().trimmed().isEmpty(), "Interval dohledu není vyplněn."},
      {!eDataLimit_->text().trimmed().isEmpty(), "Datový limit není vyplněn."},
      {!eAccStart_->text().trimmed().isEmpty(), "Počátek úč. období není vyplněn."},
      {cStavSim_->currentIndex() >= 0, "Stav SIM není vyplněn."},
      {cUzivatel_->currentIndex() >= 0, "Uživatel není vyplněn."}};
  for (const auto &[ok, text] : checks)
    if (!ok) {
      core::ShowError(Tr(text));
      return;
    }
  setInputsEnabled(false);
  butNastav_->setEnabled(false);
  // Cleared for the new run; a Stop left over from the last one would end the waiting steps at
  // once.
  Stop = false;
  setPanel(palette().color(QPalette::Button));
  butNoveZadani_->setEnabled(false);
  butStart_->setText(Q2("S&top"));
  ListInfo_->clear();
  lInfo_->setText(Tr("SIM file up in progress"));
  // Lives on the stack for the length of the run. runWait_ points to it, which marks a run as
  // under way and lets the stop branch end its waits.
  core::WindowWait wait(this);
  runWait_ = &wait;
  const bool ok = run();
  // Cleared before wait goes out of scope. From here on checkInput() works again and a new run can
  // start.
  runWait_ = nullptr;
  setInputsEnabled(true);
  butNastav_->setEnabled(true);
  butNoveZadani_->setEnabled(true);
  // Success shows green and offers the next card; a failed or stopped run offers Repeat with the
  // form kept as it is.
  if (ok) {
    lInfo_->setText(Tr("Zařazení SIM proběhlo v pořádkuMůžete vložit další SIM kartu a zvolit ") +
                    QStringLiteral("\"") + Tr("Nové zadání") + QStringLiteral("\""));
    butStart_->setText(Q2("Continue"));
    addLine(Tr("SIM file up done"));
    setPanel(Qt::green);
  } else {
    lInfo_->setText(Tr("Zařazení SIM skončilo chybněMůžete zvolit tlačítka ") + QStringLiteral("\"") +
                    Tr("Opakovat") + QStringLiteral("\"") + Tr(" nebo ") + QStringLiteral("\"") +
                    Tr("Nové zadání") + QStringLiteral("\""));
    butStart_->setText(Q2("Repeat"));
    addLine(Tr("File up incomplete"));
  }
  // This also brings the button back after a stop, which had disabled it until the run ended.
  butStart_->setEnabled(true);
}

// The steps depend on each other and the first failure ends the run. The SIM number has to be read
// before insertCard(), because the card record contains it, and the second configuration write
// comes after the register has accepted the card.
bool TfZaradSIM::run() {
  TSimStationValues v;
  v.Ip = SimIpNumber(eIpAddr_->Text()).value_or(0);
  v.Pin = eSimPin_->text().trimmed();
  v.DefApn = DefAPN;
  v.GlobalDns = IpGlobalDNS;
  v.CisSitePing = CisSitePing;
  v.CardType = core::Settings.ParZaradSim.kTypKaret;
  v.ParticularApn = core::Settings.kZvlastniAPN;
  // The steps report their progress into the list of this window through the callback.
  TSimStationSteps steps(
      v, [this](const QString &t) { addLine(t); }, Stop);
  if (!steps.ConfigurationWrite(true)) return false;
  // Without a PIN in the form the registration is skipped and does not count as a failure.
  if (!v.Pin.isEmpty() && !steps.RegisterPin()) return false;
  addLine(Tr("Waiting for station default mode"));
  if (!steps.WatchConnectionState(1)) return false;
  // Two seconds before the SIM number is read, cut into waits of 100 ms so that Stop is noticed
  // within about one of them.
  QElapsedTimer wait;
  wait.start();
  while (wait.elapsed() < 2000 && !Stop) core::DelayMs(100);
  if (Stop || !steps.ReadSimNumber()) return false;
  // Kept in the member as well as shown, since card() takes it from there and not from the edit.
  SimNumber = steps.SimNumber;
  eCisZjistene_->setText(SimNumber);
  bool test = false;
  if (!insertCard(test)) return false;
  if (test) lInfo_->setText(Tr("SIM card test in progress.."));
  if (!steps.ConfigurationWrite(false)) return false;
  addLine(Tr("Detecting connection state..."));
  if (!steps.WatchConnectionState(2)) return false;
  // A test of the configuration ends here and leaves the register unchanged.
  return test || setDefaults();
}

// Adds the card to the register. If the address is already there, the operator chooses to replace
// the row, to test only, or to give up. Returns true when the run should go on, with test set if
// nothing was stored.
bool TfZaradSIM::insertCard(bool &test) {
  test = false;
  addLine(Tr("Connecting to SQL server..."));
  TMyDB db;
  if (!connectDb(db)) {
    // No message when the operator ended the connecting.
    if (!db.Left()) addLine(Tr("SQL server not respond."));
    return false;
  }
  addLine(Tr("SQL connection ok."));
  const TSimCard c = card();
  // A failed log entry is reported but does not fail the run: the card itself is already dealt
  // with.
  auto logged = [&](const QString &remark) {
    if (!db.ExecQuery(SimLogStatement(db, c, remark, SimHostText()))) {
      addLine(db.GetErrorText());
      addLine(Tr("Changes are not logged."));
    }
  };
  if (db.ExecQuery(SimInsertStatement(db, c))) {
    addLine(Tr("Record added to database"));
    logged(Q2("nová"));
    ShowCardRow();
    return true;
  }
  if (db.Left()) return false;
  const QString error = db.GetErrorText();
  addLine(Tr("Invalid data: ") + error);
  // The address being taken is recognised by the server's error text. Any other refusal ends the
  // run without a question.
  if (!error.contains(QStringLiteral("Duplicate"))) return false;
  // Shows the existing row with its differences marked, so that the operator can see what would be
  // replaced before answering.
  ShowCardRow();
  // Stopped or left while the row was read: nothing is asked for a run
  // already ended.
  if (Stop) return false;
  TfOtSim question(this);
  // Preset to cancel, for a window closed without any of its buttons.
  question.Vystup = 3;
  core::RunForm(question);
  if (question.Vystup == 2) {
    test = true;
    return true;
  }
  if (question.Vystup != 1) return false;
  // The old row goes only together with the new one's arrival: a refused
  // insert leaves the card registered as it was.
  if (!db.ExecQuery(QByteArray("START TRANSACTION"))) {
    addLine(Tr("Invalid data: ") + db.GetErrorText());
    return false;
  }
  // The delete frees the address for the insert that follows; inside the transaction it takes
  // effect with the COMMIT.
  if (!db.ExecQuery(SimDeleteStatement(c.Ip))) {
    addLine(Tr("Record is not deleted"));
    db.ExecQuery(QByteArray("ROLLBACK"));
    return false;
  }
  // A failed COMMIT is handled like a refused insert, so success is not reported for a row that
  // was not stored.
  if (!db.ExecQuery(SimInsertStatement(db, c)) || !db.ExecQuery(QByteArray("COMMIT"))) {
    addLine(Tr("Invalid data: ") + db.GetErrorText());
    db.ExecQuery(QByteArray("ROLLBACK"));
    addLine(Tr("Record is not replaced"));
    // Logged after the ROLLBACK; written before it, the entry would be undone along with the rest.
    // The fields are then read again to show what the register really holds.
    logged(QStringLiteral("Not replaced: ") + question.Remark());
    ShowCardRow();
    return false;
  }
  addLine(Tr("Record added to database"));
  logged(question.Remark());
  ShowCardRow();
  return true;
}

// Last step of a full run, on a connection of its own, as the one used by insertCard() ended with
// that method.
bool TfZaradSIM::setDefaults() {
  addLine(Tr("Connecting to SQL server..."));
  TMyDB db;
  if (!connectDb(db)) {
    if (!db.Left()) addLine(Tr("SQL server not respond."));
    return false;
  }
  addLine(Tr("SQL connection ok."));
  const bool ok = db.ExecQuery(SimDefaultsStatement(card()));
  // Tested before any line is added, so that a run the operator left does not go on reporting.
  if (db.Left()) return false;
  addLine(Tr("Setting to default values"));
  if (!ok) {
    addLine(Tr("Invalid data: ") + db.GetErrorText());
    return false;
  }
  addLine(Tr("Record added to database"));
  ShowCardRow();
  return true;
}

// Reads the card's row from the register, shows it in the read-only fields and marks where it
// differs from the form. It opens its own connection, so it sees only what has been committed;
// callers call it after their COMMIT or ROLLBACK.
bool TfZaradSIM::ShowCardRow() {
  TMyDB db;
  if (!connectDb(db)) {
    if (db.Left()) return false;
    core::ShowError(Tr("Nepodarilo se pripojeni"));
    return false;
  }
  const TSimCard c = card();
  if (!db.ExecQuery(SimRowQuery(c.Ip))) {
    core::ShowError(Tr("Chyba zjisteni: ") + db.GetErrorText());
    return false;
  }
  MYSQL_RES *result = db.StoreResult();
  const auto row = db.FetchRow(result);
  db.FreeMyResult(result);
  // No row for this address: the fields keep what they showed before.
  if (!row) return false;
  // PoleUziv turns the user id of the row into a name. If the id is not among the loaded users,
  // the operator is told and the rest of the row is still shown.
  const TSimRowTexts t = SimRowTexts(*row, PoleUziv);
  if (!t.UserKnown) core::ShowInfo(Tr("Nelze zjistit uživatele."));
  // In the order of the fields table in the constructor: the phone number, for example, is value 5
  // and goes to dbFields_[5], which is edTelCis.
  const QString values[] = {t.Ip,       t.User,   t.State,     t.Notes,       t.SaleDate,
                            t.Tel,      t.Sim,    t.Pin,       t.AccStart,    t.DataLimit,
                            t.Interval, t.Report, t.ActivDate, t.ModemSerial, t.ModemType,
                            t.Na1,      t.Na2,    t.Na3,       t.Tariff};
  for (int i = 0; i < dbFields_.size(); ++i) {
    dbFields_[i]->setText(values[i]);
    dbFields_[i]->setCursorPosition(0);  // a value too long for its field shows its start
  }
  // Form and register compared field by field; a difference is marked.
  const std::pair<QString, QLineEdit *> pairs[] = {
      {eTelNumber_->text(), dbFields_[5]},       {PaddedPin(eSimPin_->text()), dbFields_[7]},
      {eCS1_->text().toUpper(), dbFields_[15]},  {eTrafTout_->text(), dbFields_[10]},
      {eDataLimit_->text(), dbFields_[9]},       {cbHlasVypadku_->currentText(), dbFields_[11]},
      {eAccStart_->text(), dbFields_[8]},        {cStavSim_->currentText(), dbFields_[2]},
      {cUzivatel_->currentText(), dbFields_[1]}, {eCisZjistene_->text(), dbFields_[6]},
      {eTarif_->text(), dbFields_[18]}};
  // Spaces at the ends are ignored. The first NA was put in upper case above, so "1a2b" in the
  // form matches "1A2B". A field that matches gets the normal colour back, which clears a mark
  // from an earlier card.
  for (const auto &[form, field] : pairs) {
    QPalette p = field->palette();
    p.setColor(QPalette::Base, form.trimmed() == field->text().trimmed() ? palette().color(QPalette::Base)
                                                                         : QColor(228, 166, 255));
    field->setPalette(p);
  }
  return true;
}

// Clears just what changes from card to card: the address, the phone number and the PIN. The user,
// the limits and the other values stay for the next one. Clearing a filled phone number runs
// checkInput(), which disables the start button until the form is complete again.
void TfZaradSIM::butNoveZadaniClick() {
  eIpAddr_->setText(QString());
  eTelNumber_->clear();
  eSimPin_->clear();
  eIpAddr_->setFocus();
  setPanel(palette().color(QPalette::Button));
  ListInfo_->clear();
  butStart_->setText(Q2("Continue"));
}

// The options window works on the settings, so this window's copies are written there first and
// read back after OK.
void TfZaradSIM::butNastavClick() {
  auto &s = core::Settings.ParZaradSim;
  s.kJmenoIpGlobal = IpGlobalDNS;
  s.kJmenoIpLokal = IpLokalDNS;
  s.kJmenoLogPing = QString::number(LogPing);
  s.kJmenoCisSitePing = hex4(CisSitePing);
  s.kJmenoAPN = DefAPN;
  s.kJmenoHostname = Hostname;
  core::TfNastav options(this);
  core::FormBuilt(&options);  // as the options window is, before its values
  options.NaplnOvlPrvky();
  // Opens the options straight on the SIM page; if either widget is not found, the window opens on
  // its usual page.
  if (auto *pages = options.findChild<QTabWidget *>(QStringLiteral("PageControl1")))
    if (auto *sim = options.findChild<QWidget *>(QStringLiteral("tabEvidSim"))) pages->setCurrentWidget(sim);
  core::RunForm(options);
  // Without OK the members keep their values, and storeSettings() writes those when the window is
  // closed.
  if (!options.Ok) return;
  IpGlobalDNS = s.kJmenoIpGlobal;
  IpLokalDNS = s.kJmenoIpLokal;
  LogPing = settingIa(s.kJmenoLogPing);
  CisSitePing = quint16(s.kJmenoCisSitePing.trimmed().left(4).toUInt(nullptr, 16));
  DefAPN = s.kJmenoAPN;
  Hostname = s.kJmenoHostname;
}

// Saves the form and the copied settings under the keys that Prepare() reads, so the next opening
// starts with the same values. The card type is not among them; changeEvent() saves it.
void TfZaradSIM::storeSettings() {
  auto &s = core::Settings.ParZaradSim;
  s.kJmenoIpAdresa = eIpAddr_->Text();
  s.kJmenoTelCis = eTelNumber_->text();
  s.kJmenoSimPIN = eSimPin_->text();
  s.kJmenoCS1 = eCS1_->text();
  s.kJmenoTimeOut = eTrafTout_->text();
  s.kJmenoDataLimit = eDataLimit_->text();
  // Saved as an index, with -1 for no selection, which Prepare() turns back into a default or an
  // empty choice.
  s.kJmenoHlasVyp = QString::number(cbHlasVypadku_->currentIndex());
  s.kJmenoPocUcObdobi = eAccStart_->text();
  s.kJmenoStavSim = QString::number(cStavSim_->currentIndex());
  s.kJmenoUzivatel = QString::number(cUzivatel_->currentIndex());
  s.kJmenoIpGlobal = IpGlobalDNS;
  s.kJmenoIpLokal = IpLokalDNS;
  s.kJmenoLogPing = QString::number(LogPing);
  s.kJmenoCisSitePing = hex4(CisSitePing);
  s.kJmenoAPN = DefAPN;
  s.kJmenoHostname = Hostname;
}

// Stop is set first, so that a run still under way ends instead of working on for a closed window.
void TfZaradSIM::closeEvent(QCloseEvent *event) {
  Stop = true;
  storeSettings();
  QDialog::closeEvent(event);
}

// Esc calls reject() directly, so the same has to be done here as in closeEvent(). Saving twice
// does no harm, as the same values are written.
void TfZaradSIM::reject() {
  Stop = true;
  storeSettings();
  QDialog::reject();
}

// Opens the window with the station link set for the line-up and puts the link back afterwards.
void ShowSimLineUp() {
  core::ShowWait(Tr("Connecting to SQL server..."));
  core::DelayMs(200);
  qlink::CarrierWatch = false;
  // Remembered so that it can be put back at the end; without a MonCom object there is nothing to
  // change or restore.
  const quint8 type = qlink::MonCom ? qlink::MonCom->TypZpravyTerm : 0;
  if (qlink::MonCom) qlink::MonCom->TypZpravyTerm = 3;
  {
    // The inner block destroys the window before the link settings are put back.
    TfZaradSIM window(core::DialogOwner());
    // The result is not needed: the window opens even when the lists could not be loaded, so the
    // operator can correct the server in its settings.
    window.Prepare();
    if (window.OpeningLeft) {
      // Handled: the next wait starts clear.
      core::WaitAborted = false;
      core::WaitEndedByUser = false;
    } else {
      core::RunForm(window);
    }
  }
  if (qlink::MonCom) qlink::MonCom->TypZpravyTerm = type;
  qlink::CarrierWatch = true;
}

}  // namespace maintenance
