#include "diag/ui/tfgsmmer.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ui/keychar.h"
#include "controls/ui/spinentry.h"
#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/derivedfiles.h"
#include "core/fcfg.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/waitfocus.h"
#include "core/waits.h"
#include "link/komun.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "link/requestengine.h"

namespace diag {

namespace {

using core::Tr;

// Text goes to the top of a history list: new ones are inserted, one
// further down is moved up; the oldest of 20 drops out.
template <class Entries>
void ToTopOfHistory(int list, Entries &entries, const QString &text) {
  const int at = core::FindHistoryEntry(list, text);
  if (at == 0) {
    core::AddHistoryEntry(list, text);
  } else if (at > 1) {
    for (int i = at - 1; i > 0; --i) entries[size_t(i)] = entries[size_t(i - 1)];
    entries[0] = text;
  }
}

template <class Entries>
void FillCombo(QComboBox *combo, const Entries &entries, quint8 count, qint32 &selected) {
  combo->clear();
  const int n = qMin<int>(count, int(entries.size()));
  for (int i = 0; i < n; ++i) combo->addItem(entries[size_t(i)].str());
  if (n == 0) {
    selected = 0;
    return;
  }
  if (selected < 0 || selected >= n) selected = 0;
  combo->setCurrentIndex(selected);
}

}  // namespace

TfGsmMer::TfGsmMer(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fGsmMer"));
  setWindowTitle(QStringLiteral("GSM signal quality measurement"));
  setSizeGripEnabled(true);
  eProdleva->setRange(0, 255);
  controls::KeepTypedText(eProdleva);
  cTelCis->setEditable(true);
  cAtCmd->setEditable(true);
  cTelCis->lineEdit()->setMaxLength(30);
  cAtCmd->lineEdit()->setMaxLength(255);
  // Sent to the station and kept in the history as 8-bit text.
  for (QComboBox *c : {cTelCis, cAtCmd}) controls::KeepToCodePage(c->lineEdit());
  butZap->setText(QStringLiteral("&On"));
  butVyp->setText(QStringLiteral("O&ff"));
  butKonec->setText(QStringLiteral("&Quit"));
  for (QPushButton *b : {butZap, butVyp, butKonec}) b->setAutoDefault(false);
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto *grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Delay"), this), 0, 0);
  grid->addWidget(eProdleva, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("[s]"), this), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Phon.number"), this), 1, 0);
  grid->addWidget(cTelCis, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("AT command"), this), 2, 0);
  grid->addWidget(cAtCmd, 2, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  auto *panel = new QVBoxLayout(Panel1);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(Memo1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(butZap);
  buttons->addWidget(butVyp);
  buttons->addStretch();
  buttons->addWidget(butKonec);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(Panel1, 1);
  layout->addLayout(buttons);
  resize(420, 360);

  connect(butZap, &QPushButton::clicked, this, &TfGsmMer::butZapClick);
  connect(butVyp, &QPushButton::clicked, this, &TfGsmMer::butVypClick);
  connect(butKonec, &QPushButton::clicked, this, &TfGsmMer::butKonecClick);
  core::FormBuilt(this);  // the histories below are the user's

  auto &s = core::Settings;
  FillCombo(cTelCis, s.HistTelCis, s.PocetHistTelCis, s.HistVybrTelCis);
  FillCombo(cAtCmd, s.HistATCmd, s.PocetHistATCmd, s.HistVybrATCmd);
  MereniSpusteno = false;
  eProdleva->setValue(qBound(0, core::TextToIntDef(s.ProdlevaGsmMer.str().trimmed(), 2), 255));
  Memo1->clear();
  butZap->setEnabled(true);
  butVyp->setEnabled(false);

  // The communication window's 55 ms tick steps the measurement.
  if (qlink::fKomun && qlink::fKomun->Timer1)
    connect(qlink::fKomun->Timer1, &QTimer::timeout, this, &TfGsmMer::ObsluhaStavuGsm);
}

TfGsmMer::~TfGsmMer() { file_.Close(true); }

void TfGsmMer::showEvent(QShowEvent *event) {
  // Opening: a fresh memo, ready to start. A window restored from the task
  // bar keeps its memo and its buttons, a measurement may be running.
  if (!event->spontaneous()) {
    Memo1->clear();
    butVyp->setEnabled(false);
    butZap->setEnabled(true);
  }
  QDialog::showEvent(event);
}

void TfGsmMer::memoLine(const QString &text) { Memo1->appendPlainText(text); }

quint8 TfGsmMer::SendGsmCommand(quint8 kind, const QString &text) {
  auto &st = qlink::State();
  st.TargetIa = qlink::ActiveConnectedStation().IA;
  core::Pole2048 data{};
  const int length = BuildGsmRequest(kind, text, data);
  // The GSM module may take its time: a longer reply time-out for this
  // request, in place of the connected station's own.
  const auto saved = core::Settings.ParObec.TimeOutPrijem;
  core::Settings.ParObec.TimeOutPrijem = QStringLiteral("20000");
  st.GsmRequestActive = true;
  const quint8 result = qlink::SendRequest(true, 0, st.TargetIa, data, quint16(length), 0x19);
  st.GsmRequestActive = false;
  core::Settings.ParObec.TimeOutPrijem = saved;
  return result;
}

void TfGsmMer::butZapClick() {
  // An emptied delay would be stored as no delay and read back as 2 s.
  if (!controls::SpinEditsTaken({{eProdleva, Tr("Delay")}})) return;
  Memo1->clear();
  auto &s = core::Settings;
  const QString phone = cTelCis->currentText();
  const QString command = cAtCmd->currentText();
  ToTopOfHistory(core::HistoryTelCis, s.HistTelCis, phone);
  ToTopOfHistory(core::HistoryAtCmd, s.HistATCmd, command);
  // The texts in use are now the newest entries.
  s.HistVybrTelCis = 0;
  s.HistVybrATCmd = 0;
  FillCombo(cTelCis, s.HistTelCis, s.PocetHistTelCis, s.HistVybrTelCis);
  FillCombo(cAtCmd, s.HistATCmd, s.PocetHistATCmd, s.HistVybrATCmd);
  cTelCis->setEditText(phone);
  cAtCmd->setEditText(command);

  core::FocusDuringWait focus(this, {butZap, butVyp});
  butZap->setEnabled(false);
  s.ProdlevaGsmMer = eProdleva->text().left(3);
  starting_ = true;
  const std::optional<bool> answered = Ask(GsmStart, phone);
  starting_ = false;
  if (!answered) return;  // the window was left
  const auto &st = qlink::State();
  const int length = qMin<int>(st.ReplyLength, qlink::ReplyBufferSize);
  if (*answered) memoLine(core::FromCp1250(GsmAnswerText(st.ReplyBuffer.data(), length)));
  if (!*answered || !GsmStartAccepted(st.ReplyBuffer.data(), length)) {
    butVyp->setEnabled(false);
    butZap->setEnabled(true);
    memoLine(Tr("No answer for measurement request."));
    return;
  }
  butVyp->setEnabled(true);
  MereniSpusteno = true;
  stopOwed_ = true;
  QString error;
  const QString path = core::GetGsmFileName();
  if (!file_.Open(path, core::DateTimeText(QDateTime::currentDateTime()), &error)) {
    qlink::WriteLog(QStringLiteral("GSM file ") + path + QStringLiteral(" not opened: ") + error);
    memoLine(Tr("File ") + path + Tr(" could not be opened: ") + error);
  }
  gsmState_ = 1;
}

void TfGsmMer::butVypClick() {
  MereniSpusteno = false;
  // A stop that went unanswered is tried again.
  if (gsmState_ == 0 && stopOwed_) gsmState_ = 4;
}

void TfGsmMer::butKonecClick() { reject(); }

std::optional<bool> TfGsmMer::Ask(quint8 kind, const QString &text) {
  bool answered = false, left = false;
  {
    // Quit, Esc or the close box give the request up at once.
    core::WindowWait wait(this);
    waiting_ = true;
    answered = SendGsmCommand(kind, text) == 0;
    waiting_ = false;
    left = wait.Left();
  }
  if (stopOnUnwind_) {
    stopOnUnwind_ = false;
    sendStopNoWait();
  }
  if (left) return std::nullopt;
  return answered;
}

void TfGsmMer::sendStopNoWait() {
  auto &st = qlink::State();
  st.TargetIa = qlink::ActiveConnectedStation().IA;
  core::Pole2048 data{};
  const int length = BuildGsmRequest(GsmStop, QString(), data);
  qlink::SendRequestNoWait(data, length, st.TargetIa);
}

void TfGsmMer::done(int r) {
  // A measurement that may be on is told to stop, without waiting for the
  // answer; a stop already under way is not sent twice.
  const bool stop = starting_ || (stopOwed_ && gsmState_ != 5);
  gsmState_ = 0;
  MereniSpusteno = false;
  stopOwed_ = false;
  butVyp->setEnabled(false);
  butZap->setEnabled(true);
  file_.Close(true);
  QDialog::done(r);  // ends a wait of this window at once
  if (!stop) return;
  if (waiting_)
    stopOnUnwind_ = true;  // nothing is sent until the wait left has unwound
  else
    sendStopNoWait();
}

void TfGsmMer::ObsluhaStavuGsm() {
  auto &st = qlink::State();
  switch (gsmState_) {
    case 1:
      gsmState_ = 2;
      ZadostVyrizena = false;
      if (const auto answered = Ask(GsmAtCommand, cAtCmd->currentText() + QStringLiteral("\r\n")))
        KvalitaPrisla = *answered;
      else
        break;  // the window was left
      ZadostVyrizena = true;
      break;
    case 2: {
      if (!ZadostVyrizena) break;
      const int length = qMin<int>(st.ReplyLength, qlink::ReplyBufferSize);
      // An answer of 6 bytes or fewer has no text.
      if (KvalitaPrisla && length > 6) {
        const QByteArray text = GsmAnswerText(st.ReplyBuffer.data(), length);
        file_.Line(text);
        memoLine(core::FromCp1250(text));
      }
      if (MereniSpusteno) {
        delay_.start();
        gsmState_ = 3;
      } else {
        gsmState_ = 4;
      }
      break;
    }
    case 3:
      if (!MereniSpusteno)
        gsmState_ = 4;
      else if (qint64(eProdleva->value()) * 1000 < delay_.elapsed() || eProdleva->value() == 0)
        gsmState_ = 1;
      break;
    case 4:
      gsmState_ = 5;
      ZadostVyrizena = false;
      if (const auto answered = Ask(GsmStop, QString()))
        OdpovedPrisla = *answered;
      else
        break;  // the window was left
      ZadostVyrizena = true;
      break;
    case 5:
      if (!ZadostVyrizena) break;
      gsmState_ = 0;
      if (OdpovedPrisla) {
        stopOwed_ = false;
        butVyp->setEnabled(false);
        butZap->setEnabled(true);
        file_.Close(false);
      } else {
        memoLine(Tr("No asnwer for measurement stop."));
        qlink::WriteLog(QStringLiteral("GSM measurement: no answer for the stop"));
      }
      break;
    default:
      break;
  }
}

void ShowGsmMeasurement() {
  TfGsmMer form(core::DialogOwner());
  core::RunForm(form);
}

}  // namespace diag
