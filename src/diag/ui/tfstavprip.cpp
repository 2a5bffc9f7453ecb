/*
 * Polls the station for its connection state, shows the flags in a window and records each change
 * in a list and a log file. OknoStavPripojeniGPRS runs the loop: it asks, decodes the reply,
 * compares it with the last decoded state and waits before asking again. Events are processed
 * meanwhile, so the window can be closed or even deleted during a pass; hideEvent sets konec,
 * which ends the loop. The first decoded reply opens the log, and later ones add events to it.
 */
#include "diag/ui/tfstavprip.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

#include "core/arrayofbyte.h"
#include "core/conversions.h"
#include "core/cp1250.h"
#include "core/derivedfiles.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/textformats.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "core/ui/nodefaultbutton.h"
#include "core/ui/translateform.h"
#include "core/ui/windowplace.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "link/requestengine.h"

namespace diag {

namespace {
using core::S;
constexpr quint8 StateControl = 0x19;
}  // namespace

// The request bytes start at index 1 and the length 3 counts from there. A return of 0 from
// SendRequest means success; the reply then lies in the shared link state, where the polling loop
// picks it up.
bool RequestConnectionState() {
  qlink::TLinkState &st = qlink::State();
  st.TargetIa = 0;
  core::Pole2048 data{};
  data[1] = 0x81;
  data[2] = 0x04;
  data[3] = 0x00;
  return qlink::SendRequest(true, quint8(core::Settings.DruhAdresovani), 0, data, 3, StateControl) == 0;
}

// Sends the same command with 0x04 as its last byte, and does not itself set TargetIa.
bool ReadRfStatistics(qlink::TBufPevix &packet) {
  core::Pole2048 data{};
  data[1] = 0x81;
  data[2] = 0x04;
  data[3] = 0x04;
  return qlink::SendRequestAndWaitPacket(data, 3, packet);
}

TfStavPrip::TfStavPrip(QWidget *parent) : QDialog(parent) {
  setObjectName(S(u"fStavPrip"));
  setWindowTitle(S(u"State of connection"));
  auto *flags = new QGridLayout;
  const QList<QPair<QLabel *, const char16_t *>> named = {
      {Gat, u"GAT"},         {Dupl, u"Dupl"}, {DNS, u"DNS"},  {Act, u"Act"},
      {Roaming, u"Roaming"}, {Send, u"Send"}, {Resp, u"Resp"}};
  int col = 0;
  for (const auto &[label, caption] : named) {
    flags->addWidget(new QLabel(S(caption), this), 0, col, Qt::AlignHCenter);
    label->setText(S(u" "));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    // Each flag gets the width of the longest caption, so the columns come out even.
    label->setMinimumWidth(fontMetrics().horizontalAdvance(S(u"Roaming")));
    flags->addWidget(label, 1, col++);
  }
  auto *states = new QGridLayout;
  states->addWidget(new QLabel(S(u"State"), this), 0, 0);
  states->addWidget(SyncTout, 0, 1);
  states->addWidget(new QLabel(S(u"PPPState"), this), 1, 0);
  states->addWidget(PPPStatus, 1, 1);
  states->addWidget(new QLabel(S(u"SerState"), this), 2, 0);
  states->addWidget(SerStatus, 2, 1);
  for (QLineEdit *e : {SyncTout, PPPStatus, SerStatus}) {
    e->setReadOnly(true);
    // Sized for a long status text, so the fields need not grow when the state changes.
    e->setMinimumWidth(fontMetrics().horizontalAdvance(S(u"Serial connection is not established")) + 16);
  }
  Vypis->setColumnCount(2);
  Vypis->setHeaderLabels({S(u"Event"), S(u"Time")});
  Vypis->setRootIsDecorated(false);
  Vypis->header()->resizeSection(0, fontMetrics().horizontalAdvance(QString(42, u'x')));
  Button1->setText(S(u"Quit"));
  connect(Button1, &QPushButton::clicked, this, &QWidget::close);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(flags);
  layout->addLayout(states);
  layout->addWidget(Vypis, 1);
  layout->addWidget(Button1, 0, Qt::AlignRight);
  resize(560, 460);
  core::NoDefaultButton(this);
}

TfStavPrip::~TfStavPrip() = default;

void TfStavPrip::hideEvent(QHideEvent *event) {
  konec = true;  // Quit, Esc and the close box all end the polling
  QDialog::hideEvent(event);
}

// Returns the event texts in the order they were added, without their times.
QStringList TfStavPrip::Events() const {
  QStringList out;
  for (int i = 0; i < Vypis->topLevelItemCount(); ++i) out << Vypis->topLevelItem(i)->text(0);
  return out;
}

// Finds the label by its object name. A flag that is off reads as one blank, an unknown name as an
// empty string.
QString TfStavPrip::FlagText(const QString &name) const {
  const auto *l = findChild<QLabel *>(name);
  return l ? l->text() : QString();
}

void TfStavPrip::showState(quint32 word, const TGprsState &s) {
  // The undecoded word is shown in decimal, so 0x0103 appears as 259.
  SyncTout->setText(QString::number(word));
  const auto x = [](bool on) { return on ? S(u"X") : S(u" "); };
  Gat->setText(x(s.Gat));
  Dupl->setText(x(s.Dupl));
  DNS->setText(x(s.Dns));
  Act->setText(x(s.Act));
  Roaming->setText(x(s.Roaming));
  Send->setText(x(s.Send));
  Resp->setText(x(s.Resp));
  PPPStatus->setText(s.Ppp);
  SerStatus->setText(s.Serial);
}

// The list gets the event in any case, the file only once it is open. After the first failed
// write, events go to the program log instead, beginning with the line that failed.
void TfStavPrip::LogStateEvent(const QString &text) {
  const QString time = core::LongTimeText(QTime::currentTime());
  auto *item = new QTreeWidgetItem(Vypis, {text, time});
  Vypis->setCurrentItem(item);
  if (!SouborOtevren) return;
  const QString line = GprsEventLogLine(text, time);
  if (logFailed_) {
    qlink::WriteLogRaw(line);
    return;
  }
  const QByteArray bytes = core::ToCp1250(line) + "\r\n";
  // A short count is treated as a failure just like -1.
  if (FSTA.write(bytes) != bytes.size()) {
    logFailed_ = true;
    qlink::WriteLogRaw(line);
  }
}

// Adds to a file that already has data and otherwise starts it anew. If the file cannot be opened,
// SouborOtevren stays false and events appear in the list only.
void TfStavPrip::WriteStateLogHeader(const TGprsState &s) {
  FSTA.setFileName(core::GetStaFileName());
  const bool append = core::FileHasData(FSTA.fileName());
  SouborOtevren = FSTA.open(append ? QIODevice::WriteOnly | QIODevice::Append
                                   : QIODevice::WriteOnly | QIODevice::Truncate);
  if (!SouborOtevren) return;
  const qlink::TConnectedStation &c = qlink::ActiveConnectedStation();
  QStringList lines{
      QString(), QString(54, u'-'),
      core::TranslateText(S(u"GPRS state")) + S(u":  ") + core::DateTimeText(QDateTime::currentDateTime()),
      S(u"SN=") + QString::number(c.SN) + S(u"  IA=") + QString::number(c.IA),
      core::TranslateText(S(u"Initial state"))};
  lines << GprsInitialStateLines(s) << QString();
  QByteArray bytes;
  for (const QString &l : lines) bytes += core::ToCp1250(l) + "\r\n";
  if (FSTA.write(bytes) != bytes.size()) logFailed_ = true;
}

void TfStavPrip::OknoStavPripojeniGPRS() {
  // The loop below processes events, so the menu can call this again while it runs; such a call
  // only raises the window and starts no second loop.
  if (running_) {
    core::BringToFront(this);
    return;
  }
  running_ = true;
  Vypis->clear();
  core::BringToFront(this);
  // hideEvent left this true when the window was last closed; without the reset the loop would not
  // start.
  konec = false;
  SouborOtevren = false;
  logFailed_ = false;
  bool first = true;
  TGprsState last;
  QPointer<TfStavPrip> self(this);
  // Quit, Esc and the close box end the request under way too.
  core::WindowWait wait(this);
  // self is tested first because konec belongs to an object that may have been deleted while
  // events ran.
  while (self && !konec) {
    QCoreApplication::processEvents();
    quint32 word = 0;
    // A failed request or an undecodable reply changes nothing; the next good reply is compared
    // with the last decoded state.
    if (RequestConnectionState() && self) {
      // Only this reply's bytes: beyond its length the buffer holds an
      // older reply's.
      const auto &st = qlink::State();
      // The reply starts at index 1, and its length is held between 0 and the buffer size before
      // the bytes are copied.
      const QByteArray answer(reinterpret_cast<const char *>(&st.ReplyBuffer[1]),
                              qBound(0, int(st.ReplyLength), qlink::ReplyBufferSize));
      if (GprsStateWord(answer, word)) {
        const TGprsState s = DecodeGprsState(word);
        showState(word, s);
        // The first state has nothing to be compared with, so it goes into the log header and
        // yields no events.
        if (first) {
          first = false;
          last = s;
          WriteStateLogHeader(s);
        } else {
          for (const QString &e : GprsStateEvents(last, s)) LogStateEvent(e);
          last = s;
        }
      }
    }
    // Checked again so that closing the window during the request does not cost another full
    // pause.
    if (!self || konec) break;
    // Bounded before the cast, since quint16 alone would turn 70000 into 4464.
    core::DelayMs(quint16(
        qBound(0, core::TextToInt(core::Settings.ParObec.ProdlevaZprav.str()), int(core::MaxDelayMs))));
  }
  // The window is gone, so its members must not be touched.
  if (!self) return;
  if (SouborOtevren) {
    // The closing rule is left out after a failed write, but the file is closed either way.
    if (!logFailed_) FSTA.write(QByteArray(77, '-') + "\r\n");
    FSTA.close();
    SouborOtevren = false;
  }
  running_ = false;
}

// Creates the window on first use and keeps it, so reopening shows the same one. If it has been
// deleted, the QPointer is null and a new one is built.
TfStavPrip *StavPripWindow() {
  static QPointer<TfStavPrip> window;
  if (!window) {
    window = new TfStavPrip;
    core::TranslateForm(window);
    core::CentreOnScreenWhenShown(window);
  }
  return window;
}

// Returns only when polling ends, unless a loop is already running, in which case it just raises
// the window.
void ShowGprsState() { StavPripWindow()->OknoStavPripojeniGPRS(); }

}  // namespace diag
