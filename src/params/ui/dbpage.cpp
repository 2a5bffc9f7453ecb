/*
 * Shows the current database record in a form and writes edits back, for the page itself and for
 * the part of the editor that loads, stores and steps through records. ShowDbRecordInEditor()
 * fills the page, then tries to load the record's parameters; the outcome stays in ParamVFOk,
 * which later decides whether SaveEditorToDb() stores the parameter image or the plain address
 * rows. MoveToDbRecord() saves the record shown before it loads its neighbour. A store checks the
 * coordinates and collects the address rows before it changes anything. The last-shown texts serve
 * change detection without the database, while DiffersFromRecord() compares with the record
 * itself.
 */
#include "params/ui/dbpage.h"

#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/stringgridmodel.h"
#include "controls/ui/keychar.h"
#include "core/dialoghost.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "network/stationtables.h"
#include "params/addrtable.h"
#include "params/bcstorage.h"
#include "params/configread.h"
#include "params/dbstore.h"
#include "params/imagefromdb.h"
#include "params/moduletable.h"
#include "params/paramgrid.h"
#include "params/portprotocol.h"
#include "params/stationimage.h"
#include "params/ui/tfeditadr.h"
#include "params/ui/tfparam.h"
#include "params/ui/tstringgrid1.h"

namespace params {

namespace {
// Open pages in the order they were made. The constructor appends and the destructor removes, so
// last() is the newest page still alive.
QList<TDbPage *> &openPages() {
  static QList<TDbPage *> pages;
  return pages;
}

using core::Tr;

// The masked date as the record holds it: day and month of one or two
// digits, the year of four; anything else is not a date.
bool dateForMask(const QString &stored, QString &shown) {
  // The shape alone decides: 3.7.2021 matches, 3.7.21 and 2021-07-03 do not. When there is no
  // match, the output text is left untouched.
  static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
  const QRegularExpressionMatch m = re.match(stored.trimmed());
  if (!m.hasMatch()) return false;
  // The date field's mask has fixed places for two-digit days and months, so 3.7.2021 must become
  // 03.07.2021 or its digits would land in the wrong places.
  shown = m.captured(1).rightJustified(2, u'0') + u'.' + m.captured(2).rightJustified(2, u'0') + u'.' +
          m.captured(3);
  return true;
}

// The user emptied the date: the field holds no digit while the record
// holds a date it showed. A stored text the field could not show (and so
// shows empty) is not taken away.
bool dateEmptied(const QString &shown, const QString &stored) {
  // Only the yes or no of dateForMask() matters here. An empty field over a stored 3.7.2021 gives
  // true; over a stored 2021-07-03, which the field could not show, it gives false.
  QString unused;
  return std::none_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isDigit(); }) &&
         dateForMask(stored, unused);
}
}  // namespace

