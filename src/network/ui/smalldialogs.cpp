/*
 * Builds the small modal dialogs of the main window and hands their results back. Each constructor
 * creates its widgets under fixed object names, lays them out and ends with core::FormBuilt, and
 * an OK handler checks the input before it stores a result and accepts. Coordinates are typed into
 * masked fields, checked by CoordEditInRange and read out through DotsOf. EnterReferencePoint and
 * ChooseMapSettings wrap a whole run: they build a form, show it and copy its values to the caller
 * only when Vystup was set, so a cancelled form changes none of the caller's variables.
 */
#include "network/ui/smalldialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ui/tnumedit.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "network/stationinfo.h"

namespace network {

namespace {

using core::Tr;

// "&Ok" and "&Cancel" under the form.
QHBoxLayout *OkCancel(QDialog *d, QPushButton *ok, QPushButton *cancel) {
  ok->setText(QStringLiteral("&Ok"));
  cancel->setText(QStringLiteral("&Cancel"));
  ok->setDefault(true);
  // Only Cancel is wired here. Each form connects OK itself, because it has input to check before
  // accept().
  QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  auto *row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

// Two digits each for degrees, minutes and seconds, with the signs between them fixed. The
// character after the semicolon makes an untyped place show as a space.
const QString kCoordMask = QStringLiteral("99°99'99''; ");

// The mask has to be set before the text: it spreads the six digits over its places, so "000000"
// shows as 00°00'00''.
QLineEdit *CoordEdit(QWidget *parent, QStringView name) {
  auto *e = core::Named<QLineEdit>(parent, name);
  e->setInputMask(kCoordMask);
  e->setText(QStringLiteral("000000"));
  e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00°00'00''")) + 24);
  return e;
}

// As shown: text() drops the blanks of an edited field and shifts the
// fields after it.
QString DotsOf(const QLineEdit *e) { return core::CoordDotsOfShown(e->displayText()); }

}  // namespace

// Shows one message at a time: callers chain the calls with ||, so the first field that fails
// stops the checks and keeps the focus.
bool CoordEditInRange(QLineEdit *edit, bool latitude) {
  if (core::CoordInRange(edit->displayText(), latitude)) return true;
  core::ShowError(Tr(u"Value out of range."));
  edit->setFocus();
  edit->selectAll();
  return false;
}

// --- "Add station"

TfPridatNStanic::TfPridatNStanic(QWidget *parent)
    : QDialog(parent),
      ePocet_(core::Named<controls::TNumEdit>(this, u"ePocet")),
      Ok_(core::Named<QPushButton>(this, u"Button1")),
      Storno_(core::Named<QPushButton>(this, u"Button2")) {
  setObjectName(QStringLiteral("fPridatNStanic"));
  setWindowTitle(QStringLiteral("Add station"));
  // The limits and the starting 1 leave an emptied field as the case the OK handler has to refuse
  // itself.
  ePocet_->setMinValue(1);
  ePocet_->setMaxValue(255);
  ePocet_->setText(QStringLiteral("1"));
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Number of Stations"), ePocet_);
  auto *top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addLayout(OkCancel(this, Ok_, Storno_));
  connect(Ok_, &QPushButton::clicked, this, [this] {
    if (!controls::NoNumEditEmpty({{ePocet_, core::TranslateText(QStringLiteral("Number of Stations"))}}))
      return;
    // Written only on OK. After a cancel it still holds what it held before, which is 0 in a form
    // not confirmed yet.
    Vystup = ePocet_->Value();
    accept();
  });
  core::FormBuilt(this);
}

// The focus is set at every showing, so a form shown a second time starts in the number again and
// not on the button last pressed.
void TfPridatNStanic::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  ePocet_->setFocus();
}

// --- "Next station"

TfZadStan::TfZadStan(QWidget *parent)
    : QDialog(parent),
      EditLog_(core::Named<QLineEdit>(this, u"EditLog")),
      EditUni_(core::Named<QLineEdit>(this, u"EditUni")),
      Ok_(core::Named<QPushButton>(this, u"Button1")),
      Storno_(core::Named<QPushButton>(this, u"Button2")) {
  setObjectName(QStringLiteral("fZadStan"));
  setWindowTitle(QStringLiteral("Next station"));
  // Up to five digits; unfilled places are spaces, which text() leaves out, so an untouched field
  // reads as empty and not as 0.
  EditLog_->setInputMask(QStringLiteral("99999; "));
  EditLog_->setToolTip(QStringLiteral("Net address - input"));
  EditUni_->setInputMask(QStringLiteral("9999999; "));
  EditUni_->setToolTip(QStringLiteral("Unique address - input"));
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("IA"), EditLog_);
  form->addRow(QStringLiteral("SN"), EditUni_);
  auto *top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addLayout(OkCancel(this, Ok_, Storno_));
  connect(Ok_, &QPushButton::clicked, this, &TfZadStan::OkClick);
  core::FormBuilt(this);
}

