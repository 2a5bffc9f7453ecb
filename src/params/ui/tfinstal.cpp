#include "params/ui/tfinstal.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/nodefaultbutton.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "link/stationtarget.h"
#include "network/networkmodel.h"
#include "network/ui/kestun.h"

namespace params {

namespace {
using core::Tr;
QString PercentText(int v) { return QStringLiteral("%1 %").arg(v, 3); }
}  // namespace

TfInstal::TfInstal(QWidget *parent)
    : QDialog(parent),
      Memo1_(core::Named<QPlainTextEdit>(this, u"Memo1")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      Pravitko_(core::Named<QProgressBar>(this, u"Pravitko")),
      procDilci_(core::Named<QLabel>(this, u"procDilci")),
      pHromadne_(core::Named<QProgressBar>(this, u"pHromadne")),
      procHromadne_(core::Named<QLabel>(this, u"procHromadne")),
      StatusBar1_(core::Named<QStatusBar>(this, u"StatusBar1")),
      Timer1_(core::Named<QTimer>(this, u"Timer1")) {
  setObjectName(QStringLiteral("fInstal"));
  setWindowTitle(QStringLiteral("Station installation"));
  Memo1_->setReadOnly(true);
  Memo1_->setMinimumSize(560, 300);
  Button1_->setText(QStringLiteral("&Cancel"));
  for (QProgressBar *p : {Pravitko_, pHromadne_}) {
    p->setRange(0, 100);
    p->setTextVisible(false);
  }
  procDilci_->setText(PercentText(0));
  procHromadne_->setText(PercentText(0));
  StatusBar1_->setSizeGripEnabled(false);

  auto *bars = new QGridLayout;
  bars->addWidget(Pravitko_, 0, 0);
  bars->addWidget(procDilci_, 0, 1);
  bars->addWidget(pHromadne_, 1, 0);
  bars->addWidget(procHromadne_, 1, 1);
  bars->addWidget(Button1_, 0, 2, 2, 1);
  auto *top = new QVBoxLayout(this);
  top->addWidget(Memo1_, 1);
  top->addLayout(bars);
  top->addWidget(StatusBar1_);

  TInstallOutput out;
  out.Log = [this](const QString &t) { Memo1_->appendPlainText(t); };
  out.Caption = [this](const QString &t) { setWindowTitle(t); };
  out.BulkProgress = [this](int p) {
    pHromadne_->setValue(p);
    procHromadne_->setText(PercentText(p));
  };
  out.StepProgress = [this](int p) { SetStepProgress(p); };
  run_ = std::make_unique<TInstallation>(out);

  Timer1_->setSingleShot(true);
  Timer1_->setInterval(10);
  connect(Timer1_, &QTimer::timeout, this, &TfInstal::RunInstallation);
  connect(Button1_, &QPushButton::clicked, this, &TfInstal::Button1Click);
  core::FormBuilt(this);
  core::NoDefaultButton(this);
}

TfInstal::~TfInstal() = default;

void TfInstal::SetBulk(bool bulk) {
  bulk_ = bulk;
  pHromadne_->setVisible(bulk);
  procHromadne_->setVisible(bulk);
}

void TfInstal::SetStepProgress(int percent) {
  Pravitko_->setValue(percent);
  procDilci_->setText(PercentText(percent));
}

void TfInstal::RunInstallation() {
  Memo1_->clear();
  SetStepProgress(0);
  bool ok = true;
  if (bulk_) {
    // A wait window the user gives up inside the run stops the run as
    // Cancel does.
    const core::StationRun run([this] { Button1Click(); });
    run_->RunBulk();
  } else {
    ok = run_->RunOne();
  }
  // A stopped run has closed its window: nothing is said to be done.
  if (run_->StopFunkce) return;
  if (bulk_) core::PlaySoundEnd();
  // The bar stays where the station's steps left it (100 installed or
  // identical, 70 unconfirmed): a full bar is no verdict of its own.
  Button1_->setText(Tr(u"&OK"));
  if (ok) {
    StatusBar1_->setStyleSheet(QStringLiteral("background-color: lime"));
    StatusBar1_->showMessage(Tr(u"Done"));
  }
}

// Cancel, Esc and the close box stop the run, whose waits end at once, and
// close the window at once.
void TfInstal::Button1Click() {
  core::StopRequest = true;
  run_->StopFunkce = true;
  QDialog::reject();
}

void TfInstal::reject() { Button1Click(); }

void TfInstal::closeEvent(QCloseEvent *event) {
  core::StopRequest = true;
  run_->StopFunkce = true;
  QDialog::closeEvent(event);
}

void ConfigureStationsFromDb() {
  TfInstal form(network::Kestun);
  core::StopRequest = false;
  form.Run().PocetVybranych = core::CountSelectedStations();
  bool show = true;
  if (form.Run().PocetVybranych <= 1) {
    form.SetBulk(false);
  } else {
    form.SetBulk(true);
    QString error;
    if (!form.Run().PrepareBulk(&error)) {
      show = false;
      core::ShowInfo(error.isEmpty() ? Tr(u"Station not found to configure.") : error);
    } else {
      show = core::AskYesNo(Tr(u"Configure selected station by database?"));
    }
  }
  if (show) {
    form.findChild<QTimer *>(QStringLiteral("Timer1"))->start();
    core::RunForm(form);
  }
  // The records changed: the map shows the network as it is now stored.
  if (network::Kestun && network::Kestun->NetworkOpen()) {
    QList<quint8> selection;
    for (const network::TStationRecord &r : network::Stations().Rows()) selection << r.Selected;
    network::Kestun->ZruseniDocasnePripojeneStanice(false);
    if (network::Kestun->OpenNetwork()) {
      for (int n = 1; n <= network::Stations().Count() && n <= selection.size(); ++n)
        network::Stations().Update(n, [&](network::TStationRecord &r) { r.Selected = selection[n - 1]; });
      network::Kestun->RefreshMap();
      network::Kestun->GenerateConnections(true);
    }
  }
  // The stations restarted: the link finds its station again.
  qlink::State().CarrierLost = true;
  core::StopRequest = false;
}

void InstallInstallationFunction() {
  InstallInstallationServices();
  network::TKestun::SetFunctionRoutine(14, [] {
    // The run addresses its stations itself (0, the station on the cable,
    // or each selected one); a station to address must exist all the same.
    if (!qlink::AddressCurrentStation()) return;
    const core::NetworkView &v = core::CurrentNetworkView();
    const int current = v.StationComboItemIndex() + 1;
    if (v.DbStationCount() == 0 || current > v.DbStationCount()) {
      core::ShowError(Tr(u"No station selected from database."));
      return;
    }
    int selected = 0;
    for (int n = 1; n <= v.MapStationCount(); ++n)
      if (v.StationSelected(n - 1) == 1) ++selected;
    if (selected <= 1) {
      if (core::AskYesNo(Tr(u"Save station configuration ") + core::GetStationShortcut(current) +
                         Tr(u" to connected station?")))
        ConfigureStationsFromDb();
    } else if (core::Settings.DruhAdresovani == core::Uni) {
      core::ShowError(Tr(u"Function can not be completed using SNA."));
    } else {
      ConfigureStationsFromDb();
    }
  });
}

}  // namespace params