// Members are initialised in the order the header declares them, so groupAntena_ must stay
// declared before the antenna controls that take it as their parent. The name strings matter
// beyond this class: the print-out and the editor find these controls by them, for example
// "eNazev" and "butModul".
TDbPage::TDbPage(QWidget *parent)
    : QWidget(parent),
      eHlavniNazev_(core::Named<QLineEdit>(this, u"eHlavniNazev")),
      labNazev_(core::Named<QLabel>(this, u"labNazev")),
      eNazev_(core::Named<QLineEdit>(this, u"eNazev")),
      labZkratka_(core::Named<QLabel>(this, u"labZkratka")),
      eZkratka_(core::Named<QLineEdit>(this, u"eZkratka")),
      labPoloha_(core::Named<QLabel>(this, u"labPoloha")),
      labSevSir_(core::Named<QLabel>(this, u"labSevSir")),
      ePoloha_ss_(core::Named<QLineEdit>(this, u"ePoloha_ss")),
      labVychDel_(core::Named<QLabel>(this, u"labVychDel")),
      ePoloha_vd_(core::Named<QLineEdit>(this, u"ePoloha_vd")),
      labVyska_(core::Named<QLabel>(this, u"labVyska")),
      eNadm_vyska_(core::Named<QLineEdit>(this, u"eNadm_vyska")),
      labVyskaM_(core::Named<QLabel>(this, u"labVyskaM")),
      groupAntena_(core::Named<QGroupBox>(this, u"groupAntena")),
      labTypAnteny_(core::Named<QLabel>(groupAntena_, u"labTypAnteny")),
      eTYP_ANTENY_(core::Named<QLineEdit>(groupAntena_, u"eTYP_ANTENY")),
      labVyskaAnteny_(core::Named<QLabel>(groupAntena_, u"labVyskaAnteny")),
      eVYS_ANTENY_(core::Named<QLineEdit>(groupAntena_, u"eVYS_ANTENY")),
      labMetru_(core::Named<QLabel>(groupAntena_, u"labMetru")),
      labSmerAnteny_(core::Named<QLabel>(groupAntena_, u"labSmerAnteny")),
      eSMER_ANTEN_(core::Named<QLineEdit>(groupAntena_, u"eSMER_ANTEN")),
      labDevPort_(core::Named<QLabel>(this, u"labDevPort")),
      eDevPort_(core::Named<QLineEdit>(this, u"eDevPort")),
      labDatum_(core::Named<QLabel>(this, u"labDatum")),
      eDatum_(core::Named<QLineEdit>(this, u"eDatum")),
      labPoznamka_(core::Named<QLabel>(this, u"labPoznamka")),
      ePoznamka_(core::Named<QLineEdit>(this, u"ePoznamka")),
      tlPred_(core::Named<QPushButton>(this, u"tlPred")),
      tlNasled_(core::Named<QPushButton>(this, u"tlNasled")),
      butModul_(core::Named<QPushButton>(this, u"butModul")),
      lDatabase_(core::Named<QLabel>(this, u"lDatabase")),
      lDatabaseDetails_(core::Named<QLabel>(this, u"lDatabaseDetails")) {
  eHlavniNazev_->setReadOnly(true);
  QFont big = eHlavniNazev_->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.3);
  eHlavniNazev_->setFont(big);
  labNazev_->setText(QStringLiteral("Name"));
  labZkratka_->setText(QStringLiteral("Shortcut"));
  labPoloha_->setText(QStringLiteral("Position"));
  labSevSir_->setText(QStringLiteral("latitude"));
  labVychDel_->setText(QStringLiteral("longitude"));
  labVyska_->setText(QStringLiteral("Height"));
  labVyskaM_->setText(QStringLiteral("m."));
  groupAntena_->setTitle(QStringLiteral("Antenna"));
  labTypAnteny_->setText(QStringLiteral("Type"));
  labVyskaAnteny_->setText(QStringLiteral("Height"));
  labMetru_->setText(QStringLiteral("m"));
  labSmerAnteny_->setText(QStringLiteral("Direction"));
  labDevPort_->setText(QStringLiteral("Port device"));
  labDatum_->setText(QStringLiteral("Date"));
  labPoznamka_->setText(QStringLiteral("Remarks:"));
  tlPred_->setText(QStringLiteral("<"));
  tlNasled_->setText(QStringLiteral(">"));
  // Filled from the record's ZP section for information only; neither the save nor the change
  // checks look at it.
  eDevPort_->setReadOnly(true);
  // The station file keeps its texts as 8-bit text.
  for (QLineEdit *e :
       {eNazev_, eZkratka_, eNadm_vyska_, eTYP_ANTENY_, eVYS_ANTENY_, eSMER_ANTEN_, ePoznamka_})
    controls::KeepToCodePage(e);
  // Degrees, minutes, seconds and the hemisphere letter.
  for (QLineEdit *e : {ePoloha_ss_, ePoloha_vd_}) {
    // In a Qt mask 0 and n are optional places and the character after the semicolon stands for an
    // empty one, here a space. An empty field therefore still holds its separators, and
    // displayText() keeps the blanks in place where text() drops them.
    e->setInputMask(QStringLiteral("00°00'00n''; "));
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00°00'00W''")) + 24);
  }
  eDatum_->setInputMask(QStringLiteral("00.00.0000; "));
  eDatum_->setMinimumWidth(eDatum_->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + 24);
  lDatabaseDetails_->setTextFormat(Qt::PlainText);

  auto *grid = new QGridLayout;
  int row = 0;
  // Puts one labelled row into the grid and moves row on, which it captures by reference. With a
  // unit label the edit takes column 1 and the unit column 2, and span is ignored; otherwise the
  // edit covers span columns from column 1.
  const auto line = [&](QLabel *label, QWidget *edit, QWidget *unit = nullptr, int span = 3) {
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1, 1, unit ? 1 : span);
    if (unit) grid->addWidget(unit, row, 2);
    ++row;
  };
  line(labNazev_, eNazev_);
  line(labZkratka_, eZkratka_);
  grid->addWidget(labPoloha_, row++, 0);
  line(labSevSir_, ePoloha_ss_, nullptr, 1);
  line(labVychDel_, ePoloha_vd_, nullptr, 1);
  line(labVyska_, eNadm_vyska_, labVyskaM_);
  {
    auto *g = new QGridLayout(groupAntena_);
    g->addWidget(labTypAnteny_, 0, 0);
    g->addWidget(eTYP_ANTENY_, 0, 1, 1, 2);
    g->addWidget(labVyskaAnteny_, 1, 0);
    g->addWidget(eVYS_ANTENY_, 1, 1);
    g->addWidget(labMetru_, 1, 2);
    g->addWidget(labSmerAnteny_, 2, 0);
    g->addWidget(eSMER_ANTEN_, 2, 1, 1, 2);
    labTypAnteny_->setBuddy(eTYP_ANTENY_);
    labVyskaAnteny_->setBuddy(eVYS_ANTENY_);
    labSmerAnteny_->setBuddy(eSMER_ANTEN_);
  }
  grid->addWidget(groupAntena_, row++, 0, 1, 4);
  line(labDevPort_, eDevPort_);
  line(labDatum_, eDatum_, nullptr, 1);
  line(labPoznamka_, ePoznamka_);
  // Column 3 takes the spare width, so edits spanning three columns grow with the window while the
  // positions and the date, with a span of 1, stay narrow.
  grid->setColumnStretch(3, 1);

  // The record's fields scroll when the window is lower than they need,
  // rather than being squeezed below a usable height.
  auto *content = new QWidget;
  // Adding the controls to layouts under this box makes content their parent instead of the page.
  // Lookups with findChild() on the page still reach them, because that search goes through all
  // levels.
  auto *box = new QVBoxLayout(content);
  box->setContentsMargins(0, 0, 0, 0);
  auto *head = new QHBoxLayout;
  head->addWidget(tlPred_);
  head->addWidget(eHlavniNazev_, 1);
  head->addWidget(tlNasled_);
  box->addLayout(head);
  box->addLayout(grid);
  butModul_->setText(QStringLiteral("Modul ???"));
  {
    auto *moduleRow = new QHBoxLayout;
    moduleRow->addWidget(butModul_);
    moduleRow->addStretch(1);
    box->addLayout(moduleRow);
  }
  box->addWidget(lDatabase_);
  box->addWidget(lDatabaseDetails_);
  box->addStretch(1);
  auto *scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("sbObec"));
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the content follow the width of the view; without it the form would keep its own size and
  // not stretch.
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  auto *page = new QVBoxLayout(this);
  page->addWidget(scroll);
  openPages().append(this);
  // The page opened last becomes the one whose name and shortcut are used through
  // StationNameFields.
  SetStationNameFields(this);
}

