/*
 * Sends TELOD requests over the link, waits for the answer in short nested event loops and shows
 * the decoded result. TfTelod sends one typed query and keeps a history of them, loaded from the
 * settings when the window opens and saved when it closes. ReadTelodSlaveTable does the same kind
 * of wait for a station's slave table, which TfRadSlave displays and can read again. Both waits
 * share the global link state and global stop flags, so these are reset before each wait. Because
 * events run during a wait, buttons and keys work meanwhile, and Beh or a disabled button keeps a
 * second request from starting.
 */
#include "extconf/ui/tftelod.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ui/tnumedit.h"
#include "core/arrayofbyte.h"
#include "core/conversions.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/waitfocus.h"
#include "core/waits.h"
#include "extconf/fieldlink.h"
#include "link/linkstate.h"
#include "link/receiveparser.h"
#include "link/requestengine.h"
#include "link/sendframe.h"
#include "link/stationtarget.h"

namespace extconf {

namespace {
using core::Tr;
// The position is at once the radio button's id and the index into TelodQueryTypes, so reordering
// these texts changes which query is sent.
constexpr const char *kQueryTypes[5] = {"Binary/Analogue input", "Counter inputs", "Digital output",
                                        "Bin./anal. input (immed. val.)", "Counter input (immed. val.)"};

// Read from the settings at each request, so a changed value takes effect with the next query
// without reopening the window.
qint64 telodReplyTimeout() { return core::TextToInt(core::Settings.ParObec.TimeOutPrijem.str()); }

// The message the parser delivered came from logical address Ia.
bool receivedFrom(quint16 ia) {
  // Modes 0 and 3 compare the whole address, mode 2 just its low byte: ia 0x0105 then matches
  // SrcLog 0x05. In other modes no sender matches, so a wait that relies on this alone runs to its
  // timeout.
  switch (qlink::RxAddrMode) {
    case 0:
    case 3:
      return qlink::RxSrcAddr == ia;
    case 2:
      return qlink::RxExtAddress.SrcLog == (ia & 0xFF);
    default:
      return false;
  }
}

// Processes window messages for a few milliseconds.
void slice(int ms) {
  // The nested loop handles user input as well as link events, so a click or key can call into the
  // window while its caller is still waiting. Callers must guard against being started twice.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}
}  // namespace

TfTelod::TfTelod(QWidget *parent)
    : QDialog(parent),
      eAR_(core::Named<controls::TNumEdit>(this, u"eAR")),
      eAdrTelod_(core::Named<controls::TNumEdit>(this, u"eAdrTelod")),
      rTypDotazu_(new QButtonGroup(this)),
      butStart_(core::Named<QPushButton>(this, u"butStart")),
      Button2_(core::Named<QPushButton>(this, u"Button2")),
      Bar_(core::Named<QProgressBar>(this, u"Bar")),
      labStav_(core::Named<QLabel>(this, u"labStav")),
      lVstup_(core::Named<QLabel>(this, u"lVstup")),
      lCitac_(core::Named<QLabel>(this, u"lCitac")),
      lVystup_(core::Named<QLabel>(this, u"lVystup")),
      eVstup_(core::Named<QLineEdit>(this, u"eVstup")),
      eCitac_(core::Named<QLineEdit>(this, u"eCitac")),
      eVystup_(core::Named<QLineEdit>(this, u"eVystup")),
      ListHist_(core::Named<QListWidget>(this, u"ListHist")) {
  setObjectName(QStringLiteral("fTelod"));
  setWindowTitle(QStringLiteral("Communication - TELOD"));
  eAR_->setMinValue(0);
  eAR_->setMaxValue(255);
  eAR_->setAllowEmpty(false);
  eAR_->setValue(0);
  eAdrTelod_->setHex(true);
  eAdrTelod_->setMinValue(0);
  // The bound is the hex number 0x777 (1911), in line with the label's range, since the field
  // reads its text as hex.
  eAdrTelod_->setMaxValue(0x777);
  eAdrTelod_->setAllowEmpty(false);
  eAdrTelod_->setValue(0);
  auto *query = core::Named<QGroupBox>(this, u"rTypDotazu");
  query->setTitle(QStringLiteral("Query type"));
  auto *qv = new QVBoxLayout(query);
  for (int i = 0; i < 5; ++i) {
    auto *r = core::Named<QRadioButton>(query, QStringLiteral("rTyp%1").arg(i));
    r->setText(QString::fromUtf8(kQueryTypes[i]));
    // The id given here is what checkedId() returns in SendTelodQuery and what takeItem uses to
    // select a type.
    rTypDotazu_->addButton(r, i);
    qv->addWidget(r);
  }
  rTypDotazu_->button(0)->setChecked(true);
  butStart_->setText(QStringLiteral("&Send"));
  Button2_->setText(QStringLiteral("&Quit"));
  // With auto-default off on both buttons, Enter in a number field neither sends a query nor
  // closes the window.
  butStart_->setAutoDefault(false);
  Button2_->setAutoDefault(false);
  lVstup_->setText(QStringLiteral("Input"));
  lCitac_->setText(QStringLiteral("Counter"));
  lVystup_->setText(QStringLiteral("Digital output"));
  for (QLineEdit *e : {eVstup_, eCitac_, eVystup_}) e->setReadOnly(true);
  Bar_->setRange(0, 100);
  auto *form = new QHBoxLayout;
  auto *l1 = new QLabel(QStringLiteral("Interface address"), this);
  auto *l2 = new QLabel(QStringLiteral("TELOD instruction (0...777)"), this);
  form->addWidget(l1);
  form->addWidget(eAR_);
  form->addWidget(l2);
  form->addWidget(eAdrTelod_);
  auto *state = new QGroupBox(QStringLiteral("Communication state"), this);
  auto *sv = new QVBoxLayout(state);
  sv->addWidget(Bar_);
  sv->addWidget(labStav_);
  auto *response = new QGroupBox(QStringLiteral("response"), this);
  auto *rv = new QVBoxLayout(response);
  for (auto [l, e] :
       {std::pair{lVstup_, eVstup_}, std::pair{lCitac_, eCitac_}, std::pair{lVystup_, eVystup_}}) {
    auto *h = new QHBoxLayout;
    h->addWidget(l);
    h->addWidget(e);
    rv->addLayout(h);
  }
  auto *history = new QGroupBox(QStringLiteral("History"), this);
  (new QVBoxLayout(history))->addWidget(ListHist_);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(butStart_);
  buttons->addWidget(Button2_);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  auto *mid = new QHBoxLayout;
  mid->addWidget(query);
  mid->addWidget(response);
  layout->addLayout(mid);
  layout->addWidget(state);
  layout->addWidget(history, 1);
  layout->addLayout(buttons);

  // One button sends and stops. The click that stops arrives through the event loop inside
  // SendTelodQuery: StopRequest ends its wait, and ZastavenoRucne tells it that the user did so,
  // which clears the status instead of reporting a timeout.
  connect(butStart_, &QPushButton::clicked, this, [this] {
    if (Beh) {
      core::StopRequest = true;
      ZastavenoRucne = true;
    } else {
      SendTelodQuery();
    }
  });
  connect(Button2_, &QPushButton::clicked, this, [this] {
    core::StopRequest = true;
    reject();
  });
  // A double click during a query still fills the fields, but the running query keeps the values
  // it was started with.
  connect(ListHist_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
    takeItem(ListHist_->row(item));
    if (!Beh) SendTelodQuery();
  });
  core::FormBuilt(this);
}

// The group returns its buttons in the order they were added, so an index into this list equals
// the button's id. takeItem and the history conversion depend on that.
QStringList TfTelod::QueryCaptions() const {
  QStringList out;
  for (QAbstractButton *b : rTypDotazu_->buttons()) out << b->text();
  return out;
}

void TfTelod::setLabelColour(QLabel *label, const QColor &c) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, c);
  label->setPalette(p);
}