// An empty address is let through, and the serial number is limited by its mask alone. With 65535
// the form closes; with 65536 it shows the error and stays open with the focus on the address.
void TfZadStan::OkClick() {
  // The mask takes five digits; an IA is 16 bits, and a larger one would be
  // kept wrapped as another station's address.
  if (!LogText().isEmpty() && LogText().toInt() > 65535) {
    core::ShowError(Tr(u"Interface address out of range."));
    EditLog_->setFocus();
    return;
  }
  accept();
}

QString TfZadStan::LogText() const { return EditLog_->text().trimmed(); }
QString TfZadStan::UniText() const { return EditUni_->text().trimmed(); }
void TfZadStan::SetEditsEnabled(bool on) {
  EditLog_->setEnabled(on);
  EditUni_->setEnabled(on);
}

void TfZadStan::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  EditLog_->setFocus();
}

// --- "Station information"

TFormInfoStanice::TFormInfoStanice(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormInfoStanice"));
  setWindowTitle(QStringLiteral("Station information"));
  // Both tables are indexed by Field, so a new field needs its entry at the same place in each. An
  // entry left out at the end would be a null pointer in the loop below.
  static const char16_t *const names[FieldCount] = {
      u"UNI_ADR",    u"NAZEV",      u"ZKRATKA",    u"ADRESY",     u"KMITOCET", u"POLOHA_VD", u"POLOHA_SS",
      u"NADM_VYSKA", u"TYP_ANTENY", u"VYS_ANTENY", u"SMER_ANTEN", u"POSUN",    u"POZNAMKA"};
  static const char16_t *const captions[FieldCount] = {
      u"Serial number", u"Name", u"Shortcut", u"Interfaces addresses", u"Frequency",      u"Longitude",
      u"Latitude",      u"ASL",  u"Antenna",  u"Ant. height",          u"Ant. direction", u"Offset",
      u"Remarks:"};
  auto *form = new QFormLayout(this);
  for (int i = 0; i < FieldCount; ++i) {
    values_[size_t(i)] = core::Named<QLabel>(this, names[i]);
    // Lets the user mark a value with the mouse and copy it.
    values_[size_t(i)]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    values_[size_t(i)]->setMinimumWidth(260);
    // Only the remarks may run over several lines; the other values stay on one.
    values_[size_t(i)]->setWordWrap(i == POZNAMKA);
    form->addRow(QString::fromUtf16(captions[i]), values_[size_t(i)]);
  }
  Clear();
  core::FormBuilt(this);
}

// The field is used as an index without a check, so FieldCount itself must not be passed.
void TFormInfoStanice::SetValue(Field f, const QString &text) { values_[size_t(f)]->setText(text); }

void TFormInfoStanice::Clear() {
  for (QLabel *l : values_) l->clear();
}

void TFormInfoStanice::Fill(const TStationInfo &info) {
  // Only the fixed prefix goes through the translation; the shortcut is appended as it stands.
  setWindowTitle(core::TranslateText(QStringLiteral("Station info : ")) + info.Zkratka);
  SetValue(UNI_ADR, info.UniAdr);
  SetValue(NAZEV, info.Nazev);
  SetValue(ZKRATKA, info.Zkratka);
  SetValue(ADRESY, info.Adresy);
  SetValue(KMITOCET, info.Kmitocet);
  SetValue(POLOHA_VD, info.PolohaVd);
  SetValue(POLOHA_SS, info.PolohaSs);
  SetValue(NADM_VYSKA, info.NadmVyska);
  SetValue(TYP_ANTENY, info.TypAnteny);
  SetValue(VYS_ANTENY, info.VysAnteny);
  SetValue(SMER_ANTEN, info.SmerAnten);
  SetValue(POSUN, info.Posun);
}