TDbPage::~TDbPage() {
  // The newest editor still open takes the name fields over.
  openPages().removeAll(this);
  // The page has already left the list, so last() cannot return the object being destroyed. With
  // pages A and B open, closing B hands over to A, while closing A leaves B in place. The last
  // page to close leaves nullptr.
  if (CurrentStationNameFields() == this)
    SetStationNameFields(openPages().isEmpty() ? nullptr : openPages().last());
}

void TDbPage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The filter is installed on showing because the page may not yet sit in its final window when
  // it is constructed. watching_ keeps later shows from installing it again, and a page that is
  // itself the window is not watched.
  if (!watching_ && window() != this) {
    window()->installEventFilter(this);
    watching_ = true;
  }
}

// Only observes, the event goes on as usual. After an activation FieldsChanged() counts from the
// texts shown at that moment, while DiffersFromRecord() still sees earlier edits that were not
// saved.
bool TDbPage::eventFilter(QObject *watched, QEvent *event) {
  if (watched == window() && event->type() == QEvent::WindowActivate) TakeShownTexts();
  return QWidget::eventFilter(watched, event);
}

QString TDbPage::StationName() const { return eNazev_->text(); }
QString TDbPage::Name() const { return eNazev_->text(); }
void TDbPage::SetName(const QString &text) { eNazev_->setText(text); }
QString TDbPage::Shortcut() const { return eZkratka_->text(); }
void TDbPage::SetShortcut(const QString &text) { eZkratka_->setText(text); }

