/*
 * Asks the station for its GPRS report, shows it in a memo and copies it to the statistics file.
 * ShowGprsSignalMeasurement locks the main window, reads and decodes the address table and calls
 * RunAtMeasurement(true), which sends the request and hands a reply to ShowAtReport. This first
 * pass works on a modeless window and makes it modal at its end; Repeat then sends the same
 * request from inside that modal loop. The global core::StopRequest and the window's released_
 * carry the user's way out between the steps.
 */
#include "diag/ui/tfatmer.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/helpfile.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/translateform.h"
#include "core/ui/waitfocus.h"
#include "core/ui/windowplace.h"
#include "core/waits.h"
#include "diag/atmeasure.h"
#include "diag/stafile.h"
#include "link/linkstate.h"
#include "link/requestengine.h"
#include "link/stationtarget.h"
#include "network/ui/kestun.h"
#include "params/configread.h"
#include "params/imagefromdb.h"
#include "params/stationimage.h"

namespace diag {

namespace {
using core::Tr;
}  // namespace

TfATMer::TfATMer(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fATMer"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::Monospace);
  Memo1->setFont(fixed);
  Memo1->setMinimumSize(QFontMetrics(fixed).horizontalAdvance(QString(60, u'0')), 300);
  butKonec->setText(QStringLiteral("&Quit"));
  butNapoveda->setText(QStringLiteral("&Help"));
  butOpakovat->setText(QStringLiteral("&Repeat"));
  butOpakovat->setDefault(true);
  // Usable once the first measurement has ended: a request sent from inside
  // the configuration read or the first request would break their waits.
  butOpakovat->setEnabled(false);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(butOpakovat);
  buttons->addStretch();
  buttons->addWidget(butNapoveda);
  buttons->addWidget(butKonec);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Memo1);
  layout->addLayout(buttons);
  connect(butKonec, &QPushButton::clicked, this, &QDialog::reject);
  connect(butNapoveda, &QPushButton::clicked, this, [] { core::ShowHelpTopic(HelpContext); });
  connect(butOpakovat, &QPushButton::clicked, this, [this] {
    core::FocusDuringWait focus(this, {butOpakovat});
    core::WindowWait wait(this);
    RunAtMeasurement(false);
  });
}

TfATMer::~TfATMer() { core::StopRequest = true; }

QStringList TfATMer::MemoLines() const { return Memo1->toPlainText().split(u'\n'); }

void TfATMer::LockMainWindow() {
  if (network::Kestun)
    network::Kestun->Lock(mainLock_, network::TKestun::TLockKind::GprsSignal);
  else
    mainLock_.Take({});
}

// reject() ends here too, so Quit and Esc set both flags. StopRequest is global and is cleared
// elsewhere, while released_ stays true once set.
void TfATMer::done(int r) {
  core::StopRequest = true;
  released_ = true;
  QDialog::done(r);
}

void TfATMer::RunAtMeasurement(bool first) {
  butOpakovat->setEnabled(false);
  core::Pole2048 data{};
  const int length = BuildAtMonitorRequest(data);
  quint8 result = qlink::NoReply;
  {
    // The window's way out ends the wait; the window is hidden and shown
    // again below, which is no way out.
    core::WindowWait wait(this);
    result = qlink::SendRequest(true, quint8(core::Settings.DruhAdresovani), qlink::State().TargetIa, data,
                                quint16(length), 0x19);
  }
  // Quit during the first request; a later request clears the stop, the
  // window remembers it.
  if ((core::StopRequest || released_) && first) return;
  // Without a reply the first pass still opens the modal window, so that Repeat can be used. The
  // stop is cleared after the hide, so the modal window starts with none pending.
  if (result == qlink::NoReply) {
    if (!core::StopRequest) {
      Memo1->clear();
      core::ShowError(Tr("Comm. error."));
    }
    if (first) {
      core::HideKeepingPlace(this);
      butOpakovat->setEnabled(true);
      core::StopRequest = false;
      core::RunForm(*this);
    }
  } else {
    Memo1->clear();
    ShowAtReport(first);
  }
  butOpakovat->setEnabled(true);
}

void TfATMer::ShowAtReport(bool first) {
  TStaFile f(QStringLiteral("AT"));
  // The stop is saved across the hide and put back, so hiding the window cannot change whether
  // RunForm is reached below.
  const bool stop = core::StopRequest;
  if (first) core::HideKeepingPlace(this);
  core::StopRequest = stop;
  // A statistics file that did not open is no error: its lines are dropped and the memo still gets
  // the report.
  auto fileLine = [&](const QString &s) {
    if (f.IsOpen()) f.Line(s);
  };
  auto both = [&](const QString &s) {
    Memo1->appendPlainText(s);
    fileLine(s);
  };
  fileLine(QString());
  fileLine(QStringLiteral("----------AT comm. tunneling--------------"));
  const auto &view = core::CurrentNetworkView();
  const int index = view.StationComboItemIndex();
  // An index outside the combo's items writes an empty line in place of the station name.
  fileLine(index >= 0 && index < view.StationComboCount() ? view.StationComboItem(index) : QString());
  fileLine(core::DateTimeText(QDateTime::currentDateTime()));
  const QStringList ports = AtPortTexts(params::StationImage.AddrCount);
  Memo1->clear();
  const auto &st = qlink::State();
  for (const QString &l : AtReportHead(qlink::ActiveConnectedStation().NA, ports)) both(l);
  // The length is capped at the buffer size, so a larger reported length is not read past the
  // buffer's end.
  for (const QString &l :
       AtAnswerLines(st.ReplyBuffer.data(), qMin<int>(st.ReplyLength, qlink::ReplyBufferSize)))
    both(l);
  fileLine(QString(77, u'-'));
  // Closed before the modal loop, which lasts until the user leaves; the file would otherwise stay
  // open that long.
  f.Close();
  if (first) {
    if (!core::StopRequest) {
      butOpakovat->setEnabled(true);
      core::RunForm(*this);
    }
  }
}

void ShowGprsSignalMeasurement() {
  if (!qlink::AddressCurrentStation()) return;
  TfATMer form(core::DialogOwner());
  core::FormBuilt(&form);
  // While the window exists no function starts and the menu keeps only the
  // items usable beside it; every way out destroys the window.
  form.LockMainWindow();
  // An earlier window leaves the stop set through done() and its destructor; it must not carry
  // over into this measurement.
  core::StopRequest = false;
  form.setWindowTitle(Tr("GPRS receive signal strength measuring ") +
                      core::GetStationName(core::CurrentNetworkView().StationComboItemIndex() + 1));
  form.show();
  // Memo1 is private to the form, so it is looked up by its object name.
  form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setPlainText(Tr("Waiting for data ..."));
  {
    // The first read runs with the window open: its way out ends it.
    core::WindowWait wait(&form);
    if (!params::ReadConfigFromStation(quint8(core::Settings.DruhAdresovani), true, nullptr)) return;
  }
  // The read can succeed although the user quit meanwhile, so the window's own flag is asked
  // before going on. Either return destroys the form and with it the lock on the main window.
  if (form.Released()) return;
  params::DecodeAddrTable();
  form.RunAtMeasurement(true);
}

}  // namespace diag
