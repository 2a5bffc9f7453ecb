/*
 * Runs a firmware upload from the user's side: the link is claimed, a modal window is shown over a
 * worker thread, and the link is handed back when the window closes. The upload itself is left to
 * TLoadThread; the window starts and stops it, answers its callbacks, and a timer copies its
 * display record into the controls. RunFirmwareUpload() resolves the station, builds the window
 * and calls Ladovani(), which keeps the order of claim, run and release. Two smaller dialogs serve
 * the window: one decides what happens when the dates are equal or newer, the other edits
 * core::Settings.ParLadovani within the limits of the loader type.
 */
#include "maintenance/ui/tfladovac.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ui/spinentry.h"
#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "link/connection.h"
#include "link/linkstate.h"
#include "link/linktick.h"
#include "link/moncom.h"
#include "link/programlog.h"
#include "link/qel98.h"
#include "link/stationtarget.h"
#include "maintenance/maintenancestate.h"
#include "network/ui/kestun.h"

namespace maintenance {

namespace {

using core::Tr;

// For fields the program alone writes: the text can still be selected and copied, but not typed
// over.
QLineEdit *readOnly(QWidget *parent, QStringView name) {
  auto *e = core::Named<QLineEdit>(parent, name);
  e->setReadOnly(true);
  e->setMinimumWidth(110);
  return e;
}

// Rows appear in the order of the list. The fields come in as children of the window and move into
// the group box when the layout takes them, so the box owns them afterwards.
QGroupBox *group(QWidget *parent, const QString &title, const QList<QPair<QString, QWidget *>> &rows) {
  auto *g = new QGroupBox(title, parent);
  auto *f = new QFormLayout(g);
  for (const auto &r : rows) f->addRow(r.first, r.second);
  return g;
}

}  // namespace

// --- the same-date question

TfOtLad::TfOtLad(QWidget *parent) : QDialog(parent) {
  // The label text set below is a placeholder; BoxStejneDatum() replaces it before the question is
  // shown.
  setObjectName(QStringLiteral("fOtLad"));
  setWindowTitle(QStringLiteral("Upload firmware"));
  Label1_ = core::Named<QLabel>(this, u"Label1");
  Label1_->setText(QStringLiteral("Version is same in station"));
  Label1_->setWordWrap(true);
  cOdZacatku_ = core::Named<QRadioButton>(this, u"cOdZacatku");
  cOdZacatku_->setText(QStringLiteral("Ordinary Upload"));
  cPouzeKontrola_ = core::Named<QRadioButton>(this, u"cPouzeKontrola");
  cPouzeKontrola_->setText(QStringLiteral("Only verify"));
  // Both radio buttons have the same parent and so exclude each other; checking one is enough to
  // clear the other.
  cOdZacatku_->setChecked(true);
  Button1_ = core::Named<QPushButton>(this, u"Button1");
  Button1_->setText(QStringLiteral("&Ok"));
  Button1_->setDefault(true);
  Button2_ = core::Named<QPushButton>(this, u"Button2");
  Button2_->setText(QStringLiteral("&Cancel"));
  auto *v = new QVBoxLayout(this);
  v->addWidget(Label1_);
  v->addWidget(cOdZacatku_);
  v->addWidget(cPouzeKontrola_);
  auto *h = new QHBoxLayout;
  h->addStretch();
  h->addWidget(Button1_);
  h->addWidget(Button2_);
  v->addLayout(h);
  setMinimumWidth(380);
  // The flag is set before accept(), because BoxStejneDatum() tells Ok from all other ways of
  // closing by the flag and not by the dialog's result.
  connect(Button1_, &QPushButton::clicked, this, [this] {
    ZvolenoOk = true;
    accept();
  });
  connect(Button2_, &QPushButton::clicked, this, &QDialog::reject);
  core::FormBuilt(this);
}

// Turns the result of a date comparison into a decision. Stejne and Nove open the dialog with
// their own text; another value returns Zrusit at once, with no window shown.
TVystupStejneDatum TfOtLad::BoxStejneDatum(TVyslDatum vysl, const QString &file) {
  // Cleared for each question, so an Ok given to an earlier one on the same object cannot count as
  // the answer to this one.
  ZvolenoOk = false;
  if (vysl == Stejne) {
    Label1_->setText(Tr("File ") + file + Tr(" has the same date as file in station."));
    // Ok is the default button, so pressing Enter on equal dates asks for a check and not for
    // another write. For Nove the choice stays as it was, which is the ordinary upload in a new
    // dialog.
    cPouzeKontrola_->setChecked(true);
  } else if (vysl == Nove) {
    Label1_->setText(Tr("File ") + file + Tr("in station is newer. Upload?"));
  } else {
    return Zrusit;
  }
  cOdZacatku_->setVisible(true);
  cPouzeKontrola_->setVisible(true);
  core::RunForm(*this);
  // Cancel, Esc and the title bar's close button all arrive here with the flag still false.
  if (!ZvolenoOk) return Zrusit;
  return cPouzeKontrola_->isChecked() ? PouzeKontrola : OdZacatku;
}

// --- upload settings

TfNasLad::TfNasLad(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fNasLad"));
  setWindowTitle(QStringLiteral("Upload setting"));
  rZdroj_ = core::Named<QGroupBox>(this, u"rZdroj");
  rZdroj_->setTitle(QStringLiteral("Source"));
  zdroj_ = new QButtonGroup(this);
  auto *zl = new QVBoxLayout(rZdroj_);
  // The position in this array becomes the button's id, and store() saves that id in CoLadovat.
  // Changing the order would give settings already saved another meaning.
  const char *sources[] = {"LOAD+MAIN", "MAIN", "LOAD", "MAIN + LOAD"};
  for (int i = 0; i < 4; ++i) {
    auto *b = new QRadioButton(QString::fromLatin1(sources[i]), rZdroj_);
    zdroj_->addButton(b, i);
    zl->addWidget(b);
  }
  ePocetBloku_ = core::Named<QSpinBox>(this, u"ePocetBloku");
  // The upper bound holds only until DialogNasLad() sets the one of the loader type. The lower
  // bound matters more: showStored() treats a stored text that reads below it as impossible to
  // show.
  ePocetBloku_->setRange(1, 32);
  rDelkaBloku_ = core::Named<QGroupBox>(this, u"rDelkaBloku");
  rDelkaBloku_->setTitle(QStringLiteral("Block length"));
  // The layout starts empty, as the lengths on offer depend on the loader type. DialogNasLad()
  // reaches it again through rDelkaBloku_->layout().
  new QVBoxLayout(rDelkaBloku_);
  delka_ = new QButtonGroup(this);
  eTimeOut_ = core::Named<QSpinBox>(this, u"eTimeOut");
  // The largest value has five digits, which is also the length store() cuts the text to.
  eTimeOut_->setRange(1, 99999);
  chPotvrdLad_ = core::Named<QCheckBox>(this, u"chPotvrdLad");
  chPotvrdLad_->setText(QStringLiteral("Confirm messages"));
  eMaxOpak_ = core::Named<QSpinBox>(this, u"eMaxOpak");
  eMaxOpak_->setRange(0, 99999);
  for (QSpinBox *e : {ePocetBloku_, eTimeOut_, eMaxOpak_}) controls::KeepTypedText(e);
  Button1_ = core::Named<QPushButton>(this, u"Button1");
  Button1_->setText(QStringLiteral("&Ok"));
  Button1_->setDefault(true);
  Button2_ = core::Named<QPushButton>(this, u"Button2");
  Button2_->setText(QStringLiteral("&Cancel"));
  auto *labMaxChyb = core::Named<QLabel>(this, u"labMaxChyb");
  labMaxChyb->setText(QStringLiteral("Max. retries"));
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Nr. of blocks"), ePocetBloku_);
  form->addRow(QStringLiteral("Timeout [ms]"), eTimeOut_);
  form->addRow(chPotvrdLad_);
  form->addRow(labMaxChyb, eMaxOpak_);
  auto *g = new QGridLayout(this);
  g->addWidget(rZdroj_, 0, 0);
  g->addWidget(rDelkaBloku_, 0, 1);
  g->addLayout(form, 1, 0, 1, 2);
  labKept_ = core::Named<QLabel>(this, u"labKept");
  labKept_->setWordWrap(true);
  labKept_->hide();
  g->addWidget(labKept_, 2, 0, 1, 2);
  auto *h = new QHBoxLayout;
  h->addStretch();
  h->addWidget(Button1_);
  h->addWidget(Button2_);
  g->addLayout(h, 3, 0, 1, 2);
  // A box left empty over a kept text is left out of the check, since blank is a valid answer
  // there. The others must pass SpinEditsTaken(); if they do not, the dialog stays open and
  // nothing is stored. store() runs before accept(), so the settings are already changed when
  // RunForm() returns to DialogNasLad().
  connect(Button1_, &QPushButton::clicked, this, [this] {
    std::vector<controls::NamedSpinEdit> numbers;
    if (!keeps(blocksKept_, ePocetBloku_)) numbers.push_back({ePocetBloku_, core::Tr("Nr. of blocks")});
    if (!keeps(timeOutKept_, eTimeOut_)) numbers.push_back({eTimeOut_, core::Tr("Timeout [ms]")});
    numbers.push_back({eMaxOpak_, core::Tr("Max. retries")});
    if (!controls::SpinEditsTaken(numbers)) return;
    store();
    accept();
  });
  connect(Button2_, &QPushButton::clicked, this, &QDialog::reject);
  core::FormBuilt(this);
}

// Works in a fixed order: load the stored settings into the controls, narrow them to the limits in
// l, run the dialog, then pass the time-out on to the loader type. indexDatLDR is the type's place
// in LoaderDefinitions, counted from 1; an index outside the table skips that last step.
void TfNasLad::DialogNasLad(const TLoaderLimits &l, int indexDatLDR) {
  // A reference to the live settings, not a copy. Up to RunForm() it is only read; the writing is
  // done by store().
  core::TParLadovani &p = core::Settings.ParLadovani;
  // A previous call on the same object may have disabled these for a narrower type, so each call
  // starts with them enabled.
  rZdroj_->setEnabled(true);
  rDelkaBloku_->setEnabled(true);
  chPotvrdLad_->setEnabled(true);
  IndexDatLDR = indexDatLDR;
  // The stored number is clamped to the ids that exist: a stored 7 selects button 3, the last one.
  if (QAbstractButton *b = zdroj_->button(qBound(0, int(p.CoLadovat), 3))) b->setChecked(true);
  // The maximum has to be set before the value, because the box clamps what it is given: with
  // MaxBloku 8 a stored "20" shows as 8. At least 1 is used, so that the maximum cannot fall below
  // the box's minimum.
  ePocetBloku_->setMaximum(qMax(1, l.MaxBloku));
  // showStored() returns false when the box had to stay empty, so the flags mean "the old text is
  // still in force" and steer both the check on Ok and store().
  blocksKept_ = !showStored(ePocetBloku_, p.LadPocBloku.str());
  timeOutKept_ = !showStored(eTimeOut_, p.TimeOutLad.str());
  QStringList kept;
  if (blocksKept_) kept << u'"' + p.LadPocBloku.str() + u'"';
  if (timeOutKept_) kept << u'"' + p.TimeOutLad.str() + u'"';
  // Names just the texts that could not be shown. It is built even when there are none, since the
  // label is hidden in that case.
  labKept_->setText(core::Tr("The settings file holds values these fields cannot show (") + kept.join(u", ") +
                    core::Tr("); their texts are kept unless a number is entered."));
  labKept_->setVisible(!kept.isEmpty());
  // Anything but "0" counts as on, an empty text included.
  chPotvrdLad_->setChecked(p.PotvrdLad.str() != QStringLiteral("0"));
  // When one of the parts is not allowed the source is no longer a choice: without LOAD it is
  // fixed to id 1 (MAIN), otherwise to id 2 (LOAD). The fixed choice is a checked button like any
  // other, so Ok stores it.
  if (!l.LoadPovolen || !l.MainPovolen) {
    rZdroj_->setEnabled(false);
    zdroj_->button(!l.LoadPovolen ? 1 : 2)->setChecked(true);
  }
  // Removes the lengths of an earlier call, which would otherwise stay beside the new ones.
  // buttons() returns its own list, so the group may change while the loop runs.
  for (QAbstractButton *b : delka_->buttons()) {
    delka_->removeButton(b);
    delete b;
  }
  // The table of lengths is read from 1 while button ids start at 0. With Pocet 3, Blok[1] to
  // Blok[3] become the ids 0 to 2; entries after the fourth are not offered.
  for (int i = 1; i <= l.SeznamPovBloku.Pocet && i <= 4; ++i) {
    auto *b = new QRadioButton(QString::number(l.SeznamPovBloku.Blok[size_t(i)]), rDelkaBloku_);
    rDelkaBloku_->layout()->addWidget(b);
    delka_->addButton(b, i - 1);
  }
  // If the type lists no lengths, no button is checked, checkedId() is -1 and store() leaves
  // LadVelikostBloku as it is.
  if (!delka_->buttons().isEmpty()) {
    // The setting holds an index and not a length, so it may point past a shorter list: a stored 3
    // with two lengths on offer selects id 1, the last.
    const int i = p.LadVelikostBloku < delka_->buttons().size() ? p.LadVelikostBloku
                                                                : int(delka_->buttons().size()) - 1;
    delka_->button(i)->setChecked(true);
  }
  // The limits show in the controls only; the settings change on "&Ok"
  // alone, so Cancel leaves them (and the type's limit) as they were.
  if (core::TextToInt(p.LadPocBloku.str()) > l.MaxBloku) ePocetBloku_->setValue(l.MaxBloku);
  // The type's time-out is a ceiling, as before the upload: a type without
  // one (99999) leaves the user's time-out as it is.
  if (l.MinTimeOut > 0 && core::TextToInt(p.TimeOutLad.str()) > l.MinTimeOut)
    eTimeOut_->setValue(l.MinTimeOut);
  // The box is a choice only if the type lists both letters. Otherwise it is locked, checked when
  // 'Y' is present and unchecked when it is not.
  if (!l.Potvrzovani.contains('Y') || !l.Potvrzovani.contains('N')) {
    chPotvrdLad_->setEnabled(false);
    chPotvrdLad_->setChecked(l.Potvrzovani.contains('Y'));
  }
  eMaxOpak_->setValue(p.MaxOpak);
  // Past this line Ok has been pressed and its handler has already stored the settings; other ways
  // of closing leave before the type's limit is touched.
  if (core::RunForm(*this) != QDialog::Accepted) return;
  // The stored time-out becomes the type's limit for this program run.
  if (IndexDatLDR >= 1 && IndexDatLDR <= MaxLoaderDefinitions && !keeps(timeOutKept_, eTimeOut_))
    LoaderDefinitions[size_t(IndexDatLDR)].MinTimeOut = eTimeOut_->value();
}

// The upload reads the text as TextToInt does; one it reads below the box's
// least (no digits gives 0) stays out of the box and is kept unless a number
// is typed: the box's lowest would otherwise be stored, a value never chosen.
// Above the box's most, the type's limit applies as before.
bool TfNasLad::showStored(QSpinBox *spin, const QString &text) {
  const int v = core::TextToInt(text);
  if (v < spin->minimum()) {
    // clear() empties only the text, and value() would still give a number. That is why keeps()
    // looks at the text to learn whether something was typed.
    spin->clear();
    return false;
  }
  spin->setValue(v);
  return true;
}

// True while the stored text could not be shown and nobody has entered a replacement. As soon as a
// number is typed it turns false, and the number is checked and stored like the others.
bool TfNasLad::keeps(bool kept, const QSpinBox *spin) { return kept && spin->text().trimmed().isEmpty(); }

// Writes the controls back to the settings. It is called from the Ok handler after the numbers
// were checked, so the values are taken here without another test.
void TfNasLad::store() {
  core::TParLadovani &p = core::Settings.ParLadovani;
  if (zdroj_->checkedId() >= 0) p.CoLadovat = quint16(zdroj_->checkedId());
  // Counts and time-outs are held as short texts in the settings, so numbers are converted and cut
  // to the length used here: three characters for this one, five for the time-out.
  if (!keeps(blocksKept_, ePocetBloku_)) p.LadPocBloku = QString::number(ePocetBloku_->value()).left(3);
  if (delka_->checkedId() >= 0) p.LadVelikostBloku = quint16(delka_->checkedId());
  if (!keeps(timeOutKept_, eTimeOut_)) p.TimeOutLad = QString::number(eTimeOut_->value()).left(5);
  // Has to stay "1" and "0", because DialogNasLad() recognises "off" by the exact text "0".
  p.PotvrdLad = chPotvrdLad_->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
  p.MaxOpak = eMaxOpak_->value();
}

// --- the upload window

TfLadovac::TfLadovac(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fLadovac"));
  setWindowTitle(QStringLiteral("Upload firmware"));
  eSektor_ = readOnly(this, u"eSektor");
  ePovel_ = readOnly(this, u"ePovel");
  eLad_ = readOnly(this, u"eLad");
  eBlok_ = readOnly(this, u"eBlok");
  eFaze_ = readOnly(this, u"eFaze");
  eHeslo_ = readOnly(this, u"eHeslo");
  eRezim_ = readOnly(this, u"eRezim");
  eTypStanice_ = readOnly(this, u"eTypStanice");
  eAdresa_ = readOnly(this, u"eAdresa");
  eDatumVerze_ = readOnly(this, u"eDatumVerze");
  eJmenoSouboru_ = readOnly(this, u"eJmenoSouboru");
  eCasSouboru_ = readOnly(this, u"eCasSouboru");
  eOkVerzeFW_ = readOnly(this, u"eOkVerzeFW");
  eCasLadovani_ = readOnly(this, u"eCasLadovani");
  eCasDoKonce_ = readOnly(this, u"eCasDoKonce");
  eTimeout_ = readOnly(this, u"eTimeout");
  ePocetChyb_ = readOnly(this, u"ePocetChyb");
  Memo1_ = core::Named<QPlainTextEdit>(this, u"Memo1");
  Memo1_->setReadOnly(true);
  Memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1_->setMinimumHeight(120);
  // The bars work in whole percent and hide their own text, as a label beside each one shows the
  // figure.
  auto bar = [this](QStringView name) {
    auto *b = core::Named<QProgressBar>(this, name);
    b->setRange(0, 100);
    b->setTextVisible(false);
    return b;
  };
  pDilci_ = bar(u"pDilci");
  pCelkova_ = bar(u"pCelkova");
  pHromadne_ = bar(u"pHromadne");
  auto label = [this](QStringView name, const char *text) {
    auto *l = core::Named<QLabel>(this, name);
    l->setText(QString::fromUtf8(text));
    return l;
  };
  labDilci_ = label(u"labDilci", "Partial");
  procDilci_ = label(u"procDilci", "0 %");
  labCelkove_ = label(u"labCelkove", "Total");
  procCelkem_ = label(u"procCelkem", "0 %");
  labHromadne_ = label(u"labHromadne", "Multiple");
  procHromadne_ = label(u"procHromadne", "  0.0 %");
  // Keeps the column from changing its width as the percentages grow from one digit to three.
  for (QLabel *l : {procDilci_, procCelkem_, procHromadne_}) l->setMinimumWidth(60);
  tlacStart_ = core::Named<QPushButton>(this, u"tlacStart");
  tlacStart_->setText(QStringLiteral("&Start"));
  tlacStart_->setDefault(true);
  tlacOdZac_ = core::Named<QPushButton>(this, u"tlacOdZac");
  tlacOdZac_->setText(QStringLiteral("Start &from origin"));
  tlacNastav_ = core::Named<QPushButton>(this, u"tlacNastav");
  tlacNastav_->setText(QStringLiteral("S&etting"));
  tlacKonec_ = core::Named<QPushButton>(this, u"tlacKonec");
  tlacKonec_->setText(QStringLiteral("&Quit"));
  Panel1_ = core::Named<QLabel>(this, u"Panel1");
  Panel1_->setText(QStringLiteral("Do not switch off station power!"));
  Panel1_->setAlignment(Qt::AlignCenter);
  Panel1_->setAutoFillBackground(true);
  StatusBar1_ = core::Named<QStatusBar>(this, u"StatusBar1");
  StatusBar1_->setSizeGripEnabled(false);
  status_ = new QLabel(StatusBar1_);
  StatusBar1_->addWidget(status_, 1);
  // Created stopped: showEvent() starts it when the window opens and Ladovani() stops it after the
  // window has closed.
  Timer1_ = new QTimer(this);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setInterval(100);

  auto *state = group(this, QStringLiteral("State"),
                      {{QStringLiteral("Sector"), eSektor_},
                       {QStringLiteral("command"), ePovel_},
                       {QStringLiteral("Upl"), eLad_},
                       {QStringLiteral("Block"), eBlok_},
                       {QStringLiteral("Phase"), eFaze_},
                       {QStringLiteral("Password"), eHeslo_},
                       {QStringLiteral("Mode"), eRezim_}});
  auto *station = group(this, QStringLiteral("Station information"),
                        {{QStringLiteral("Station type"), eTypStanice_},
                         {QStringLiteral("Address"), eAdresa_},
                         {QStringLiteral("SW version date"), eDatumVerze_}});
  auto *file = group(this, QStringLiteral("FIle information"),
                     {{QStringLiteral("Name"), eJmenoSouboru_},
                      {QStringLiteral("Date "), eCasSouboru_},
                      {QStringLiteral("Available version"), eOkVerzeFW_}});
  auto *progress = new QGroupBox(QStringLiteral("Progress"), this);
  auto *pg = new QGridLayout(progress);
  const QList<QPair<QString, QLineEdit *>> times{{QStringLiteral("Upload time"), eCasLadovani_},
                                                 {QStringLiteral("Time left"), eCasDoKonce_},
                                                 {QStringLiteral("Timeout"), eTimeout_},
                                                 {QStringLiteral("Errors"), ePocetChyb_}};
  // Each pair takes two columns, the caption in 2 * i and the field in 2 * i + 1. Four pairs fill
  // columns 0 to 7, which is why the log below spans 8.
  for (int i = 0; i < times.size(); ++i) {
    pg->addWidget(new QLabel(times[i].first, progress), 0, 2 * i);
    pg->addWidget(times[i].second, 0, 2 * i + 1);
  }
  pg->addWidget(Memo1_, 1, 0, 1, 8);
  auto *bars = new QGridLayout;
  bars->addWidget(labDilci_, 0, 0);
  bars->addWidget(pDilci_, 0, 1);
  bars->addWidget(procDilci_, 0, 2);
  bars->addWidget(labCelkove_, 1, 0);
  bars->addWidget(pCelkova_, 1, 1);
  bars->addWidget(procCelkem_, 1, 2);
  bars->addWidget(labHromadne_, 2, 0);
  bars->addWidget(pHromadne_, 2, 1);
  bars->addWidget(procHromadne_, 2, 2);
  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {tlacStart_, tlacOdZac_, tlacNastav_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(tlacKonec_);
  auto *top = new QHBoxLayout;
  top->addWidget(state);
  auto *right = new QVBoxLayout;
  right->addWidget(station);
  right->addWidget(file);
  top->addLayout(right);
  auto *v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(progress);
  v->addLayout(bars);
  v->addWidget(Panel1_);
  v->addLayout(buttons);
  v->addWidget(StatusBar1_);

  // Made after the controls, because the callbacks assigned below use them. The thread does not
  // run yet; start() comes at the very end.
  LoadThread_ = std::make_unique<TLoadThread>(this);
  // The caption the thread set last: the window takes it only at its
  // timer's next copy, after a run has moved on to its next station.
  LoadThread_->OnShowMessage = [this](const QString &t) {
    const QString caption = LoadThread_->Display().MainCaption;
    core::ShowInfo(t, caption.isEmpty() ? windowTitle() : caption);
  };
  LoadThread_->OnAddLine = [this](const QString &t) { PridejRadekMemo(t); };
  // This callback returns a value: what the user answers decides how the thread goes on.
  LoadThread_->OnSameDate = [this](TVyslDatum v, const QString &f) { return ZobrOknoStejneDatum(v, f); };
  // Goes through the same methods as a click, so a start made by the thread disables the buttons
  // as well.
  LoadThread_->OnPressStart = [this](bool origin) { origin ? tlacOdZacClick() : tlacStartClick(); };
  LoadThread_->OnClearLog = [this] { Memo1_->clear(); };
  connect(tlacStart_, &QPushButton::clicked, this, &TfLadovac::tlacStartClick);
  connect(tlacOdZac_, &QPushButton::clicked, this, &TfLadovac::tlacOdZacClick);
  connect(tlacNastav_, &QPushButton::clicked, this, &TfLadovac::tlacNastavClick);
  connect(tlacKonec_, &QPushButton::clicked, this, &QDialog::reject);
  connect(Timer1_, &QTimer::timeout, this, &TfLadovac::copyDisplay);
  core::FormBuilt(this);
  // Draws the thread's initial record once, so the controls are filled before the timer's first
  // tick.
  copyDisplay();
  // Must stay last: from here on the thread may use its callbacks, so they have to be assigned and
  // the controls they touch must exist.
  LoadThread_->start(QThread::TimeCriticalPriority);
}

TfLadovac::~TfLadovac() {
  LoadThread_.reset();  // ends the thread before the controls go
}

void TfLadovac::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Only when the window opens: a window restored from the task bar keeps
  // the run's log and fields.
  if (event->spontaneous()) return;
  // Removes what an earlier run left. The file fields fill again from the thread's record at the
  // next copy.
  Memo1_->clear();
  eCasSouboru_->clear();
  eJmenoSouboru_->clear();
  eOkVerzeFW_->clear();
  Timer1_->start();
}

// Takes the record once and draws everything from that one object, so the values shown together
// come from the same call of Display(). It is the path by which progress reaches the window; log
// lines and questions come through the callbacks.
void TfLadovac::copyDisplay() {
  const TDataVlakna d = LoadThread_->Display();
  // An empty caption means none has been given, and the present title stays.
  if (!d.MainCaption.isEmpty()) setWindowTitle(d.MainCaption);
  const QList<QPair<QLineEdit *, const QString *>> edits{{eJmenoSouboru_, &d.eJmenoSouboru},
                                                         {eCasSouboru_, &d.eCasSouboru},
                                                         {eOkVerzeFW_, &d.eOkVerzeFW},
                                                         {eTypStanice_, &d.eTypStanice},
                                                         {eAdresa_, &d.eAdresa},
                                                         {eDatumVerze_, &d.eDatumVerze},
                                                         {eSektor_, &d.eSektor},
                                                         {ePovel_, &d.ePovel},
                                                         {eLad_, &d.eLad},
                                                         {eBlok_, &d.eBlok},
                                                         {eFaze_, &d.eFaze},
                                                         {eHeslo_, &d.eHeslo},
                                                         {eRezim_, &d.eRezim},
                                                         {eCasLadovani_, &d.eCasLadovani},
                                                         {eCasDoKonce_, &d.eCasDoKonce},
                                                         {eTimeout_, &d.eTimeout},
                                                         {ePocetChyb_, &d.ePocetChyb}};
  // Only changed texts are set. Setting a line edit moves its cursor and drops the selection, so
  // at ten copies a second nobody could mark a value to copy it.
  for (const auto &e : edits)
    if (e.first->text() != *e.second) e.first->setText(*e.second);
  pDilci_->setValue(d.pDilci);
  pCelkova_->setValue(d.pCelkova);
  pHromadne_->setValue(d.pHromadne);
  // Bar, caption and percentage belong together and are switched as one; the two groups below work
  // the same way.
  for (QWidget *w : {static_cast<QWidget *>(pDilci_), static_cast<QWidget *>(labDilci_),
                     static_cast<QWidget *>(procDilci_)})
    w->setVisible(d.pDilciVisible);
  for (QWidget *w : {static_cast<QWidget *>(pCelkova_), static_cast<QWidget *>(labCelkove_),
                     static_cast<QWidget *>(procCelkem_)})
    w->setVisible(d.pCelkovaVisible);
  for (QWidget *w : {static_cast<QWidget *>(pHromadne_), static_cast<QWidget *>(labHromadne_),
                     static_cast<QWidget *>(procHromadne_)})
    w->setVisible(d.pHromadneVisible);
  procDilci_->setText(d.procDilci);
  procCelkem_->setText(d.procCelkem);
  procHromadne_->setText(d.procHromadne);
  status_->setText(d.StatusBarText);
  // With no text from the thread the panel keeps its last one, at first the warning about station
  // power set in the constructor.
  if (!d.Panel1Text.isEmpty()) Panel1_->setText(d.Panel1Text);
  QPalette pal = Panel1_->palette();
  // The colour shows only because the constructor switched on autoFillBackground for this label.
  pal.setColor(QPalette::Window, d.StatusOk ? QColor(Qt::green) : QColor(Qt::red));
  Panel1_->setPalette(pal);
  // The record has the last word on the buttons. What startRun() or the same-date question
  // disables by hand lasts until the next copy, which then sets the state the thread asks for.
  tlacStart_->setEnabled(d.tlacStartEnabled);
  tlacOdZac_->setEnabled(d.tlacOdZacEnabled);
  tlacNastav_->setEnabled(d.tlacNastavEnabled);
}

void TfLadovac::PridejRadekMemo(const QString &line) { Memo1_->appendPlainText(line); }

// Builds a new dialog for each question, so the choice does not carry over from the one before.
TVystupStejneDatum TfLadovac::ZobrOknoStejneDatum(TVyslDatum vysl, const QString &file) {
  TfOtLad question(this);
  const TVystupStejneDatum answer = question.BoxStejneDatum(vysl, file);
  // After Ok the run goes on, so the buttons are locked at once and not up to 100 ms later with
  // the next copy.
  if (question.ZvolenoOk) {
    tlacStart_->setEnabled(false);
    tlacOdZac_->setEnabled(false);
    tlacNastav_->setEnabled(false);
  }
  return answer;
}

// The two start buttons differ only in the flag that reaches the thread's Start().
void TfLadovac::tlacStartClick() { startRun(false); }
void TfLadovac::tlacOdZacClick() { startRun(true); }

void TfLadovac::startRun(bool fromOrigin) {
  // At once, not at the timer's next copy: a second click before it (a
  // double click) would start the run again and repeat its request.
  for (QPushButton *b : {tlacStart_, tlacOdZac_, tlacNastav_}) b->setEnabled(false);
  LoadThread_->Start(fromOrigin);
}

// The definition is refreshed before the limits are read, so that the dialog is narrowed by
// current values. The index goes along so that Ok can write the time-out into that same
// definition.
void TfLadovac::tlacNastavClick() {
  LoadThread_->RefreshDefinition();
  TfNasLad dialog(this);
  dialog.DialogNasLad(LoadThread_->Limits(), LoadThread_->IndexDatLDR());
}

// Runs one whole upload session and returns when the window is closed. What is changed on the link
// before the window is undone after it, in this order: stop the run, stop the copies, free the
// port, clear the request.
void TfLadovac::Ladovani() {
  TLoadThread &t = *LoadThread_;
  t.SmazatMemo = true;
  t.ZakazAkci = false;
  // With nothing selected the count is still 1, meaning the station that was addressed before the
  // window was built.
  const int selected = qMax(1, core::CountSelectedStations());
  t.PocetVybranych = selected;
  if (selected >= 2) {
    // Two or more stations need a prepared list. Failure returns here, before the port is claimed,
    // so there is nothing to give back.
    if (!t.PrepareMultiRun(selected)) {
      core::ShowInfo(Tr("No station found."));
      return;
    }
  }
  // The answers must reach the terminal's ring before the first request.
  qlink::TMonCom *term = qlink::MonCom;
  if (term && term->Qel98Rec) term->Qel98Rec->SetConfirmation(qlink::coEnabled);
  // Set before the activation and held while the window is open. There is no return between this
  // line and the release below, whichever way the window is closed.
  qlink::State().LoaderOwnsPort = true;
  t.PocatecniAktivace();
  // Blocks until the window closes; its event loop meanwhile serves the timer and the buttons
  // while the thread uploads.
  core::RunForm(*this);
  // The link goes back to its own parser whatever happened.
  t.StopRun();
  Timer1_->stop();
  qlink::State().LoaderOwnsPort = false;
  if (term && term->Qel98Rec && qlink::MonCom == term) term->Qel98Rec->SetConfirmation(qlink::coByPacket);
  // Drops the record of the upload's last request, so that ordinary traffic does not go on waiting
  // for a reply to it.
  qlink::State().WaitingForReply[0] = 0;
  qlink::State().RequestClass = 0;
  qlink::State().RequestCode = 0;
  // The upload is over: the running function gives up its hold, so that
  // the station is enrolled again below.
  if (network::Kestun) network::Kestun->EndFunctionHold();
  // The station may have restarted into new firmware: identify it again.
  if (qlink::ConnectionHooks.StationEnrol) qlink::ConnectionHooks.StationEnrol();
}

// The window lives in the inner block, so its destructor has ended the thread before the carrier
// watch is switched on again. If no station can be addressed, no window is built and the watch is
// still restored.
void RunFirmwareUpload() {
  qlink::CarrierWatch = false;
  if (qlink::AddressCurrentStation()) {
    TfLadovac window(core::DialogOwner());
    window.Ladovani();
  }
  qlink::CarrierWatch = true;
}

// Only hands over the routine; the upload begins when function 16 is called.
void InstallFirmwareUpload() { network::TKestun::SetFunctionRoutine(16, &RunFirmwareUpload); }

}  // namespace maintenance