namespace {
// 3.7.2021 and 03.07.2021 are the same day.
bool sameDate(const QString &a, const QString &b) {
  const QDate x = QDate::fromString(a.trimmed(), QStringLiteral("d.M.yyyy"));
  const QDate y = QDate::fromString(b.trimmed(), QStringLiteral("d.M.yyyy"));
  // An unreadable text equals nothing, not even another unreadable one; testing x is enough, since
  // an invalid y cannot equal a valid x.
  return x.isValid() && x == y;
}
}  // namespace

// Without a current record there is nothing to differ from. The fields checked are those
// SaveRecordFieldsToDb() writes, so a field added there belongs here as well.
bool TDbPage::DiffersFromRecord(network::TDBXML &db) const {
  if (db.Count() == 0 || db.Eof()) return false;
  // Trimming applies to the stored side only: a stored "Abc " equals a shown "Abc", but a blank
  // typed at the end of the field is a difference. It is asked for just where ShowRecordFields()
  // trims.
  const auto differs = [&](const char *field, const QString &value, bool trimmed = false) {
    const QString stored = db.GetPol("ZM", field);
    return (trimmed ? stored.trimmed() : stored) != value;
  };
  // Positions are compared without blanks, so mere spacing in the stored text is not taken for an
  // edit.
  const auto blanks = [](QString t) { return t.remove(u' '); };
  // displayText() keeps the empty places of the mask: a day typed as one digit reads "3 .07.2021"
  // here, where text() would close the gap.
  const QString date = eDatum_->displayText().trimmed();
  return differs("NAZEV", eNazev_->text(), true) || differs("ZKRATKA", eZkratka_->text(), true) ||
         blanks(db.GetPol("ZM", "POLOHA_VD")) != blanks(CoordStoreText(ePoloha_vd_->displayText())) ||
         blanks(db.GetPol("ZM", "POLOHA_SS")) != blanks(CoordStoreText(ePoloha_ss_->displayText())) ||
         differs("NADM_VYSKA", eNadm_vyska_->text()) || differs("TYP_ANTENY", eTYP_ANTENY_->text(), true) ||
         differs("VYS_ANTENY", eVYS_ANTENY_->text()) || differs("SMER_ANTEN", eSMER_ANTEN_->text()) ||
         (DateStoreAllowed(date) && differs("DATUM", date) && !sameDate(db.GetPol("ZM", "DATUM"), date)) ||
         dateEmptied(date, db.GetPol("ZM", "DATUM")) || differs("POZNAMKA", ePoznamka_->text(), true);
}

// The last-shown texts stay as they were, so a tracked field that held text counts as changed in
// FieldsChanged() until TakeShownTexts() runs.
void TDbPage::ClearForNewStation() {
  for (QLineEdit *e : {eZkratka_, eNazev_, ePoloha_ss_, ePoloha_vd_, eNadm_vyska_, eTYP_ANTENY_, eVYS_ANTENY_,
                       eSMER_ANTEN_, eDevPort_, ePoznamka_})
    e->clear();
}

// Needs no database: both sides are what text() gave, now and at the last TakeShownTexts(). The
// two methods must cover the same fields.
bool TDbPage::FieldsChanged() const {
  const auto blanks = [](QString t) { return t.remove(u' '); };
  return eZkratka_->text() != ZkratkaOld || eNazev_->text() != NazevOld ||
         blanks(ePoloha_vd_->text()) != blanks(PolohaVDOld) ||
         blanks(ePoloha_ss_->text()) != blanks(PolohaSSOld) || eNadm_vyska_->text() != NadmVysOld ||
         eTYP_ANTENY_->text() != TypAntenyOld || eVYS_ANTENY_->text() != VysAntenyOld ||
         eSMER_ANTEN_->text() != SmerAntenyOld || eDatum_->text() != DatumOld ||
         ePoznamka_->text() != PoznOld;
}