// --- reference point

TfZadBod::TfZadBod(QWidget *parent)
    : QDialog(parent),
      ePoloha_VD1_(CoordEdit(this, u"ePoloha_VD1")),
      ePoloha_SS1_(CoordEdit(this, u"ePoloha_SS1")),
      Ok_(core::Named<QPushButton>(this, u"Button1")),
      Storno_(core::Named<QPushButton>(this, u"Button2")) {
  setObjectName(QStringLiteral("fZadBod"));
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("longitude"), ePoloha_VD1_);
  form->addRow(QStringLiteral("latitude"), ePoloha_SS1_);
  auto *top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addLayout(OkCancel(this, Ok_, Storno_));
  connect(Ok_, &QPushButton::clicked, this, [this] {
    // Longitude is checked first, and an error there leaves the latitude unchecked until the next
    // OK. Vystup is set only when both are in range.
    if (!CoordEditInRange(ePoloha_VD1_, false) || !CoordEditInRange(ePoloha_SS1_, true)) return;
    Vystup = true;
    accept();
  });
  core::FormBuilt(this);
}

QString TfZadBod::Longitude() const { return DotsOf(ePoloha_VD1_); }
QString TfZadBod::Latitude() const { return DotsOf(ePoloha_SS1_); }

bool EnterReferencePoint(int which, core::TSouradniceMapy &corners) {
  TfZadBod form;
  form.setWindowTitle(which == 1 ? Tr(u"Enter first point") : Tr(u"Enter second point"));
  form.Vystup = false;
  core::RunForm(form);
  // Vystup decides, not a dialog code: it turns true only in the OK handler, so closing the window
  // in another way counts as a cancel.
  if (!form.Vystup) return false;
  // One call fills one corner and leaves the other as it was, so a full pair takes two calls, with
  // 1 and with 2. A number other than 1 is taken as the second point.
  if (which == 1) {
    corners.X1 = form.Longitude();
    corners.Y1 = form.Latitude();
  } else {
    corners.X2 = form.Longitude();
    corners.Y2 = form.Latitude();
  }
  return true;
}

// --- "Map setting"