// Splits an entry at its tabs into address, hex instruction and query caption: "5", "1A3" and the
// second caption give address 5, instruction 0x1A3 (419) and button 1. A missing number becomes 0;
// an unknown caption leaves the chosen type as it was.
void TfTelod::takeItem(int row) {
  QListWidgetItem *item = ListHist_->item(row);
  if (!item) return;
  const QStringList f = item->text().split(u'\t');
  eAR_->setValue(f.value(0).toInt());
  eAdrTelod_->setValue(int(f.value(1).toUInt(nullptr, 16)));
  const int index = int(QueryCaptions().indexOf(f.value(2)));
  if (index >= 0 && index < 5) rTypDotazu_->button(index)->setChecked(true);
}

void TfTelod::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Only when the window opens: one restored from the task bar keeps its
  // answer, its edits and a query under way.
  if (event->spontaneous()) return;
  butStart_->setText(Tr("&Send"));
  Beh = ZastavenoRucne = false;
  for (QLineEdit *e : {eVstup_, eCitac_, eVystup_}) {
    e->clear();
    e->setEnabled(false);
  }
  // Labels painted in the button face colour blend into the window, which hides the names of the
  // answer fields until one of them has a value.
  const QColor face = palette().color(QPalette::Button);
  for (QLabel *l : {lVstup_, lCitac_, lVystup_}) setLabelColour(l, face);
  LoadTelodHistory();
  // New queries are appended, so the last row is the latest one added; it is put back into the
  // fields as the starting point.
  if (ListHist_->count() > 0) {
    ListHist_->setCurrentRow(ListHist_->count() - 1);
    takeItem(ListHist_->count() - 1);
  }
}