void TDbPage::TakeShownTexts() {
  ZkratkaOld = eZkratka_->text();
  NazevOld = eNazev_->text();
  PolohaVDOld = ePoloha_vd_->text();
  PolohaSSOld = ePoloha_ss_->text();
  NadmVysOld = eNadm_vyska_->text();
  TypAntenyOld = eTYP_ANTENY_->text();
  VysAntenyOld = eVYS_ANTENY_->text();
  SmerAntenyOld = eSMER_ANTEN_->text();
  DatumOld = eDatum_->text();
  PoznOld = ePoznamka_->text();
}

void TDbPage::ShowRecordFields(network::TDBXML &db) {
  eNazev_->setText(db.GetPol("ZM", "NAZEV").trimmed());
  eZkratka_->setText(db.GetPol("ZM", "ZKRATKA").trimmed());
  // Positions are converted for display here; the save and the comparison turn the shown text back
  // with CoordStoreText() rather than using it directly.
  ePoloha_vd_->setText(core::FormatCoordDms(db.GetPol("ZM", "POLOHA_VD")));
  ePoloha_ss_->setText(core::FormatCoordDms(db.GetPol("ZM", "POLOHA_SS")));
  eNadm_vyska_->setText(db.GetPol("ZM", "NADM_VYSKA"));
  eTYP_ANTENY_->setText(db.GetPol("ZM", "TYP_ANTENY").trimmed());
  eVYS_ANTENY_->setText(db.GetPol("ZM", "VYS_ANTENY"));
  eSMER_ANTEN_->setText(db.GetPol("ZM", "SMER_ANTEN"));
  eDevPort_->setText(db.GetPol("ZP", "ZARIZENI"));
  const QString date = db.GetPol("ZM", "DATUM");
  QString shown;
  // Three cases: a blank date clears the field silently, a date of the right shape is shown
  // padded, and any other text clears the field with a message. In the last case dateEmptied()
  // does not take the empty field for a removal.
  if (date.trimmed().isEmpty()) {
    eDatum_->clear();
  } else if (dateForMask(date, shown)) {
    eDatum_->setText(shown);
  } else {
    eDatum_->clear();
    core::ShowError(Tr("Invalid date format"));
  }
  ePoznamka_->setText(db.GetPol("ZM", "POZNAMKA").trimmed());
  // Must follow the last tracked field set above; taken earlier, the fields filled after it would
  // look like edits.
  TakeShownTexts();
  eHlavniNazev_->setText(u' ' + eNazev_->text());
}

// Latitude is tested first, so when both positions are off the latitude field is returned. The
// flag passed along tells latitude from longitude.
QLineEdit *TDbPage::CoordOutOfRange() const {
  if (!core::CoordInRange(ePoloha_ss_->displayText(), true)) return ePoloha_ss_;
  if (!core::CoordInRange(ePoloha_vd_->displayText(), false)) return ePoloha_vd_;
  return nullptr;
}

// Changes the current record but does not post it; that is left to the caller. False means that
// nothing was written, either because there is no record or because no field differed.
bool TDbPage::SaveRecordFieldsToDb(network::TDBXML &db) {
  if (db.Count() == 0 || db.Eof()) return false;
  db.Edit();
  bool written = false;
  // Fields shown trimmed are compared trimmed: showing a record changes nothing.
  const auto put = [&](const char *field, const QString &value, bool trimmed = false) {
    // Equal values are skipped, so opening and saving a record does not report a write. The value
    // stored is the field's text, untrimmed.
    const QString stored = db.GetPol("ZM", field);
    if ((trimmed ? stored.trimmed() : stored) == value) return;
    db.SetPol("ZM", field, value);
    written = true;
  };
  put("NAZEV", eNazev_->text(), true);
  put("ZKRATKA", eZkratka_->text(), true);
  put("POLOHA_VD", CoordStoreText(ePoloha_vd_->displayText()));
  put("POLOHA_SS", CoordStoreText(ePoloha_ss_->displayText()));
  put("NADM_VYSKA", eNadm_vyska_->text());
  put("TYP_ANTENY", eTYP_ANTENY_->text(), true);
  put("VYS_ANTENY", eVYS_ANTENY_->text());
  put("SMER_ANTEN", eSMER_ANTEN_->text());
  // A date that may be stored is put, an emptied one is removed, and anything else, such as a
  // half-typed date, leaves the stored date alone.
  if (const QString date = eDatum_->displayText().trimmed(); DateStoreAllowed(date)) {
    put("DATUM", date);
  } else if (dateEmptied(date, db.GetPol("ZM", "DATUM"))) {
    // An emptied date is removed, not kept as it was.
    written = db.RemovePol("ZM", "DATUM") || written;
  }
  put("POZNAMKA", ePoznamka_->text(), true);
  return written;
}

