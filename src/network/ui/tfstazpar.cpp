/*
 * Runs a bulk download over the network's stations and shows its progress in a modal window.
 * Spustit resets the window for one kind and enters the modal loop; the two start buttons then
 * lead to StahniPar, which gives a TBulkDownload a set of callbacks that write to the list, the
 * gauges and the info label. Cancel can come while the run is going on, so it sets flags:
 * stopAsked_ is polled by the run's callbacks, and closeAfterRun_ puts off the closing. After a
 * run with successes the network is opened again with its selection and view put back.
 */
#include "network/ui/tfstazpar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "controls/ui/tenhgauge.h"
#include "controls/ui/tlinecontainer.h"
#include "controls/ui/tlistboxex.h"
#include "core/eventsounds.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/waits.h"
#include "link/stationtarget.h"
#include "network/networkmodel.h"
#include "network/stationtables.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"

namespace network {

namespace {

using core::Tr;

}  // namespace

TfStazPar::TfStazPar(QWidget *parent)
    : QDialog(parent),
      StavFunkce_(core::Named<controls::TEnhGauge>(this, u"StavFunkce")),
      StavPovedenych_(core::Named<controls::TEnhGauge>(this, u"StavPovedenych")),
      Label1_(core::Named<QLabel>(this, u"Label1")),
      Label2_(core::Named<QLabel>(this, u"Label2")),
      l1_(core::Named<QLabel>(this, u"l1")),
      l2_(core::Named<QLabel>(this, u"l2")),
      l3_(core::Named<QLabel>(this, u"l3")),
      l4_(core::Named<QLabel>(this, u"l4")),
      LInfo_(core::Named<QLabel>(this, u"LInfo")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Button2_(core::Named<QPushButton>(this, u"Button2")),
      Button3_(core::Named<QPushButton>(this, u"Button3")),
      Button4_(core::Named<QPushButton>(this, u"Button4")),
      Memo1_(core::Named<controls::TListBoxEx>(this, u"Memo1")) {
  setObjectName(QStringLiteral("fStazPar"));
  setWindowTitle(QStringLiteral("Get configuration from stations to database"));
  Label1_->setText(QStringLiteral("Function state"));
  Label2_->setText(QStringLiteral("Saved"));
  l1_->setText(QStringLiteral("Shortcut"));
  l2_->setText(QStringLiteral("Tx Mesg"));
  l3_->setText(QStringLiteral("Repeat Mesg"));
  l4_->setText(QStringLiteral("Mesg Failed"));
  Button1_->setText(QStringLiteral("Fm whole &net"));
  Button2_->setText(QStringLiteral("From selected"));
  Button3_->setText(QStringLiteral("&Next"));
  Button4_->setText(QStringLiteral("&Cancel"));
  Button3_->setEnabled(false);
  // Push buttons in a QDialog are auto-default, so Enter in the list could press one; switched
  // off, Enter starts no download by accident.
  for (auto *b : {Button1_, Button2_, Button3_, Button4_}) b->setAutoDefault(false);
  Memo1_->setTabString(QStringLiteral("700|0;780|0;860|0;920|0"));
  // The columns stand at the list's tab stops; the heads above them.
  Memo1_->setMinimumSize(1000, 300);
  for (auto *g : {StavFunkce_, StavPovedenych_}) {
    g->setKind(controls::TGaugeKind::gkHorizontalBar);
    g->setShowText(false);
    g->setMinimumHeight(16);
  }

  auto *gauges = new QGridLayout;
  gauges->addWidget(Label1_, 0, 0);
  gauges->addWidget(StavFunkce_, 0, 1);
  gauges->addWidget(Label2_, 1, 0);
  gauges->addWidget(StavPovedenych_, 1, 1);
  gauges->setColumnStretch(1, 1);
  auto *heads = new QWidget(this);
  // The strip has no layout, so it offers no size of its own; without this height the row of heads
  // would collapse in the column layout.
  heads->setMinimumHeight(l1_->sizeHint().height());
  const int headX[4] = {2, 700, 780, 880};
  QLabel *headLabels[4] = {l1_, l2_, l3_, l4_};
  for (int i = 0; i < 4; ++i) {
    // The heads move from the dialog into the strip, so that the positions in headX count from the
    // strip's left edge.
    headLabels[i]->setParent(heads);
    headLabels[i]->move(headX[i], 0);
  }
  auto *buttons = new QHBoxLayout;
  for (auto *b : {Button1_, Button2_, Button3_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(Button4_);
  auto *top = new QVBoxLayout(this);
  top->addLayout(gauges);
  top->addWidget(LInfo_);
  top->addWidget(heads);
  top->addWidget(Memo1_, 1);
  top->addLayout(buttons);

  connect(Button1_, &QPushButton::clicked, this, &TfStazPar::Button1Click);
  connect(Button2_, &QPushButton::clicked, this, &TfStazPar::Button2Click);
  connect(Button3_, &QPushButton::clicked, this, &TfStazPar::Button3Click);
  connect(Button4_, &QPushButton::clicked, this, &TfStazPar::Button4Click);
  core::FormBuilt(this);
}

// The four column heads belong to stazStat alone. LInfo_ shows from the start for stazSousedi; for
// the other kinds it stays hidden until the run sends a text through SetInfo.
void TfStazPar::prepare(TTypStazeni kind) {
  const bool stat = kind == stazStat;
  setWindowTitle(stat              ? Tr(u"Test of all stations")
                 : kind == stazPar ? Tr(u"Get configuration from stations to database")
                                   : Tr(u"neighbour table"));
  for (auto *l : {l1_, l2_, l3_, l4_}) l->setVisible(stat);
  Label2_->setText(stat ? Tr(u"Read") : Tr(u"Saved"));
  LInfo_->setVisible(kind == stazSousedi);
  StavFunkce_->setProgress(0);
  StavPovedenych_->setProgress(0);
  // These two flags are shared by the whole program, so a skip or stop left by an earlier action
  // must not reach the next run.
  core::SkipStation = false;
  core::StopRequest = false;
  Memo1_->clear();
  // StahniPar reads the kind from here when it builds the run, so it has to stand before a start
  // button can be pressed.
  DataTyp = kind;
}

// Nothing is downloaded yet: the run begins with a click on one of the start buttons inside the
// modal loop.
int TfStazPar::Spustit(TTypStazeni kind) {
  prepare(kind);
  return core::RunForm(*this);
}

// The marks are set before StahniPar copies the selection, so a reload after the run brings the
// stations back all selected, not with the user's earlier choice.
void TfStazPar::Button1Click() {
  // Every map station becomes selected.
  for (int n = 1; n <= Stations().Count(); ++n)
    Stations().Update(n, [](TStationRecord &r) { r.Selected = 1; });
  StavFunkce_->setProgress(0);
  StavPovedenych_->setProgress(0);
  core::SkipStation = false;
  core::StopRequest = false;
  // An earlier run in this window may have turned the caption into "Quit".
  Button4_->setText(Tr(u"&Cancel"));
  StahniPar(true);
}

void TfStazPar::Button2Click() {
  StavFunkce_->setProgress(0);
  StavPovedenych_->setProgress(0);
  core::SkipStation = false;
  core::StopRequest = false;
  Button4_->setText(Tr(u"&Cancel"));
  // One selected station passes false; none or several pass true, so 0 gives true, 1 gives false
  // and 3 gives true.
  StahniPar(core::CountSelectedStations() != 1);
}

void TfStazPar::Button3Click() { core::SkipStation = true; }

// Reached from the button, from reject() and from a wait window given up inside the run. The close
// must call QDialog::reject by its full name: this class's own reject() leads back here and would
// recurse without end.
void TfStazPar::Button4Click() {
  core::StopRequest = true;
  stopAsked_ = true;
  // A running download ends first; the window closes after it.
  if (running_)
    closeAfterRun_ = true;
  else
    QDialog::reject();
}

// Esc and the title bar's close do what Cancel does.
void TfStazPar::reject() { Button4Click(); }

void TfStazPar::StahniPar(bool vsechny) {
  // Copied before the run because the reload reads the stations anew; entry 0 belongs to station
  // 1.
  QList<quint8> selection;
  for (const TStationRecord &r : Stations().Rows()) selection << r.Selected;
  // Clicks are handled while the run goes on, as Cancel needs it, so an enabled start button could
  // begin a second run inside the first.
  Button1_->setEnabled(false);
  Button2_->setEnabled(false);
  Button3_->setEnabled(true);
  running_ = true;
  stopAsked_ = false;

  TBulkOutput out;
  out.AddLine = [this](const QString &t) {
    Memo1_->addItem(t);
    // Making the newest line current also scrolls the list down to it.
    Memo1_->setCurrentRow(Memo1_->count() - 1);
  };
  out.RemoveLastLine = [this] {
    // takeItem hands the item over to the caller, so it has to be deleted here.
    if (Memo1_->count() > 0) delete Memo1_->takeItem(Memo1_->count() - 1);
  };
  out.AppendToLastLine = [this](const QString &t) {
    // With an empty list there is no last item to append to, and item(-1) would be null; an empty
    // line is made first.
    if (Memo1_->count() == 0) Memo1_->addItem(QString());
    QListWidgetItem *item = Memo1_->item(Memo1_->count() - 1);
    item->setText(item->text() + t);
    Memo1_->setCurrentRow(Memo1_->count() - 1);
  };
  out.SetInfo = [this](const QString &t) {
    LInfo_->setText(t);
    LInfo_->show();
  };
  out.Progress = [this](int all, int ok) {
    // A negative number leaves its gauge alone: Progress(40, -1) moves StavFunkce_ to 40 and keeps
    // StavPovedenych_ where it is.
    if (all >= 0) StavFunkce_->setProgress(all);
    if (ok >= 0) StavPovedenych_->setProgress(ok);
  };
  out.ShowRow = [](int row) { SetCurrentStation(row); };
  // Cancel ends the pause between stations as well.
  out.Delay = [this](int ms) { core::DelayMsUntil(quint16(ms), [this] { return stopAsked_; }); };
  out.Stopped = [this] { return stopAsked_; };

  TBulkDownload run(DataTyp, out);
  {
    // A wait window the user gives up inside the run stops the run as
    // Cancel does.
    const core::StationRun stop([this] { Button4Click(); });
    result_ = run.StahniPar(vsechny);
  }
  // A refused run, or one without a single success, skips the reload. A refused run also keeps the
  // caption "Cancel".
  if (!result_.Refused && result_.Successes > 0) {
    // A cancelled run is no finished function: what it stored is shown,
    // without the end sound.
    if (!stopAsked_) core::PlaySoundEnd();
    reloadNetwork(selection);
  }
  if (!result_.Refused) Button4_->setText(Tr(u"&Quit"));
  Button1_->setEnabled(true);
  Button2_->setEnabled(true);
  Button3_->setEnabled(false);
  running_ = false;
  // A close asked for during the run is carried out here, once the run has returned and the
  // buttons are reset. The flag is cleared first, so that a window shown again does not close
  // after its next run.
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    QDialog::reject();
  }
}

// Stations are matched by row number, so the selection fits as long as the reload keeps their
// order.
void TfStazPar::reloadNetwork(const QList<quint8> &selection) {
  // The configuration went into the network file: the map shows it again,
  // links and stations of the link included, with the selection, the
  // current station, the scale and the view as they were.
  if (!Kestun || !Kestun->NetworkOpen()) return;
  TMapInteraction *map = Kestun->Interaction();
  const QPoint scroll(Kestun->ScrollX(), Kestun->ScrollY());
  if (map) map->UlozPuvodniScrol();
  Kestun->ReopenNetworkKeepingTemporaries();
  // Both limits count, as the reload may yield another number of stations: with 5 saved marks and
  // 7 stations, rows 1 to 5 are set and rows 6 and 7 stay as loaded.
  for (int n = 1; n <= Stations().Count() && n <= selection.size(); ++n)
    Stations().Update(n, [&](TStationRecord &r) { r.Selected = selection[n - 1]; });
  if (map) {
    map->RefreshStationIcons();
    map->ObnovaMeritka();
  }
  // Scrolling comes last, because a scroll bar cuts a value to its current range, and that range
  // depends on the scale restored above.
  Kestun->Cont()->horizontalScrollBar()->setValue(scroll.x());
  Kestun->Cont()->verticalScrollBar()->setValue(scroll.y());
}

void RunBulkDownload(TTypStazeni kind) {
  TfStazPar form(Kestun);
  form.Spustit(kind);
}

}  // namespace network

namespace network {
namespace {
// The bulk functions start from a station of the network itself, one that
// the link can address; a temporary station is neither.
bool BulkStartStationOk() {
  // No current station becomes 0 and fails the range check. With 12 database stations, rows 1 to
  // 12 pass and row 13, a temporary one, does not.
  const int n = StationTables.ModifikovanyObjekt.value_or(0);
  if (n < 1 || n > Net().DbStationCount) return false;
  // Each station of the run is addressed by its row; a station to address
  // must exist all the same.
  return qlink::AddressCurrentStation();
}
}  // namespace

// The start station is checked inside the routines, at each call, since the current station
// changes long after they are installed.
void InstallBulkDownloadFunctions() {
  TKestun::SetFunctionRoutine(17, [] {
    if (BulkStartStationOk()) RunBulkDownload(stazPar);
  });
  TKestun::SetFunctionRoutine(18, [] {
    if (BulkStartStationOk()) RunBulkDownload(stazStat);
  });
}
}  // namespace network