void TfTelod::LoadTelodHistory() {
  ListHist_->clear();
  const QStringList captions = QueryCaptions();
  // The stored count is capped at TelodHistoryMax, so a larger value in the settings cannot index
  // past the history array. Entries that convert to an empty text are skipped, and the list may be
  // shorter than n.
  const int n = qMin<int>(core::Settings.PocetHistTelod, TelodHistoryMax);
  for (int i = 0; i < n; ++i) {
    const QString item = TelodHistoryItem(core::Settings.HistTelod[size_t(i)].str(), captions);
    if (!item.isEmpty()) ListHist_->addItem(item);
  }
}

void TfTelod::SaveTelodHistory() {
  const QStringList captions = QueryCaptions();
  // Rows are written from slot 0 in list order. Slots beyond n keep their old text, but the count
  // stored last keeps LoadTelodHistory from reading them.
  const int n = qMin(ListHist_->count(), TelodHistoryMax);
  for (int i = 0; i < n; ++i)
    core::Settings.HistTelod[size_t(i)] = TelodHistoryLine(ListHist_->item(i)->text(), captions);
  core::Settings.PocetHistTelod = quint8(n);
}

// Runs from sending to showing the answer and returns after an answer, a timeout or a stop. It
// must not be entered while Beh is set; the Send button and the history list check that before
// calling.
void TfTelod::SendTelodQuery() {
  if (!controls::NoNumEditEmpty(
          {{eAR_, Tr("Interface address")}, {eAdrTelod_, Tr("TELOD instruction (0...777)")}}))
    return;
  // checkedId() gives -1 when no button is checked; the first query type is used then, so the
  // index stays valid.
  const int typeIndex = qMax(0, rTypDotazu_->checkedId());
  const quint8 ia = quint8(eAR_->Value());
  const quint16 instruction = quint16(eAdrTelod_->Value());
  const QByteArray frame = TelodQueryFrame(ia, TelodQueryTypes[typeIndex], instruction);
  auto &st = qlink::State();
  core::Pole2048 buf{};
  // Message buffers are filled from position 1, not 0, as with data[1] in ReadTelodSlaveTable and
  // ReceivedMessage[1] below. Length counts the frame's bytes without that unused first place.
  std::copy_n(frame.constData(), frame.size(), buf.begin() + 1);
  quint16 length = quint16(frame.size());
  st.SendLength = length;
  st.RequestAddressing = 0;
  qlink::SendFrame(buf, length, false, 0);

  // The instruction is kept as the field shows it, in hex, which takeItem reads back with base 16.
  // An entry already in the list is not added twice. The item returned by takeItem no longer
  // belongs to the list, so it is deleted here.
  const QString entry =
      QString::number(ia) + u'\t' + eAdrTelod_->text() + u'\t' + QueryCaptions().value(typeIndex);
  if (ListHist_->count() > TelodHistoryMax - 1) delete ListHist_->takeItem(0);
  if (ListHist_->findItems(entry, Qt::MatchExactly).isEmpty()) ListHist_->addItem(entry);

  // A message flag left from earlier traffic would be taken for this query's answer on the first
  // pass. StopRequest likewise keeps its value after a stop or a closed window and would end the
  // new wait at once.
  st.ReplyLength = 0;
  st.MessageReceived = false;
  core::StopRequest = false;
  const qint64 timeout = telodReplyTimeout();
  core::TWatchedTime timer;
  timer.start();
  Bar_->setValue(100);
  labStav_->setText(Tr("Waiting for data... (Stop..<ESC>)"));
  setLabelColour(labStav_, palette().color(QPalette::WindowText));
  for (QLineEdit *e : {eVstup_, eCitac_, eVystup_}) e->setEnabled(false);
  const QColor face = palette().color(QPalette::Button);
  for (QLabel *l : {lVstup_, lCitac_, lVystup_}) setLabelColour(l, face);
  butStart_->setText(Tr("S&top"));
  ZastavenoRucne = false;
  Beh = true;
  bool received = false;
  // Each pass looks at the message before the time limit, so an answer that came in during the
  // last slice still counts.
  while (true) {
    slice(10);
    const qint64 elapsed = timer.elapsed();
    // The bar runs down from 100 to 0: with a timeout of 2000 and 500 elapsed it shows 75. Capping
    // the elapsed time keeps it from going below 0, and a timeout of 0 avoids the division.
    Bar_->setValue(timeout > 0 ? int(qRound64((timeout - qMin(elapsed, timeout)) * 100.0 / timeout)) : 0);
    if (st.MessageReceived) {
      // Only the queried unit's station answers the query.
      if (st.ReplyLength >= 2 && receivedFrom(ia)) {
        received = true;
        break;
      }
      // Another unit's message, or one too short, is dropped by clearing the flag. The timer is
      // not restarted, so foreign traffic cannot prolong the wait.
      st.MessageReceived = false;
    }
    if (elapsed > timeout || core::StopRequest) break;
  }
  Beh = false;
  butStart_->setText(Tr("&Send"));
  // Tested before the answer: if a stop and an answer fall into the same slice, the stop wins and
  // the answer is not shown.
  if (ZastavenoRucne) {
    labStav_->clear();
    return;
  }
  if (!received) {
    labStav_->setText(Tr("Timeout"));
    setLabelColour(labStav_, Qt::red);
    return;
  }
  labStav_->setText(Tr("Data OK"));
  setLabelColour(labStav_, Qt::darkGreen);
  // The reported length is capped at the buffer size before the bytes are copied, so the copy
  // stays inside ReceivedMessage.
  const int n = qMin<int>(st.ReplyLength, qlink::ReplyBufferSize);
  const QByteArray message(reinterpret_cast<const char *>(&st.ReceivedMessage[1]), n);
  const TelodAnswer a = DecodeTelodAnswer(message);
  for (QLineEdit *e : {eVstup_, eCitac_, eVystup_}) e->clear();
  QLineEdit *target = nullptr;
  QLabel *label = nullptr;
  // The kind decoded from the answer picks the field, not the query type that was sent. For a kind
  // without a field, the decoder's text goes to the status line in red.
  if (a.Kind == TelodAnswerKind::Input) target = eVstup_, label = lVstup_;
  if (a.Kind == TelodAnswerKind::Counter) target = eCitac_, label = lCitac_;
  if (a.Kind == TelodAnswerKind::Output) target = eVystup_, label = lVystup_;
  if (!target) {
    labStav_->setText(a.Text);
    setLabelColour(labStav_, Qt::red);
    return;
  }
  target->setText(a.Text);
  target->setEnabled(true);
  setLabelColour(label, QColor(0, 255, 0));
}