// --- the editor's side of the page

TDbPage *TfParam::DbPage() const { return dbPage_; }

// Null selects the page's own database, so EcDbf stays usable without a null check. Another
// database is held as a plain pointer and must outlive its use here.
void TfParam::SetEcDbf(network::TDBXML *db) { dbPage_->EcDbf = db ? db : &dbPage_->OwnEcDbf; }

// Null stands for "no active database", so callers test the result before use.
network::TDBXML *TfParam::ecDbf() const { return dbPage_->EcDbf->Active() ? dbPage_->EcDbf : nullptr; }

network::TDBXML *TfParam::readEcDbf() const {
  // The editor's own database holds only empty configurations made from the
  // image, which no record is to be compared with.
  return dbPage_->EcDbf == &dbPage_->OwnEcDbf ? nullptr : ecDbf();
}

void TfParam::ShowEditStationTitle() { setWindowTitle(core::TranslateText(QStringLiteral("Edit station"))); }

// Clears what belonged to the previous record, fills the page, then either loads the parameters
// and fills the editor's pages, or hides those pages and shows the addresses straight from the
// record. keepLoaded makes the blocks as they then stand the state that counts as read, on both
// paths.
void TfParam::ShowDbRecordInEditor(network::TDBXML &db, bool showDiffs, bool keepLoaded, bool loadBc) {
  // Kept alive for the whole load, so that a description file missing for several tables is
  // reported once.
  const TParFileReports reports;
  changedPastCopies_ = false;
  blockEdited_ = false;
  EditAddressOffer().PotentialNewNa = 0;  // an offer of the record shown before
  StationImage.FeatureLength = 0;
  FillRecords().ClockParamPos = 0;
  pages_.Visible[QStringLiteral("tlacVlastnosti")] = false;
  // With no record every sheet is hidden and the function ends before the page's fields or
  // databases are touched.
  if (db.Count() == 0 || db.Eof()) {
    for (auto it = sheets_.cbegin(); it != sheets_.cend(); ++it) pages_.Visible[it.key()] = false;
    if (auto *init = findChild<QPushButton *>(QStringLiteral("butInit"))) init->setEnabled(false);
    applyPages();
    return;
  }
  pages_.Visible[QStringLiteral("tlacObec")] = true;
  // Filling the controls from code must not pass for the user's edits; tracking is switched on
  // again once everything is shown.
  dbPage_->SledovatModifikaci = false;
  dbPage_->ShowRecordFields(db);
  SetEditStationCaption(dbPage_->Name());
  pages_.Captions[QStringLiteral("tlacAdresy")] = core::TranslateText(QStringLiteral("&ADDR "));

  // Stays false unless the load below succeeds, so a record whose parameters did not load is not
  // later overwritten with an image that is not its own.
  dbPage_->ParamVFOk = false;
  int module = 0;
  QStringList missing;
  // The tables of the record shown before are no default for this one.
  StationImage.RelayTables = {};
  StationImage.RouteTables = {};
  // A type the module table lacks is no type: its record is never read as
  // the table's first type.
  const bool typed = db.GetModuleId(module) && module > 0 && FindModuleEntry(quint32(module)) > 0;
  // The type test comes first, so LoadImageFromDb() is not tried for a record of unknown type.
  if (typed && LoadImageFromDb(db, true, &missing)) {
    Q_UNUSED(showDiffs);  // the database-mode grids keep no station values to compare with
    dbPage_->ParamVFOk = true;
    {
      QStringList basic, ports;
      MissingParamLines(missing, basic, ports);
      SetMissingParams(basic, ports);
    }
    pages_.Visible[QStringLiteral("tlacAdrDbf")] = false;
    if (loadBc) LoadBcFromDb(BcInfo, db);
    // Done before the pages are filled, so the image as loaded from the record is what counts as
    // read.
    if (keepLoaded) TakeBlocksAsRead();
    FillAllPages(false);
    // FindModuleEntry() counts from 1 and gives 0 for an unknown type, hence the minus one: entry
    // 1 is ModuleTable[0].
    const int entry = FindModuleEntry(quint32(module));
    if (auto *relay = findChild<QPushButton *>(QStringLiteral("butRetrTab")))
      relay->setEnabled(entry > 0 && ModuleTable[size_t(entry - 1)].TypRetrTab != tabZadna);
    if (auto *mod = findChild<QPushButton *>(QStringLiteral("butModul")))
      mod->setText(core::TranslateText(QStringLiteral("Modul ")) +
                   (entry > 0 ? ModuleTable[size_t(entry - 1)].modname : QString()));
  } else {
    for (const QString &sheet :
         {u"tlacAdresy"_qs, u"tlacVF"_qs, u"tETH"_qs, u"tlacCio"_qs, u"tlacVlastnosti"_qs})
      pages_.Visible[sheet] = false;
    for (int n = 1; n <= 6; ++n) pages_.Visible[QStringLiteral("tlacCom%1").arg(n)] = false;
    // Nothing shown for this record may go on reading the type of the record
    // shown before.
    if (!typed) BasicConfigBlock[ModuleTypeIdByte - 1] = 0;
    // A record whose parameters cannot be loaded is no change either.
    if (keepLoaded) TakeBlocksAsRead();
    // These rows are the only address data to edit when no image is loaded; SaveEditorToDb()
    // stores them if they differ from ShownAddressRows.
    ShowDatabaseAddresses(db);
    if (auto *mod = findChild<QPushButton *>(QStringLiteral("butModul")))
      mod->setText(core::TranslateText(QStringLiteral("Modul ???")));
  }
  applyPages();
  NazevVF_->setCurrentWidget(dbPage_);
  dbPage_->SledovatModifikaci = true;
  // Every record shown returns to the page's own database, emptied and then filled with the
  // module's ports if the image loaded. An opener that wants another database must therefore call
  // SetEcDbf() after this function.
  dbPage_->EcDbf = &dbPage_->OwnEcDbf;
  dbPage_->OwnEcDbf.Clear();
  if (dbPage_->ParamVFOk) CurrentExtConfigView().WriteModulePortsToDbxml(dbPage_->OwnEcDbf, false, true);
}

