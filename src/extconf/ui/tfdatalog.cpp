/*
 * Runs the window that reads current and logged input/output records from a station, shows one at
 * a time, and sets the counters and the output. A click builds a request, send() passes it on and
 * remembers its first two bytes, and a 55 ms timer looks for the matching answer. Stav holds the
 * phase: 0 idle, 1 waiting for records, 2 waiting for the result of a write, 3 pausing between
 * cyclic readings. Records received or loaded from a file gather in Zaznam, and VybranyZaznam,
 * counted from 1, picks the one on display.
 */
#include "extconf/ui/tfdatalog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/waits.h"
#include "extconf/fieldlink.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "params/ui/tfparam.h"

namespace extconf {

namespace {
using core::Tr;

// Alarm panels by bit of the alarm word, and what each alarms about.
constexpr std::pair<const char *, const char *> kAlarms[16] = {
    {"AlarmBin0", "BIN1"},          {"AlarmBin1", "BIN2"},
    {"AlarmBin2", "BIN3"},          {"AlarmBin3", "BIN4"},
    {"AlarmAnLo0", "AN1 low"},      {"AlarmAnHi0", "AN1 high"},
    {"AlarmAnLo1", "AN2 low"},      {"AlarmAnHi1", "AN2 high"},
    {"AlarmPrut0", "flow of CNT1"}, {"AlarmPrut1", "flow of CNT2"},
    {"AlarmCio1", "CIO1"},          {"AlarmCio2", "CIO2"},
    {"AlarmCio3", "CIO3"},          {"AlarmCio4", "CIO4"},
    {"AlarmCio5", "CIO5"},          {"AlarmNapajeni220", "AC voltage"}};
// The value edits and what their labels say.
constexpr std::pair<const char *, const char *> kEdits[] = {
    {"eNapajeni", "DC supply [V]"},
    {"eNapajeni220", "AC supply [V]"},
    {"eTeplota", "Temperature [°C]"},
    {"eAn0", "AN1"},
    {"eAn1", "AN2"},
    {"eCio1", "CIO1"},
    {"eCio2", "CIO2"},
    {"eCio3", "CIO3"},
    {"eCio4", "CIO4"},
    {"eCio5", "CIO5"},
    {"eStavCnt0", "CNT1 state"},
    {"ePrutok0", "CNT1 flow"},
    {"ePrutokPrum0", "CNT1 average flow"},
    {"ePrutokMax0", "CNT1 maximum flow"},
    {"ePrutokMin0", "CNT1 minimum flow"},
    {"eStavCnt1", "CNT2 state"},
    {"ePrutok1", "CNT2 flow"},
    {"ePrutokPrum1", "CNT2 average flow"},
    {"ePrutokMax1", "CNT2 maximum flow"},
    {"ePrutokMin1", "CNT2 minimum flow"},
};

// Keeps two decimals even where the source has one: 235 tenths of a degree show as 23.50.
QString fixed2(double v) { return QString::asprintf("%.2f", v); }
}  // namespace

TfCounterSetting::TfCounterSetting(const QString &caption, const QString &value, QWidget *parent)
    : QDialog(parent), eHodnota_(core::Named<QLineEdit>(this, u"eHodnota")) {
  setObjectName(QStringLiteral("fCounterSetting"));
  auto *label = core::Named<QLabel>(this, u"labPrompt");
  label->setText(QStringLiteral("New state"));
  auto *ok = core::Named<QPushButton>(this, u"butOk");
  auto *cancel = core::Named<QPushButton>(this, u"butCancel");
  ok->setText(QStringLiteral("OK"));
  cancel->setText(QStringLiteral("Cancel"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] {
    if (ValueFits()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto *v = new QVBoxLayout(this);
  v->addWidget(label);
  v->addWidget(eHodnota_);
  auto *h = new QHBoxLayout;
  h->addStretch(1);
  h->addWidget(ok);
  h->addWidget(cancel);
  v->addLayout(h);
  core::FormBuilt(this);  // the caption comes translated, the value is the counter's
  setWindowTitle(caption);
  eHodnota_->setText(value);
  // With the old value selected, the first key typed replaces it.
  eHodnota_->selectAll();
}

// The text exactly as typed, blanks included; butSetCntClick compares it with the old value first
// and trims it only for parsing.
QString TfCounterSetting::Value() const { return eHodnota_->text(); }

// Only a whole number the counter holds is taken (all ones means
// "unchanged"); anything else keeps the box open on the field.
bool TfCounterSetting::ValueFits() {
  // An empty text would fail as a number too, so it is tested first to get its own message.
  // Parsing into 64 bits lets 4294967296 reach the range test instead of wrapping to 0; a number
  // too long even for 64 bits is reported as not valid.
  const QString text = eHodnota_->text().trimmed();
  bool number = false;
  const qulonglong typed = text.toULongLong(&number, 10);
  QString error;
  if (text.isEmpty())
    error = findChild<QLabel *>(QStringLiteral("labPrompt"))->text() + Tr(" is empty.");
  else if (!number)
    error = Tr("'") + eHodnota_->text() + Tr("' is not a valid integer value");
  else if (typed >= IoCounterUnchanged)
    error = Tr("Value out of range.");
  if (error.isEmpty()) return true;
  core::ShowError(error);
  eHodnota_->setFocus();
  eHodnota_->selectAll();
  return false;
}

TfDataLog::TfDataLog(QWidget *parent)
    : QDialog(parent),
      Timer1_(new QTimer(this)),
      Hist_(core::Named<QListWidget>(this, u"Hist")),
      StatusBar1_(core::Named<QStatusBar>(this, u"StatusBar1")),
      status_(new QLabel(StatusBar1_)),
      butAktual_(core::Named<QPushButton>(this, u"butAktual")),
      butCyklicky_(core::Named<QPushButton>(this, u"butCyklicky")),
      butPrvnich10_(core::Named<QPushButton>(this, u"butPrvnich10")),
      butDalsich10_(core::Named<QPushButton>(this, u"butDalsich10")),
      butSetCNT0_(core::Named<QPushButton>(this, u"butSetCNT0")),
      butSetCNT1_(core::Named<QPushButton>(this, u"butSetCNT1")),
      butZapOut_(core::Named<QPushButton>(this, u"butZapOut")),
      butVypOut_(core::Named<QPushButton>(this, u"butVypOut")),
      butUlozHist_(core::Named<QPushButton>(this, u"butUlozHist")),
      butNactiHist_(core::Named<QPushButton>(this, u"butNactiHist")),
      butParamerty_(core::Named<QPushButton>(this, u"butParamerty")),
      butKonec_(core::Named<QPushButton>(this, u"butKonec")),
      ImIndikaceOut_(core::Named<QLabel>(this, u"ImIndikaceOut")) {
  setObjectName(QStringLiteral("fDataLog"));
  setWindowTitle(QStringLiteral("DA4"));
  status_->setObjectName(QStringLiteral("StatusPanel3"));
  StatusBar1_->addWidget(status_, 1);
  const std::pair<QPushButton *, const char *> captions[] = {{butAktual_, "&One shot"},
                                                             {butCyklicky_, "Cyclic"},
                                                             {butPrvnich10_, "&First 10"},
                                                             {butDalsich10_, "&Next 10"},
                                                             {butSetCNT0_, "Setting"},
                                                             {butSetCNT1_, "Setting"},
                                                             {butZapOut_, "On "},
                                                             {butVypOut_, "OFF"},
                                                             {butUlozHist_, "Save"},
                                                             {butNactiHist_, "Load"},
                                                             {butParamerty_, "Configuration"},
                                                             {butKonec_, "&Quit"}};
  for (const auto &[b, text] : captions) {
    b->setText(QString::fromUtf8(text));
    // Push buttons in a Qt dialog react to Enter by default; without this, Enter in the list or a
    // field could send a request.
    b->setAutoDefault(false);
  }
  auto *values = new QGridLayout;
  int row = 0;
  // edits_ serves to clear all fields at once, while edit() finds a single one by its object name.
  // A name used in ShowRecord therefore has to be in kEdits, or the lookup gives null.
  for (const auto &[name, text] : kEdits) {
    QLineEdit *e = core::Named<QLineEdit>(this, QString::fromLatin1(name));
    e->setReadOnly(true);
    edits_ << e;
    auto *label = new QLabel(Tr(text), this);
    label->setBuddy(e);
    // Two fields share a grid row, each with its label on the left: the fourth entry, row 3, goes
    // to grid row 1 with the label in column 2 and the edit in column 3.
    values->addWidget(label, row / 2, (row % 2) * 2);
    values->addWidget(e, row / 2, (row % 2) * 2 + 1);
    ++row;
  }
  auto *images = new QHBoxLayout;
  for (int i = 0; i < 4; ++i) {
    ImStavBin_[size_t(i)] = core::Named<QLabel>(this, QStringLiteral("ImStavBin%1").arg(i));
    images->addWidget(ImStavBin_[size_t(i)]);
  }
  for (int i = 0; i < 5; ++i) {
    ImCio_[size_t(i)] = core::Named<QLabel>(this, QStringLiteral("ImCio%1").arg(i + 1));
    images->addWidget(ImCio_[size_t(i)]);
  }
  images->addStretch(1);
  images->addWidget(ImIndikaceOut_);
  // Each indicator says what it shows before its state.
  for (int i = 0; i < 4; ++i)
    ImStavBin_[size_t(i)]->setProperty("caption", QStringLiteral("BIN%1").arg(i + 1));
  for (int i = 0; i < 5; ++i) ImCio_[size_t(i)]->setProperty("caption", QStringLiteral("CIO%1").arg(i + 1));
  // setPicture puts this text before the state, so it has to be set before the first picture is.
  ImIndikaceOut_->setProperty("caption", Tr("Output"));
  auto *alarmRow = new QGridLayout;
  for (int i = 0; i < 16; ++i) {
    // The index is the bit number in the alarm word, so the order of kAlarms matters: bit 10 is
    // CIO1, in the second row and third column.
    alarms_[size_t(i)] = core::Named<QLabel>(this, QString::fromLatin1(kAlarms[i].first));
    // Sixteen alike panels would not tell which input is in alarm.
    alarms_[size_t(i)]->setText(QStringLiteral("ALARM ") + Tr(kAlarms[i].second));
    alarms_[size_t(i)]->setStyleSheet(QStringLiteral("color: red"));
    alarmRow->addWidget(alarms_[size_t(i)], i / 8, i % 8);
  }
  const auto group = [this](const char *title, std::initializer_list<QWidget *> widgets) {
    auto *g = new QGroupBox(QString::fromUtf8(title), this);
    auto *h = new QHBoxLayout(g);
    for (QWidget *w : widgets) h->addWidget(w);
    return g;
  };
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(group("Read new value", {butAktual_, butCyklicky_}));
  buttons->addWidget(group("Read history", {butPrvnich10_, butDalsich10_}));
  buttons->addWidget(group("CNT1", {butSetCNT0_}));
  buttons->addWidget(group("CNT2", {butSetCNT1_}));
  buttons->addWidget(group("Set output", {butZapOut_, butVypOut_}));
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(butUlozHist_);
  bottom->addWidget(butNactiHist_);
  bottom->addWidget(butParamerty_);
  bottom->addStretch(1);
  bottom->addWidget(butKonec_);
  auto *histLabel = core::Named<QLabel>(this, u"labHist");
  histLabel->setText(QStringLiteral("History"));
  auto *body = new QHBoxLayout;
  auto *left = new QVBoxLayout;
  left->addLayout(images);
  left->addLayout(alarmRow);
  left->addLayout(values);
  body->addLayout(left, 3);
  auto *right = new QVBoxLayout;
  right->addWidget(histLabel);
  right->addWidget(Hist_, 1);
  body->addLayout(right, 2);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);
  layout->addLayout(bottom);
  layout->addWidget(StatusBar1_);

  connect(butAktual_, &QPushButton::clicked, this, &TfDataLog::butAktualClick);
  connect(butCyklicky_, &QPushButton::clicked, this, &TfDataLog::butCyklickyClick);
  connect(butPrvnich10_, &QPushButton::clicked, this, &TfDataLog::butPrvnich10Click);
  connect(butDalsich10_, &QPushButton::clicked, this, &TfDataLog::butDalsich10Click);
  connect(butSetCNT0_, &QPushButton::clicked, this, [this] { butSetCntClick(0); });
  connect(butSetCNT1_, &QPushButton::clicked, this, [this] { butSetCntClick(1); });
  connect(butZapOut_, &QPushButton::clicked, this, [this] { butOutClick(true); });
  connect(butVypOut_, &QPushButton::clicked, this, [this] { butOutClick(false); });
  connect(butUlozHist_, &QPushButton::clicked, this, &TfDataLog::butUlozHistClick);
  connect(butNactiHist_, &QPushButton::clicked, this, &TfDataLog::butNactiHistClick);
  connect(butParamerty_, &QPushButton::clicked, this, [] { params::OpenParamsFromStation(); });
  connect(butKonec_, &QPushButton::clicked, this, &QDialog::reject);
  // The current line, however reached (a click, the arrow keys), shows its
  // record; each line knows the record it lists.
  connect(Hist_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
    // No current item gives 0 and is ignored. A line whose record is already on display is skipped
    // as well, so filling the list does not draw that record twice.
    const int n = item ? item->data(Qt::UserRole).toInt() : 0;
    if (n >= 1 && n != VybranyZaznam) {
      VybranyZaznam = n;
      ShowRecord();
    }
  });

  // The counter buttons wait for the first record with a time, and Next 10 for a full page of the
  // log.
  butSetCNT0_->setEnabled(false);
  butSetCNT1_->setEnabled(false);
  butDalsich10_->setEnabled(false);
  // Records do not change this mark; it leaves "not read" only when the station confirms a write
  // to the output.
  setPicture(ImIndikaceOut_, "ImNevycteny");
  Timer1_->setInterval(55);
  connect(Timer1_, &QTimer::timeout, this, &TfDataLog::Timer1Timer);
  // The timer runs as long as the window exists; in phase 0 a tick does nothing.
  Timer1_->start();
  resize(900, 560);
}

QLineEdit *TfDataLog::edit(const char *name) { return findChild<QLineEdit *>(QString::fromLatin1(name)); }

// Two names stand for a known state, and any other, such as ImNevycteny, reads as "not read". The
// caption comes first, as in "CIO1: ●".
void TfDataLog::setPicture(QLabel *label, const char *picture) {
  // The picture's name stays on the label, for whoever looks at it.
  label->setProperty("picture", QString::fromLatin1(picture));
  const QString p = QString::fromLatin1(picture);
  const QString state = p == u"ImStavDinOn" ? QStringLiteral("●")
                        : p == u"ImVypnuty" ? QStringLiteral("○")
                                            : Tr("not read");
  label->setText(label->property("caption").toString() + QStringLiteral(": ") + state);
}

void TfDataLog::setStatus(const QString &text) { status_->setText(text); }
QString TfDataLog::StatusText() const { return status_->text(); }

// The output mark and the history list are left alone. Hidden indicators come back when ShowRecord
// has something to show in them.
void TfDataLog::ClearDisplay() {
  for (QLabel *l : ImStavBin_) l->hide();
  for (QLabel *l : alarms_) l->hide();
  for (QLabel *l : ImCio_) l->hide();
  for (QLineEdit *e : edits_) e->clear();
}

// With an empty list or a number outside it, the display stays as it was.
void TfDataLog::ShowRecord() {
  if (VybranyZaznam < 1 || VybranyZaznam > Zaznam.size()) return;
  const TIoDataRecord &r = Zaznam[VybranyZaznam - 1];
  // ClearDisplay may have hidden these, and both cases below use them: an empty record says "not
  // read", a filled one on or off.
  for (QLabel *l : ImCio_) l->show();
  if (r.Time == 0) {
    for (QLineEdit *e : edits_) e->setText(QStringLiteral("---"));
    for (QLabel *l : ImCio_) setPicture(l, "ImNevycteny");
    // An empty record has no inputs and no alarms: those of the record
    // shown before would pass for its own.
    for (QLabel *l : ImStavBin_) l->hide();
    for (QLabel *l : alarms_) l->hide();
    return;
  }
  // Once enabled, the buttons stay so; the counter dialog offers the selected record's state as
  // its starting value.
  butSetCNT0_->setEnabled(true);
  butSetCNT1_->setEnabled(true);
  for (int i = 0; i < 4; ++i) {
    // Binary inputs are active low.
    ImStavBin_[size_t(i)]->show();
    // BIN holds two groups of opposite sense: bits 0 to 3 mean on when 0, bits 10 to 14 mean on
    // when 1. With 0x040E, BIN1 is on, BIN2 to BIN4 are off and CIO1 is on.
    setPicture(ImStavBin_[size_t(i)], (r.BIN >> i) & 1 ? "ImVypnuty" : "ImStavDinOn");
  }
  // Voltages come in hundredths and the temperature in tenths, so a DC of 1250 shows as 12.50.
  edit("eNapajeni")->setText(fixed2(r.DC / 100.0));
  edit("eNapajeni220")->setText(fixed2(r.AC / 100.0));
  edit("eTeplota")->setText(fixed2(r.Temp / 10.0));
  edit("eAn0")->setText(QString::number(r.AN0));
  edit("eAn1")->setText(QString::number(r.AN1));
  for (int i = 0; i < 5; ++i)
    edit(QStringLiteral("eCio%1").arg(i + 1).toLatin1().constData())
        ->setText(QString::number(r.CIO[size_t(i)]));
  edit("eStavCnt0")->setText(QString::number(r.CNT0));
  edit("ePrutok0")->setText(QString::number(r.CNT0FAct));
  edit("ePrutokPrum0")->setText(QString::number(r.CNT0FAvg));
  edit("ePrutokMin0")->setText(QString::number(r.CNT0FMin));
  edit("ePrutokMax0")->setText(QString::number(r.CNT0FMax));
  edit("eStavCnt1")->setText(QString::number(r.CNT1));
  edit("ePrutok1")->setText(QString::number(r.CNT1FAct));
  edit("ePrutokPrum1")->setText(QString::number(r.CNT1FAvg));
  edit("ePrutokMin1")->setText(QString::number(r.CNT1FMin));
  edit("ePrutokMax1")->setText(QString::number(r.CNT1FMax));
  // Bit b drives panel b: 0x0011 shows the panels of BIN1 and AN1 low and hides the other
  // fourteen.
  for (int b = 0; b < 16; ++b) alarms_[size_t(b)]->setVisible((r.Alarms >> b) & 1);
  for (int i = 0; i < 5; ++i)
    setPicture(ImCio_[size_t(i)], (r.BIN >> (10 + i)) & 1 ? "ImStavDinOn" : "ImVypnuty");
}

// With `all` the list is rebuilt from Zaznam and its last line made current, which through the
// list's signal also displays the last record. Otherwise one line is added for the selected
// record; the single readings clear the list before they ask.
void TfDataLog::ShowHistoryList(bool all) {
  ShowRecord();
  const auto add = [this](int n) {
    const TIoDataRecord &r = Zaznam[n - 1];
    auto *item = new QListWidgetItem(core::UnixTimeToText(r.Time) +
                                     (r.PlatnostCio ? QStringLiteral("  Cio") : QString()));
    // The number counts from 1, like VybranyZaznam; the list's signal reads it back to pick the
    // record.
    item->setData(Qt::UserRole, n);
    Hist_->addItem(item);
  };
  if (all) {
    Hist_->clear();
    for (int n = 1; n <= Zaznam.size(); ++n) add(n);
    Hist_->setCurrentRow(Hist_->count() - 1);
  } else if (VybranyZaznam >= 1 && VybranyZaznam <= Zaznam.size()) {
    add(VybranyZaznam);
    Hist_->setCurrentRow(0);
  }
}

// Needs at least two bytes of data. When the packet does not go out, the clock and the remembered
// bytes stay as they were, and the callers set phase 0.
bool TfDataLog::send(const QByteArray &data) {
  if (!SendServicePacketToTarget(data)) {
    setStatus(Tr("Data request not sent"));
    return false;
  }
  Time0_.start();
  // A packet that came earlier and is still marked new must not be examined as the answer to this
  // request.
  qlink::State().LastQel98Packet.NewPacket = 0;
  // Timer1Timer takes only an answer that begins with the same two bytes.
  IdZprava1 = quint8(data[0]);
  IdZprava2 = quint8(data[1]);
  setStatus(Tr("Data request send"));
  return true;
}

// `first` is an index in the log, or 0xFFFF for the newest record. In cyclic reading the old
// values stay until new ones replace them, so the display does not go blank at every round.
void TfDataLog::ReadRecords(quint16 first, quint16 count) {
  if (!Cyklicky) ClearDisplay();
  // Becomes PocatecniIndex only once the answer is in, so a failed page does not move the
  // position.
  readFirst_ = first;
  if (send(IoReadRequest(first, count)))
    Stav = 1;
  else
    Stav = 0;
}

// A write carries both counters and the output together. Callers set all three, marking what is to
// stay as unchanged, and the answer's handling reads them again.
void TfDataLog::SendWrite() { Stav = send(IoWriteRequest(NewCNT0, NewCNT1, NewDOUT)) ? 2 : 0; }

void TfDataLog::butAktualClick() {
  // With Zaznam empty the arriving record becomes number 1, the one selected on the next line.
  // Vsechno off makes the reply count as a single record, not a page of the log.
  Zaznam.clear();
  VybranyZaznam = 1;
  Vsechno = false;
  Hist_->clear();
  Cyklicky = false;
  ReadRecords(0xFFFF, 1);
}

void TfDataLog::butCyklickyClick() {
  if (Cyklicky) {
    Cyklicky = false;
    butCyklicky_->setText(Tr("Cyclic"));
    for (QPushButton *b : {butAktual_, butPrvnich10_, butDalsich10_}) b->setEnabled(true);
    // Gives up the pending request or pause: in phase 0 the timer does not look at packets, so a
    // late answer is not shown.
    Stav = 0;
    return;
  }
  // These buttons work on the same Zaznam and the same phase as the running cycle, so they are
  // locked until it is stopped.
  for (QPushButton *b : {butAktual_, butPrvnich10_, butDalsich10_}) b->setEnabled(false);
  Zaznam.clear();
  VybranyZaznam = 1;
  Vsechno = false;
  Hist_->clear();
  Cyklicky = true;
  ReadRecords(0xFFFF, 1);
  butCyklicky_->setText(Tr("Stop"));
}

void TfDataLog::butPrvnich10Click() {
  Zaznam.clear();
  VybranyZaznam = 1;
  Vsechno = true;
  Hist_->clear();
  // Pages start over at the beginning of the log. After the reply, Next 10 asks for index 10, then
  // 20, as each reply moves this position on.
  PocatecniIndex = 0;
  Cyklicky = false;
  ReadRecords(0, 10);
}

void TfDataLog::butDalsich10Click() {
  // The page after the last one read: a page asked for but never read (no
  // answer, a click that could not be sent) is asked for again.
  ReadRecords(quint16(PocatecniIndex + 10), 10);
}

void TfDataLog::butSetCntClick(int counter) {
  QString def = QStringLiteral("0");
  if (VybranyZaznam >= 1 && VybranyZaznam <= Zaznam.size())
    def = QString::number(counter == 0 ? Zaznam[VybranyZaznam - 1].CNT0 : Zaznam[VybranyZaznam - 1].CNT1);
  TfCounterSetting d(Tr(counter == 0 ? "Counter CNT1 setting" : "Counter CNT2 setting"), def, this);
  // Cancel and an untouched value both come out as def, so neither sends a write.
  const QString answer = core::RunForm(d) == QDialog::Accepted ? d.Value() : def;
  if (answer == def) return;
  // Only a whole number the counter holds is set; all ones means "unchanged".
  bool number = false;
  const qulonglong typed = answer.trimmed().toULongLong(&number, 10);
  if (!number) {
    core::ShowError(Tr("'") + answer + Tr("' is not a valid integer value"));
    return;
  }
  if (typed >= IoCounterUnchanged) {
    core::ShowError(Tr("Value out of range."));
    return;
  }
  const quint32 v = quint32(typed);
  // Only the chosen counter gets the value. The same variables later tell the timer which field to
  // update.
  NewCNT0 = counter == 0 ? v : IoCounterUnchanged;
  NewCNT1 = counter == 1 ? v : IoCounterUnchanged;
  NewDOUT = IoOutputUnchanged;
  SendWrite();
}

void TfDataLog::butOutClick(bool on) {
  // A counter value left from an earlier write would otherwise be sent again along with the
  // output.
  NewCNT0 = NewCNT1 = IoCounterUnchanged;
  NewDOUT = on ? 1 : 0;
  SendWrite();
}

void TfDataLog::Timer1Timer() {
  auto &st = qlink::State();
  if (Stav == 1 || Stav == 2) {
    const qint64 diff = Time0_.elapsed();
    const qint64 timeout = core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str());
    // The gauge runs down from 100: 500 ms into a time-out of 2000 ms gives 75. A time-out of 0 or
    // less skips it, because the formula divides by that number.
    if (timeout > 0)
      qlink::ShowGaugeProgress(int(qMax<qint64>(0, qRound64((timeout - diff) * 100.0 / timeout))));
    // Tested before the packet, so an answer first seen after the time-out is not taken.
    if (timeout < diff) {
      Stav = 0;
      setStatus(Tr("No answer"));
      return;
    }
    qlink::TLastQel98Packet &p = st.LastQel98Packet;
    if (!p.NewPacket) return;
    const QByteArray data = PacketData(p);
    // Records need at least 5 bytes and a write's answer at least 3, since its third byte is read
    // below as the result. The sender and the two remembered bytes must match too.
    const bool fits = PacketFromStation(p, st.TargetIa) && data.size() > (Stav == 1 ? 4 : 2) &&
                      quint8(data[0]) == IdZprava1 && quint8(data[1]) == IdZprava2;
    // Cleared whether the packet fits or not: one that does not fit is passed over, and the wait
    // goes on until the time-out.
    p.NewPacket = 0;
    if (!fits) return;
    if (Stav == 1) {
      setStatus(Tr("Data OK"));
      TIoReadReply reply;
      QString why;
      // Pages add up in Zaznam, so the parser is given only the room left up to MaxIoRecords.
      // Records from an answer that is not whole are still kept, and the reason then replaces
      // "Data OK" in the status.
      const bool whole = ParseIoReadReply(data, MaxIoRecords - int(Zaznam.size()), reply, &why);
      // A page of the log: fewer than ten records is its end, whose
      // records are listed with all the others; there is no next page.
      const bool page = Vsechno;
      if (readFirst_ != 0xFFFF) PocatecniIndex = readFirst_;  // a page of the log, not the newest record
      // `page` holds the value from before this line: a reply of 4 groups is still listed as a
      // page, yet it turns Vsechno off and with it the Next 10 button.
      if (Vsechno && reply.Groups < 10) Vsechno = false;
      Zaznam += reply.Records;
      LastID = reply.LastID;
      LastTime = reply.LastTime;
      if (!whole) setStatus(why);
      ShowHistoryList(page);
      if (page) butDalsich10_->setEnabled(Vsechno);
      if (Cyklicky) {
        // The clock is started again to measure the pause from this answer on.
        Stav = 3;
        setStatus(Tr("Pause.."));
        Time0_.start();
      } else {
        Stav = 0;
      }
      return;
    }
    Stav = 0;
    // The third byte is the result, 0 for stored. What was written follows from the values sent,
    // as one click changes just one of the three.
    if (quint8(data[2]) != 0) {
      setStatus(Tr("Data store error"));
    } else if (NewCNT0 != IoCounterUnchanged) {
      // The field shows the value that was sent; the record in Zaznam keeps its old state.
      edit("eStavCnt0")->setText(QString::number(NewCNT0));
      setStatus(Tr("Data stored"));
    } else if (NewCNT1 != IoCounterUnchanged) {
      edit("eStavCnt1")->setText(QString::number(NewCNT1));
      setStatus(Tr("Data stored"));
    } else if (NewDOUT == 1) {
      setStatus(Tr("Output was set"));
      setPicture(ImIndikaceOut_, "ImStavDinOn");
    } else if (NewDOUT == 0) {
      setStatus(Tr("Output was reset"));
      setPicture(ImIndikaceOut_, "ImVypnuty");
    }
    return;
  }
  if (Stav == 3 && Time0_.elapsed() >= core::TextToInt(core::Settings.ParObec.ProdlevaZprav.str())) {
    // Zaznam is emptied so that the next reading becomes record 1 again, and the list so that it
    // keeps a single line during the cycle.
    Zaznam.clear();
    VybranyZaznam = 1;
    Hist_->clear();
    ReadRecords(0xFFFF, 1);
  }
}

void TfDataLog::butUlozHistClick() {
  core::FileRequest request;
  request.mode = core::FileRequest::Save;
  request.folder = core::NormalizeDir(core::Settings.Adresare.STA);
  request.filter = QStringLiteral("*.da4 (*.da4)");
  request.callerAsksOverwrite = true;
  QString name = core::FileDialog(request);
  if (name.isEmpty()) return;
  if (!name.contains(u'.')) name += QStringLiteral(".da4");
  // A missing file has size 0, so neither it nor an empty one brings up the question.
  if (QFileInfo(name).size() > 0 &&
      !core::AskYesNo(Tr("File ") + name + Tr(" exist. Add log to origin file?")))
    return;
  // The window stays alive while another copy holds the file; what it
  // reads meanwhile is not this save's, and its close ends the wait.
  const QList<TIoDataRecord> records = Zaznam;
  QString why;
  // A save that fails without giving a reason ends with no message.
  if (!SaveIoHistory(name, records, &why, [this] { return !isVisible(); }) && !why.isEmpty())
    core::ShowError(why);
}

void TfDataLog::butNactiHistClick() {
  core::FileRequest request;
  request.mode = core::FileRequest::Open;
  request.folder = core::NormalizeDir(core::Settings.Adresare.STA);
  request.filter = QStringLiteral("*.da4 (*.da4)");
  const QString name = core::FileDialog(request);
  if (name.isEmpty()) return;
  // Read into a separate list, so a file that cannot be loaded leaves the records on display as
  // they are.
  QList<TIoDataRecord> records;
  bool cut = false;
  QString why;
  QStringList leftOut;
  if (!LoadIoHistory(name, records, &cut, &why, &leftOut)) {
    core::ShowError(why);
    return;
  }
  // Warnings do not stop the load. They are joined into one message, which names at most ten of
  // the values left out and ends in dots if there are more.
  QStringList warnings;
  if (cut) warnings << Tr("The I/O log holds 5000 records; further records are ignored.");
  // A value left out shows as 0: the user is told which it was.
  if (!leftOut.isEmpty())
    warnings << Tr("File ") + name + Tr(": values out of range, left out:") + u' ' +
                    leftOut.mid(0, 10).join(QStringLiteral(", ")) +
                    (leftOut.size() > 10 ? QStringLiteral(", ...") : QString());
  if (!warnings.isEmpty()) core::ShowWarning(warnings.join(u'\n'));
  // The loaded records replace the present ones. Record 1 is drawn first, then the last line of
  // the list becomes current, so the window ends up on the last record.
  Zaznam = records;
  VybranyZaznam = 1;
  Vsechno = true;
  ShowHistoryList(true);
}

void ShowIoDataWindow() {
  // The window and its timer live only for this call, so ticks and any pending wait end when it
  // closes.
  TfDataLog w;
  w.ClearDisplay();
  core::RunForm(w);
}

}  // namespace extconf