TfParMapy::TfParMapy(QWidget *parent)
    : QDialog(parent),
      Poloha_(core::Named<QGroupBox>(this, u"Poloha")),
      ePoloha_SS1_(CoordEdit(Poloha_, u"ePoloha_SS1")),
      ePoloha_VD1_(CoordEdit(Poloha_, u"ePoloha_VD1")),
      ePoloha_SS2_(CoordEdit(Poloha_, u"ePoloha_SS2")),
      ePoloha_VD2_(CoordEdit(Poloha_, u"ePoloha_VD2")),
      TypPouziti_(core::Named<QGroupBox>(this, u"TypPouziti")),
      RamecMapy_(core::Named<QGroupBox>(this, u"RamecMapy")),
      Image1_(core::Named<QLabel>(RamecMapy_, u"Image1")),
      Mapa_(core::Named<QPushButton>(RamecMapy_, u"butMapa")),
      Zobrazit_(core::Named<QCheckBox>(this, u"Zobrazit")),
      Ok_(core::Named<QPushButton>(this, u"Button1")),
      Storno_(core::Named<QPushButton>(this, u"Button2")) {
  // The edits were created with Poloha_ as their parent, and the picture and its button with
  // RamecMapy_. Members are initialised in the order of their declaration, so both boxes must stay
  // declared ahead of those children.
  setObjectName(QStringLiteral("fParMapy"));
  setWindowTitle(QStringLiteral("Map setting"));
  Poloha_->setTitle(QStringLiteral("Position"));
  auto *pos = new QGridLayout(Poloha_);
  // Columns 0 and 1 hold the upper left corner, columns 2 and 3 the lower right one; each heading
  // spans its two columns.
  pos->addWidget(new QLabel(QStringLiteral("Left upper corner"), Poloha_), 0, 0, 1, 2);
  pos->addWidget(new QLabel(QStringLiteral("Latitude"), Poloha_), 1, 0);
  pos->addWidget(ePoloha_SS1_, 1, 1);
  pos->addWidget(new QLabel(QStringLiteral("Longitude"), Poloha_), 2, 0);
  pos->addWidget(ePoloha_VD1_, 2, 1);
  pos->addWidget(new QLabel(QStringLiteral("Right lower corner"), Poloha_), 0, 2, 1, 2);
  pos->addWidget(new QLabel(QStringLiteral("Latitude"), Poloha_), 1, 2);
  pos->addWidget(ePoloha_SS2_, 1, 3);
  pos->addWidget(new QLabel(QStringLiteral("Longitude"), Poloha_), 2, 2);
  pos->addWidget(ePoloha_VD2_, 2, 3);

  TypPouziti_->setTitle(QStringLiteral("Use of map"));
  auto *useBox = new QVBoxLayout(TypPouziti_);
  // The position in these tables is the number Use() returns and the settings keep, so changing
  // the order would change the meaning of stored settings.
  const char16_t *useNames[3] = {u"TypPouziti0", u"TypPouziti1", u"TypPouziti2"};
  const char16_t *useTexts[3] = {u"Watermark", u"Place station to map", u"Coordinate mean"};
  for (int i = 0; i < 3; ++i) {
    use_[size_t(i)] = core::Named<QRadioButton>(TypPouziti_, useNames[i]);
    use_[size_t(i)]->setText(QString::fromUtf16(useTexts[i]));
    useBox->addWidget(use_[size_t(i)]);
  }
  // Radio buttons of one parent exclude each other, and a click cannot clear the checked one. With
  // one checked from the start, a use is therefore always chosen.
  use_[2]->setChecked(true);

  RamecMapy_->setTitle(QStringLiteral("Map"));
  // loadPicture scales to this size, so it has to be fixed before a picture is loaded.
  Image1_->setFixedSize(200, 140);
  Image1_->setFrameShape(QFrame::Panel);
  Image1_->setAlignment(Qt::AlignCenter);
  Mapa_->setText(QStringLiteral("&Map"));
  auto *mapBox = new QVBoxLayout(RamecMapy_);
  mapBox->addWidget(Image1_);
  mapBox->addWidget(Mapa_, 0, Qt::AlignLeft);
  Zobrazit_->setText(QStringLiteral("Show map"));

  auto *middle = new QHBoxLayout;
  auto *left = new QVBoxLayout;
  left->addWidget(TypPouziti_);
  left->addWidget(Zobrazit_);
  left->addStretch();
  middle->addLayout(left);
  middle->addWidget(RamecMapy_);
  auto *top = new QVBoxLayout(this);
  top->addWidget(Poloha_);
  top->addLayout(middle);
  top->addLayout(OkCancel(this, Ok_, Storno_));

  connect(Mapa_, &QPushButton::clicked, this, &TfParMapy::MapaClick);
  connect(Ok_, &QPushButton::clicked, this, &TfParMapy::OkClick);
  connect(Storno_, &QPushButton::clicked, this, [this] { Vystup = false; });
  core::FormBuilt(this);
}

