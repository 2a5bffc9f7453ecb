#include "routing/ui/tfpret.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "core/conversions.h"
#include "core/corelog.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/nodefaultbutton.h"
#include "core/ui/textviewer.h"
#include "core/ui/translateform.h"
#include "core/ui/windowplace.h"
#include "link/connectedstations.h"
#include "link/linkstate.h"
#include "network/linkmatrix.h"
#include "network/networkmodel.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "routing/fretbuild.h"

namespace routing {

namespace {
using core::Tr;
}  // namespace

TfPRET::TfPRET(QWidget *parent)
    : QDialog(parent),
      LabelOd_(core::Named<QLabel>(this, u"LabelOd")),
      LabelZkratkaOd_(core::Named<QLabel>(this, u"LabelZkratkaOd")),
      LabelDo_(core::Named<QLabel>(this, u"LabelDo")),
      LabelZkratkaDo_(core::Named<QLabel>(this, u"LabelZkratkaDo")),
      LabelKudy_(core::Named<QLabel>(this, u"LabelKudy")),
      ProgressBar1_(core::Named<QProgressBar>(this, u"ProgressBar1")),
      List_(core::Named<QListWidget>(this, u"List")),
      Button1_(core::Named<QPushButton>(this, u"Button1")),
      butUlozit_(core::Named<QPushButton>(this, u"butUlozit")),
      StatusBar_(core::Named<QStatusBar>(this, u"StatusBar")) {
  setObjectName(QStringLiteral("fPRET"));
  setWindowTitle(QStringLiteral("Build FRET"));
  LabelOd_->setText(QStringLiteral("Fm station"));
  LabelDo_->setText(QStringLiteral("To station"));
  LabelKudy_->setText(QStringLiteral("Where ?"));
  Button1_->setText(QStringLiteral("&Cancel"));
  butUlozit_->setText(QStringLiteral("&Save"));
  for (QLabel *l : {LabelZkratkaOd_, LabelZkratkaDo_}) l->setMinimumWidth(120);
  StatusBar_->setSizeGripEnabled(false);
  auto *labels = new QGridLayout;
  labels->addWidget(LabelOd_, 0, 0);
  labels->addWidget(LabelZkratkaOd_, 0, 1);
  labels->addWidget(LabelDo_, 1, 0);
  labels->addWidget(LabelZkratkaDo_, 1, 1);
  labels->addWidget(LabelKudy_, 2, 0, 1, 2);
  labels->setColumnStretch(1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butUlozit_);
  buttons->addWidget(Button1_);
  auto *main = new QVBoxLayout(this);
  main->addLayout(labels);
  main->addWidget(ProgressBar1_);
  main->addWidget(List_, 1);
  main->addLayout(buttons);
  main->addWidget(StatusBar_);
  List_->setWordWrap(true);  // the messages say what to do: shown whole
  resize(600, 400);
  connect(Button1_, &QPushButton::clicked, this, [this] {
    StopPRET = true;
    close();
  });
  connect(butUlozit_, &QPushButton::clicked, this, [this] {
    ByloOk = true;
    accept();
  });
  core::NoDefaultButton(this);
}

void TfPRET::BuildFret(const QString &folder) {
  if (!core::CheckStationLimits(false)) return;
  network::TNetworkState &net = network::Net();
  const int n = net.DbStationCount;
  const network::TLinkMatrix matrix =
      core::Settings.ParObec.kSpojeRetrTab == 1 ? network::RelayLinkMatrix : network::RelayPathMatrix;
  List_->clear();
  butUlozit_->setEnabled(false);
  ByloOk = false;
  StopPRET = false;
  StatusBar_->setStyleSheet(QString());
  StatusBar_->clearMessage();
  ProgressBar1_->setValue(0);

  TFretBuild build;
  build.Shortcut = [](int s) { return core::GetStationShortcut(s); };
  // A pair takes microseconds: the labels and window messages are served
  // a few times a second, which keeps "&Cancel" live without slowing the build.
  QElapsedTimer shown;
  shown.start();
  auto serve = [&shown](bool force) {
    if (!force && shown.elapsed() < 40) return false;
    QCoreApplication::processEvents();
    shown.restart();
    return true;
  };
  int lastTo = 0;
  auto showPair = [this](int from, int to) {
    LabelZkratkaOd_->setText(core::GetStationShortcut(from));
    LabelZkratkaDo_->setText(core::GetStationShortcut(to));
  };
  build.ShowPair = [this, &serve, &shown, &lastTo, &showPair](int from, int to) {
    VychoziIndexOd = from;
    lastTo = to;
    if (shown.elapsed() < 40) return;
    showPair(from, to);
    serve(true);
  };
  build.Progress = [this, &serve](int p) {
    ProgressBar1_->setValue(p);
    serve(false);
  };
  build.Stopped = [this] { return StopPRET; };
  build.Message = [this](const QString &text) { List_->addItem(text); };
  core::TranslateForm(this);
  // Nothing else of the program takes input during the build: a function
  // chosen or the main window closed would pull the network from under it.
  setWindowModality(Qt::ApplicationModal);
  show();
  LabelKudy_->hide();
  QCoreApplication::processEvents();  // the window drawn, "&Cancel" live from the start
  QString error;
  // Wrapped rows are measured again on every layout, which while messages
  // keep coming would cost more than the build: they are wrapped once it ends.
  List_->setWordWrap(false);
  const bool built = build.Run(network::Dbf1, matrix, n, net.ActiveNa, folder, &error);
  List_->setWordWrap(true);
  // The last pair looked at stays shown, however fast the build was.
  if (VychoziIndexOd > 0 && lastTo > 0) showPair(VychoziIndexOd, lastTo);
  core::HideKeepingPlace(this);
  if (build.Cancelled || StopPRET) return;
  if (!built) {
    core::ShowError(error);
    return;
  }
  butUlozit_->setEnabled(true);
  // The viewer calls an empty file "not found": the files were written,
  // only no station got a line in them.
  if (build.FretRecordStation.isEmpty())
    List_->addItem(Tr("No station got a table: the table files are empty."));
  else
    // The table words explained above the lines: one line per station, its
    // own IA after "Re".
    core::ViewTextFile(
        QDir(folder).filePath(QStringLiteral("RetrTab.txt")),
        Tr("Network relay table ") + core::WordToHex(net.ActiveNa),
        Tr("Per station: Re own IA, Pe direct, Ce via, Ve other via, Ae range, De other direct"));
  if (build.WithoutTable > 0) {
    // Stations were left without a table: the bar keeps the share that was
    // made, and the run ends red.
    StatusBar_->showMessage(Tr("Finished with errors: stations without a table: ") +
                            QString::number(build.WithoutTable) + Tr(" (see the list)"));
    StatusBar_->setStyleSheet(QStringLiteral("background-color: #ff8080;"));
    core::CoreLog(Tr("Build FRET: stations without a table: ") + QString::number(build.WithoutTable));
  } else if (build.Unreachable > 0) {
    StatusBar_->showMessage(Tr("Done, but some stations cannot be reached (see the list)"));
    ProgressBar1_->setValue(100);
    StatusBar_->setStyleSheet(QStringLiteral("background-color: yellow;"));
  } else {
    StatusBar_->showMessage(Tr("Done"));
    ProgressBar1_->setValue(100);
    StatusBar_->setStyleSheet(QStringLiteral("background-color: lime;"));
  }
  core::PlaySoundEnd();
  core::StandOverAskingWindow(*this);
  exec();
  if (!ByloOk) return;

  network::TKestun *k = network::Kestun;
  // The station the user had stays current: the typed one or the modem on
  // the link by what it is, whatever rows the redraw gives them.
  network::TKestun::TKeptStation current;
  if (k) {
    current = k->KeepCurrentStation();
    k->Interaction()->UlozPuvodniScrol();
    qlink::RemoveTemporaryStations();
    k->ReleaseLinkLines();
  }
  if (!StoreFretToDb(QDir(folder).filePath(QString::fromLatin1(FretRecordFile)), build.FretRecordStation,
                     network::Dbf1, net.ActiveNa, n, &error))
    core::ShowError(error);
  if (k) {
    k->RefreshMap();
    k->GenerateConnections(false);
    if (core::Settings.DruhAdresovani == core::Uni) k->GenerateConnections(true);
    qlink::AddConnectedStationsToMap();
    k->RestoreCurrentStation(current);
    k->Interaction()->RefreshStationIcons();
    k->Interaction()->ObnovaMeritka();
  }
}

void TfPRET::reject() {
  StopPRET = true;
  QDialog::reject();
}

void BuildFret() {
  network::TKestun *k = network::Kestun;
  network::TMapInteraction *map = k ? k->Interaction() : nullptr;
  if (map) map->CancelStationMove();
  const int saved = map ? map->MapMouseMode : 0;
  if (map) map->SetMapMouseMode(network::mmBuildFret);
  {
    TfPRET window(k);
    window.BuildFret(core::ProgramDir);
  }
  if (map) map->SetMapMouseMode(saved);
}

}  // namespace routing