// Esc during a query stops just the query. Passed on to QDialog, it would close the window; with
// no query running it does so.
void TfTelod::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && Beh) {
    core::StopRequest = true;
    ZastavenoRucne = true;
    return;
  }
  QDialog::keyPressEvent(event);
}

// Ok, Quit, Esc and the window's close button end up here, so the history is saved on each of
// these ways out. StopRequest ends a wait that may still be running beneath the closing window.
void TfTelod::done(int result) {
  core::StopRequest = true;
  SaveTelodHistory();
  QDialog::done(result);
}

// --- slave table

TfRadSlave::TfRadSlave(QWidget *parent)
    : QDialog(parent),
      chAktivni_(core::Named<QCheckBox>(this, u"chAktivni")),
      chNastaven_(core::Named<QCheckBox>(this, u"chNastaven")),
      ePocPovelu_(core::Named<QLineEdit>(this, u"ePocPovelu")),
      Grid_(core::Named<QTableWidget>(this, u"Grid")),
      butOpakovat_(core::Named<QPushButton>(this, u"butOpakovat")),
      butKonec_(core::Named<QPushButton>(this, u"butKonec")) {
  setObjectName(QStringLiteral("fRadSlave"));
  setWindowTitle(QStringLiteral("TELOD Slave table"));
  chAktivni_->setText(QStringLiteral("Active"));
  chNastaven_->setText(QStringLiteral("Set"));
  // The boxes display the station's state, so mouse clicks are let through without toggling them.
  for (QCheckBox *c : {chAktivni_, chNastaven_}) c->setAttribute(Qt::WA_TransparentForMouseEvents);
  ePocPovelu_->setReadOnly(true);
  Grid_->setColumnCount(4);
  Grid_->setHorizontalHeaderLabels(
      {QStringLiteral("Type"), QStringLiteral("Address"), QStringLiteral("Age"), QStringLiteral("Data")});
  Grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid_->verticalHeader()->hide();
  butOpakovat_->setText(QStringLiteral("&Repeat"));
  butKonec_->setText(QStringLiteral("&Quit"));
  auto *g1 = new QGroupBox(QStringLiteral("Automatic reading"), this);
  (new QVBoxLayout(g1))->addWidget(chAktivni_);
  auto *g2 = new QGroupBox(QStringLiteral("Target address protocol"), this);
  (new QVBoxLayout(g2))->addWidget(chNastaven_);
  auto *top = new QHBoxLayout;
  top->addWidget(g1);
  top->addWidget(g2);
  top->addWidget(new QLabel(QStringLiteral("Number of command"), this));
  top->addWidget(ePocPovelu_);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(butOpakovat_);
  buttons->addWidget(butKonec_);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Grid_, 1);
  layout->addLayout(buttons);
  connect(butKonec_, &QPushButton::clicked, this, &QDialog::reject);
  connect(butOpakovat_, &QPushButton::clicked, this, [this] {
    // One read at a time: Repeat waits for the answer of the last one.
    core::WindowWait wait(this);
    // Disabled, Repeat would hand the focus to Quit, and Enter closed the
    // window under its read.
    core::FocusDuringWait focus(this, {butOpakovat_});
    butOpakovat_->setEnabled(false);
    TelodSlaveTable table;
    const bool read = ReadTelodSlaveTable(table);
    butOpakovat_->setEnabled(true);
    // After a failed read the grid keeps the table it showed before.
    if (read) FillTelodSlaveGrid(table);
  });
  resize(520, 420);
  core::FormBuilt(this);
}