// No record also gives true, since there is no position to store. On false the offending field has
// been brought forward and selected, and error, if given, holds the text to show.
bool TfParam::recordCoordinatesInRange(network::TDBXML &db, QString *error) {
  if (db.Count() == 0 || db.Eof()) return true;
  QLineEdit *field = dbPage_->CoordOutOfRange();
  if (!field) return true;
  if (error) *error = Tr("Value out of range.");
  // The window gives the focus back to the field when the message closes.
  NazevVF_->setCurrentWidget(dbPage_);
  field->setFocus();
  field->selectAll();
  return false;
}

// Stores the whole editor into the current record. Both early checks run before the record is
// touched. With postIt false the changes stay unposted, so the caller can decide whether a post is
// worthwhile.
bool TfParam::SaveEditorToDb(network::TDBXML &db, bool postIt, QString *error) {
  // A position off the globe stores nothing: the record stays shown.
  if (!recordCoordinatesInRange(db, error)) return false;
  // The address rows first: rows that are no addresses leave the record as
  // it was.
  QList<TDbAddressRow> rows = DbAddressRows();
  // A cell refused as the store took the focus: said once, by the store.
  if (const QString why = grids_.value(QStringLiteral("GridAdrDbf"))->TakeRefusal(); !why.isEmpty()) {
    if (error) *error = why;
    return false;
  }
  if (!dbPage_->ParamVFOk && db.Count() > 0 && !db.Eof() && rows != dbPage_->ShownAddressRows) {
    // Reached only when no image is loaded and the rows were really changed; with an image, the
    // addresses are part of what SaveImageToDb() stores.
    db.Edit();
    if (!SaveDbAddressRows(db, rows, dbPage_->ShownAddressRows, error)) return false;
    // The rows now show the entries they went into.
    for (qsizetype i = 0; i < rows.size() && i + 1 < pages_.DbAddrRowEntry.size(); ++i)
      pages_.DbAddrRowEntry[i + 1] = rows[i].Entry;
    // The stored rows become the new reference, so saving again without edits skips them. List row
    // 0 belongs to grid row 1, because the grid's first row is its heading.
    dbPage_->ShownAddressRows = rows;
  }
  // The result is not needed: it tells whether a field was written, not whether something failed.
  dbPage_->SaveRecordFieldsToDb(db);
  db.Edit();
  if (dbPage_->ParamVFOk &&
      !SaveImageToDb(false, db, dbPage_->EcDbf->Active() ? dbPage_->EcDbf : nullptr, error))
    return false;
  // The caller shows why: the database does not.
  return !postIt || db.Post(error);
}

