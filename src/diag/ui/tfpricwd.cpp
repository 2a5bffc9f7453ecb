/*
 * Asks the current station for its watchdog record and shows the answer in one shared, non-modal
 * window. ShowWatchdogCauses creates or reuses fPricWD, sends the request, waits for the reply and
 * hands the parsed answer to ShowWatchdogAnswer, which writes each line to both the list and the
 * STA file. The window can be closed during that wait, so WatchdogWindowActive is set before the
 * request and checked after it. Hiding or destroying the window clears the flag.
 */
#include "diag/ui/tfpricwd.h"

#include <QDateTime>
#include <QEvent>
#include <QLocale>
#include <QVBoxLayout>

#include "core/arrayofbyte.h"
#include "core/fcfg.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textformats.h"
#include "core/textliterals.h"
#include "core/translate.h"
#include "core/ui/nodefaultbutton.h"
#include "core/ui/translateform.h"
#include "core/ui/windowplace.h"
#include "core/waits.h"
#include "diag/stafile.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "link/stationtarget.h"

namespace diag {

TfPricWD *fPricWD = nullptr;
bool WatchdogWindowActive = false;

namespace {
using core::S;
constexpr quint8 WatchdogControl = 0x19;
}  // namespace

TfPricWD::TfPricWD(QWidget *parent) : QDialog(parent) {
  setObjectName(S(u"fPricWD"));
  // Closed by Ok or Esc, the window goes away.
  connect(this, &QDialog::finished, this, &QObject::deleteLater);
  QFont fixed(S(u"Fixedsys"));
  fixed.setStyleHint(QFont::Monospace);
  Memo1->setFont(fixed);
  // Room for 80 characters by 14 lines in the chosen font, so a full line of text fits without
  // wrapping or scrolling.
  Memo1->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(80, u'0')));
  Memo1->setMinimumHeight(QFontMetrics(fixed).height() * 14);
  Button1->setText(S(u"&Ok"));
  connect(Button1, &QPushButton::clicked, this, &QWidget::close);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Memo1);
  layout->addWidget(Button1, 0, Qt::AlignHCenter);
  core::NoDefaultButton(this);
}

TfPricWD::~TfPricWD() {
  WatchdogWindowActive = false;
  // ShowWatchdogCauses creates a new window only when this pointer is null, so it must not outlive
  // the object.
  if (fPricWD == this) fPricWD = nullptr;
}

bool TfPricWD::event(QEvent *e) {
  // Only closing drops the answer; one that arrives while another window
  // has the focus is still shown and logged.
  if (e->type() == QEvent::Hide) WatchdogWindowActive = false;
  return QDialog::event(e);
}

QStringList TfPricWD::Lines() const {
  QStringList out;
  for (int i = 0; i < Memo1->count(); ++i) out << Memo1->item(i)->text();
  return out;
}

void TfPricWD::ShowWatchdogAnswer(const TWatchdogAnswer &answer, const QString &name) {
  TStaFile sta(S(u"STA"));
  sta.Line(QString());
  sta.Line(S(u"---------- WD CONDITION ---------"));
  setWindowTitle(core::TranslateText(S(u"WD condition")) + u'-' + name);
  sta.Line(name);
  sta.Line(core::DateTimeText(QDateTime::currentDateTime()));
  // The text is built once, so the window and the file get the same line.
  const QString resets = WatchdogResetLine(answer.Resets);
  AddLine(resets);
  sta.Line(resets);
  AddLine(QString());
  for (quint16 w : answer.Words) {
    const QString line = WatchdogCauseLine(w);
    AddLine(line);
    sta.Line(line);
  }
  sta.Line(QString(77, u'-'));
  sta.Close();
}

void ShowWatchdogCauses() {
  if (!qlink::AddressCurrentStation()) return;
  qlink::TLinkState &st = qlink::State();
  if (!fPricWD) {
    fPricWD = new TfPricWD;
    core::TranslateForm(fPricWD);
  }
  TfPricWD *w = fPricWD;
  w->Clear();
  WatchdogWindowActive = true;
  w->setWindowTitle(QString());
  w->AddLine(core::TranslateText(S(u"Waiting for data ...")));
  core::BringToFront(w);
  // The station asked, not the one chosen on the map while its answer came.
  const QString name = core::GetStationName(core::CurrentNetworkView().StationComboItemIndex() + 1);
  // The payload starts at index 1, so the length of 2 passed below covers data[1] and data[2] and
  // leaves out index 0.
  core::Pole2048 data{};
  data[1] = 0x01;
  data[2] = 0x20;
  core::WindowWait wait(w);
  const quint8 result =
      qlink::SendRequest(true, quint8(core::Settings.DruhAdresovani), st.TargetIa, data, 2, WatchdogControl);
  // This test must come before any use of w: closing the window during the wait schedules its
  // deletion, and w may then point to a destroyed object.
  if (!WatchdogWindowActive || !fPricWD) return;
  if (result == qlink::NoReply) {
    w->AddLine(core::TranslateText(S(u"Comm. error.")));
  } else {
    w->Clear();
    TWatchdogAnswer answer;
    // Only the reply itself: what follows it is left from earlier messages.
    const int length = qBound(0, int(st.ReplyLength), int(st.ReceivedMessage.size()) - 1);
    const QByteArray reply(reinterpret_cast<const char *>(&st.ReceivedMessage[1]), length);
    if (ParseWatchdogAnswer(reply, answer))
      w->ShowWatchdogAnswer(answer, name);
    else
      w->AddLine(core::TranslateText(S(u"Comm. error.")));
  }
  w->FocusOk();
}

}  // namespace diag