// Replaces the shown table. Address and data are hex padded with zeros to 6 and 8 digits, so
// address 0x1A2B appears as 001A2B; count and age are decimal. setItem hands each new cell to the
// grid, which deletes the one it replaces.
void TfRadSlave::FillTelodSlaveGrid(const TelodSlaveTable &t) {
  chAktivni_->setChecked(t.AutoReading);
  chNastaven_->setChecked(t.TargetProtocolSet);
  ePocPovelu_->setText(QString::number(t.Count));
  Grid_->setRowCount(int(t.Commands.size()));
  for (int i = 0; i < t.Commands.size(); ++i) {
    const TelodSlaveCommand &c = t.Commands[i];
    const QString cells[4] = {
        TelodCommandTypeText(c.Type), QStringLiteral("%1").arg(c.Address, 6, 16, QLatin1Char('0')).toUpper(),
        QString::number(c.Age), QStringLiteral("%1").arg(c.Data, 8, 16, QLatin1Char('0')).toUpper()};
    for (int k = 0; k < 4; ++k) Grid_->setItem(i, k, new QTableWidgetItem(cells[k]));
  }
}

void ShowTelod() {
  TfTelod w;
  core::RunForm(w);
}

// Sends the two-byte request and blocks until the table, a refusal, the timeout or the user's end.
// The target address is copied first, so a change of TargetIa by events handled during the wait
// does not alter whose answer is accepted.
bool ReadTelodSlaveTable(TelodSlaveTable &table) {
  auto &st = qlink::State();
  const quint16 ia = st.TargetIa;
  core::Pole2048 data{};
  data[1] = 0x01;
  data[2] = 0x1C;
  qlink::SendRequestNoWait(data, 2, ia);
  // The answer 01 1C is marked by the link's receive parser.
  st.RadioSlaveAnswerFlag = false;
  st.ErrorReplyFlag = false;
  core::WaitAborted = false;
  core::WaitEndedByUser = false;
  core::TWatchedTime timer;
  timer.start();
  core::ShowWait(core::TranslateText(QStringLiteral("Waiting for TELOD Slave table...")));
  bool arrived = false, refused = false;
  const qint64 timeout = telodReplyTimeout();
  // Esc aborts, Enter ends the wait: either is the user's end, not the station's.
  while (timer.elapsed() <= timeout && !core::WaitAborted && !core::WaitEndedByUser) {
    slice(5);
    if (st.ErrorReplyFlag) {
      // The station's refusal (1/33) ends the wait; one from another
      // station does not.
      st.ErrorReplyFlag = false;
      // With Uni addressing the sender is not compared, and a refusal or an answer from any
      // address is accepted.
      if (receivedFrom(ia) || core::Settings.DruhAdresovani == core::Uni) {
        refused = true;
        break;
      }
    }
    if (!st.RadioSlaveAnswerFlag) continue;
    // The flag is cleared before the checks, so each "continue" below waits for a new message
    // instead of examining the same one again.
    st.RadioSlaveAnswerFlag = false;
    if (!receivedFrom(ia) && core::Settings.DruhAdresovani != core::Uni) continue;
    const int n = qMin<int>(st.ReplyLength, qlink::ReplyBufferSize);
    QString why;
    const QByteArray message(reinterpret_cast<const char *>(&st.ReceivedMessage[1]), n);
    // A message that does not decode leaves the wait running. One that decodes with a remark in
    // "why" is accepted, after a warning.
    if (!DecodeTelodSlaveTable(message, table, &why)) continue;
    if (!why.isEmpty()) core::ShowWarning(why);
    arrived = true;
    break;
  }
  // Taken before WaitAborted is reset, as the choice of message below needs it: a wait the user
  // ended gives no error.
  const bool left = core::WaitAborted || core::WaitEndedByUser;
  core::WaitAborted = false;
  core::HideWait();
  if (refused)
    core::ShowError(core::TranslateText(QStringLiteral("Unsupported function")));
  else if (!arrived && !left)
    core::ShowError(core::TranslateText(QStringLiteral("TELOD Slave table no answered")));
  return arrived;
}

// The table is read before the window is built, so a failed read shows its own message and no
// empty window opens.
void ShowTelodSlaveTable() {
  if (!qlink::AddressCurrentStation()) return;
  TelodSlaveTable table;
  if (!ReadTelodSlaveTable(table)) return;
  TfRadSlave w;
  w.FillTelodSlaveGrid(table);
  core::RunForm(w);
}

}  // namespace extconf