bool TfParMapy::loadPicture(const QString &path) {
  QPixmap p;
  if (!p.load(path)) return false;
  // Scaled to fit the preview without distortion: a picture of 800 x 400 becomes 200 x 100 in the
  // 200 x 140 label. After a failed load this is not reached and the preview keeps what it showed.
  Image1_->setPixmap(p.scaled(Image1_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  return true;
}

// To be called before the form is run. Without a picture the edits keep their zeros and no name is
// set; the use and the "Show map" box are taken from the settings in either case.
void TfParMapy::Prepare(const QString &picture, const core::TSouradniceMapy &corners) {
  Vystup = false;
  if (!picture.isEmpty()) {
    loadPicture(picture);  // a picture that cannot be shown still keeps its name
    RamecMapy_->setTitle(QFileInfo(picture).fileName());
    VybraneJmeno = picture;
    ZadaneSouradnice = corners;
    // X is the longitude and Y the latitude; point 1 is the upper left corner and point 2 the
    // lower right.
    ePoloha_VD1_->setText(core::FormatCoordDms(corners.X1));
    ePoloha_SS1_->setText(core::FormatCoordDms(corners.Y1));
    ePoloha_VD2_->setText(core::FormatCoordDms(corners.X2));
    ePoloha_SS2_->setText(core::FormatCoordDms(corners.Y2));
  }
  const int use = core::Settings.kPouzitiMapy;
  // A stored number outside 0 to 2 would index past the buttons, so it selects the last one: 7
  // checks "Coordinate mean".
  use_[size_t(use >= 0 && use < 3 ? use : 2)]->setChecked(true);
  Zobrazit_->setChecked(core::Settings.ParObec.ZobrazitMapu != 0);
}

void TfParMapy::MapaClick() {
  QDir::setCurrent(core::ProgramDir);
  core::FileRequest r;
  r.mode = core::FileRequest::Open;
  r.folder = core::NormalizeDir(core::Settings.Adresare.Bmp);
  r.filter = QStringLiteral("bmp  files (*.BMP *.bmp)");
  const QString file = core::KeptFileDialog(r);
  // The current directory belongs to the whole process and a file dialog may move it. It is set
  // back before the test for a cancel, so both ways out restore it.
  QDir::setCurrent(core::ProgramDir);
  if (file.isEmpty()) return;
  // The name is taken before the picture is tried: a file that cannot be shown brings a message
  // but is still the chosen one.
  VybraneJmeno = file;
  if (!loadPicture(file)) core::ShowError(Tr(u"Invalid format."));
  RamecMapy_->setTitle(QFileInfo(file).fileName());
}

void TfParMapy::OkClick() {
  // Only typed corners are used; the other uses replace them.
  if (use_[2]->isChecked() &&
      (!CoordEditInRange(ePoloha_SS1_, true) || !CoordEditInRange(ePoloha_VD1_, false) ||
       !CoordEditInRange(ePoloha_SS2_, true) || !CoordEditInRange(ePoloha_VD2_, false)))
    return;
  // Reached only after the checks passed or were not needed, so a refused coordinate leaves both
  // Vystup and the corners alone.
  Vystup = true;
  auto &c = ZadaneSouradnice;
  // All four corners are first taken from the edits; the two other uses then overwrite them below.
  c.X1 = DotsOf(ePoloha_VD1_);
  c.Y1 = DotsOf(ePoloha_SS1_);
  c.X2 = DotsOf(ePoloha_VD2_);
  c.Y2 = DotsOf(ePoloha_SS2_);
  if (use_[0]->isChecked()) {
    c.X1 = c.Y1 = c.X2 = c.Y2 = QStringLiteral("00.00.00");
  } else if (use_[1]->isChecked()) {
    std::array<QString, 4> p;
    // The callback fills left, upper, right and lower, which is the order X1, Y1, X2, Y2. If it is
    // not set or returns false, the corners from the edits stand.
    if (ReferencePositions && ReferencePositions(p)) {
      // Eight characters are the length of "00.00.00"; anything longer is cut to that form.
      c.X1 = p[0].left(8);
      c.Y1 = p[1].left(8);
      c.X2 = p[2].left(8);
      c.Y2 = p[3].left(8);
    }
  }
  accept();
}

// The number of the checked button, in the order of the tables in the constructor.
int TfParMapy::Use() const {
  for (int i = 0; i < 3; ++i)
    if (use_[size_t(i)]->isChecked()) return i;
  return 2;
}

bool TfParMapy::ShowMap() const { return Zobrazit_->isChecked(); }

bool ChooseMapSettings(QString &picture, core::TSouradniceMapy &corners,
                       const std::function<bool(std::array<QString, 4> &)> &referencePositions) {
  TfParMapy form;
  // OkClick calls this during the run, so it has to be set before the form is shown.
  form.ReferencePositions = referencePositions;
  form.Prepare(picture, corners);
  core::RunForm(form);
  if (!form.Vystup) return false;
  // The settings, the picture and the corners change together, after the test for a cancel. A
  // cancel therefore leaves the old use and the old visibility of the map in force as well.
  core::Settings.kPouzitiMapy = quint8(form.Use());
  core::Settings.ParObec.ZobrazitMapu = form.ShowMap() ? 1 : 0;
  picture = form.VybraneJmeno;
  corners = form.ZadaneSouradnice;
  return true;
}

}  // namespace network