namespace {
// Everything the current record holds, to tell whether a store changed it.
QStringList recordContent(network::TDBXML &db) {
  // The time stamp is part of the content, so a change of it alone counts as a change of the
  // record.
  QStringList all{db.GetTimeStamp()}, sections;
  db.VyberSeznamSekci(sections);
  for (const QString &section : std::as_const(sections)) {
    QStringList names, values;
    db.VyberSeznam(section.toLatin1(), names, values);
    all << section << names << values;
  }
  return all;
}
}  // namespace

QList<TDbAddressRow> TfParam::DbAddressRows() {
  QList<TDbAddressRow> rows;
  // Text still in an open cell editor is not yet in the model; without the commit the last typed
  // address would be missed.
  if (TStringGrid1 *view = grids_.value(QStringLiteral("GridAdrDbf"))) view->CommitEdit();
  if (TParamGrid *grid = pages_.Grid(QStringLiteral("GridAdrDbf"))) {
    const controls::StringGridModel *c = grid->Cells();
    // Row 0 is the heading. Each row carries the record entry it came from, and value() gives a
    // default where no entry is noted.
    for (int r = 1; r < c->RowCount() && r <= MaxAddrEntries; ++r)
      rows.append({c->Cell(0, r), c->Cell(1, r), c->Cell(2, r), pages_.DbAddrRowEntry.value(r)});
  }
  return rows;
}

// Saves the record shown, then shows the one step places away, going round at both ends. A
// position out of range stops the move.
void TfParam::MoveToDbRecord(network::TDBXML &db, int step) {
  if (db.Count() == 0) return;  // every record erased: nowhere to go
  BylaZmena = true;
  QString error;
  if (!recordCoordinatesInRange(db, &error)) {
    core::ShowError(error);
    return;
  }
  // The record's parameters are stored too, not only the page's fields;
  // the file is saved only when the record changed.
  const QStringList before = recordContent(db);
  // The address table goes into the image first, because the save below stores the image.
  if (dbPage_->ParamVFOk) EncodeAddrTable();
  // Not posted here: the comparison below decides that, so paging through unchanged records does
  // not write the file.
  if (!SaveEditorToDb(db, false, &error)) {
    // With parameters loaded the move goes on after this message; without them it ends here.
    core::ShowError(error);
    // Address rows that are no addresses stored nothing: the record stays
    // shown to be put right.
    if (!dbPage_->ParamVFOk) return;
  } else if (recordContent(db) != before) {
    db.Post();  // a failure is shown by the database
  }
  const int count = db.Count();
  if (count == 0) return;
  // Positions count from 1. With 5 records, a step of 1 from 5 gives 6 and so 1, and a step of -1
  // from 1 gives 0 and so 5. A longer step past an end also lands on the first or last record, not
  // on a remainder.
  int pos = db.StationIndex() + 1;
  pos = pos + step;
  if (pos < 1) pos = count;
  if (pos > count) pos = 1;
  // MoveBy() is relative, so the move starts from the first record: position 3 is two steps on.
  db.First();
  db.MoveBy(pos - 1);
  ShowDbRecordInEditor(db, false, true, true);
}

}  // namespace params
