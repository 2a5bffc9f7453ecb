/*
 * Runs the ARET downloads and route traces from a window that blocks its caller while window
 * messages are still processed. The menu handlers registered at the end address a station, then
 * start a run, which passes through startRun, the download object and endRun; the trace between
 * two picked stations has its own sequence. The buttons do not call the download: they raise the
 * shared flags StopRequest and SkipStation, which must be lowered before a new run. Each finished
 * run loads the resulting text file as links and has the map drawn from them.
 */
#include "routing/ui/tfdretab.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/derivedfiles.h"
#include "core/dialoghost.h"
#include "core/eventsounds.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/networkview.h"
#include "core/obecunit.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/translateform.h"
#include "core/ui/windowplace.h"
#include "core/waits.h"
#include "link/linkstate.h"
#include "link/programlog.h"
#include "link/stationtarget.h"
#include "network/networkmodel.h"
#include "network/ui/kestun.h"
#include "routing/aretfile.h"
#include "routing/arettrace.h"
#include "routing/ui/tffwaret.h"
#include "routing/ui/tfkompletaret.h"

namespace routing {

namespace {
using core::Tr;
}  // namespace

TfDRetab::TfDRetab(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      Memo1_(core::Named<QPlainTextEdit>(this, u"Memo1")),
      Memo2_(core::Named<QPlainTextEdit>(this, u"Memo2")),
      Button3_(core::Named<QPushButton>(this, u"Button3")),
      Button4_(core::Named<QPushButton>(this, u"Button4")),
      Button1_(core::Named<QPushButton>(this, u"Button1")) {
  setObjectName(QStringLiteral("fDRetab"));
  setWindowTitle(QStringLiteral("Download ARET"));
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  for (QPlainTextEdit *m : {Memo1_, Memo2_}) {
    m->setReadOnly(true);
    m->setFont(fixed);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
  }
  Button3_->setText(QStringLiteral("&Next"));
  Button4_->setText(QStringLiteral("&Quit"));
  Button1_->setText(QStringLiteral("&Save"));
  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {Button3_, Button4_, Button1_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  auto *main = new QVBoxLayout(this);
  main->addWidget(Memo1_, 1);
  main->addWidget(Memo2_, 3);
  main->addLayout(buttons);
  // With a parent 900 high the window is 620 by 900, with one 300 high it is 620 by 400, and
  // without a parent 620 by 560.
  resize(620, parent ? qMax(400, parent->height()) : 560);
  connect(Button3_, &QPushButton::clicked, this, [this] {
    if (running_) core::SkipStation = true;
  });
  connect(Button4_, &QPushButton::clicked, this, [this] {
    core::StopRequest = true;
    close();
  });
  connect(Button1_, &QPushButton::clicked, this, [this] { Button1Click(); });

  TAretView view;
  view.AddLine1 = [this](const QString &l) { Memo1_->appendPlainText(l); };
  // Selecting the last block and inserting over the selection replaces its text without adding a
  // block, so progress can be rewritten in place. In an empty memo the single empty block receives
  // the text.
  view.SetLastLine1 = [this](const QString &l) {
    QTextCursor c(Memo1_->document()->lastBlock());
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(l);
  };
  view.AddLine2 = [this](const QString &l) { Memo2_->appendPlainText(l); };
  download_.SetView(std::move(view));
}

// Quit, Escape and the title bar all end up here, so closing in any of these ways raises the stop
// for a run in progress. The constructor does not set WA_DeleteOnClose, so closing hides the
// window and a run still on the stack keeps its members.
void TfDRetab::closeEvent(QCloseEvent *event) {
  core::StopRequest = true;
  OldAretFormat = false;
  QWidget::closeEvent(event);
}

void TfDRetab::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// False means the caller must not go on to endRun: either nothing was started, or a failed
// StartAretText has already been wound up here. The limit and address checks come first, so a
// refusal leaves the memos and the flags as they were.
bool TfDRetab::startRun(int function, quint16 sourceIa) {
  if (!core::CheckStationLimits(false)) return false;
  // Function 12 keeps the cable data gathered by an earlier run, while the request marks below are
  // reset for all functions.
  if (function == 9 || function == 10) download_.ZalohaDatKabelu.clear();
  // Address 254 is still accepted, 255 is refused.
  if (function == 9 && qlink::State().TargetIa > 254) {
    core::ShowError(Tr("Interface address out of range"));
    return false;
  }
  download_.ZadostiOKabel.fill(false);
  download_.IoError.clear();
  core::StopRequest = false;
  Memo1_->clear();
  Memo2_->clear();
  UvodZobrazeni();
  core::BringToFront(this);
  Button4_->setText(Tr("&Cancel"));
  // Lowered a second time, so that a stop raised while the window was being prepared does not end
  // the run at its start.
  core::StopRequest = false;
  core::SkipStation = false;
  const quint16 target = network::Kestun ? network::Kestun->TraceTargetIa : 0;
  if (!download_.StartAretText(function, sourceIa, target)) {
    endRun(function);
    return false;
  }
  return true;
}

void TfDRetab::endRun(int function) {
  if (!download_.IoError.isEmpty()) {
    qlink::WriteLog(download_.IoError);
    core::ShowError(download_.IoError);
  }
  Memo1_->appendPlainText(Tr("Done"));
  Button4_->setText(Tr("&Quit"));
  core::SkipStation = false;
  QDir::setCurrent(core::ProgramDir);
  // The route trace of functions 9 and 10 is drawn with the ARET links.
  Q_UNUSED(function);
  ZaverecneZobrazeni();
  // The flag still tells here whether the run was cancelled, so it is lowered last; a cancelled
  // run ends without the sound.
  if (!core::StopRequest) {
    core::PlaySoundEnd();
    if (Button1_->isVisible()) Button1_->setFocus();
  }
  core::StopRequest = false;
}

void TfDRetab::ZjistiARetSousedy(quint16 sourceIa) {
  if (!startRun(9, sourceIa)) return;
  // Raised after startRun has succeeded, so Next has no effect during the preparation; the
  // rollback lowers it on leaving the method.
  const QScopedValueRollback<bool> running(running_, true);
  // Leaving the window ends the run at once: a stop given between two
  // requests would be cleared by the next one.
  core::WindowWait wait(this);
  download_.RunNeighbours(qlink::State().TargetIa);
  endRun(9);
}

void TfDRetab::ZjistiAZ1DoVsech(quint16 sourceIa) {
  if (!startRun(10, sourceIa)) return;
  const QScopedValueRollback<bool> running(running_, true);
  core::WindowWait wait(this);
  const qlink::TLinkState &st = qlink::State();
  const quint32 i = st.ActiveStationIndex;
  // Stations are numbered from 1, so index 0 or one above MaxConnectedStations is not looked up
  // and address 0 is passed instead.
  download_.RunNetwork(i >= 1 && i <= quint32(qlink::MaxConnectedStations) ? st.ConnectedStations[i].IA : 0);
  endRun(10);
}

// Uses the same RunNetwork as function 10; what differs is the function number and the source 0
// given to startRun.
void TfDRetab::ZjistiARetVsechny() {
  if (!startRun(12, 0)) return;
  const QScopedValueRollback<bool> running(running_, true);
  core::WindowWait wait(this);
  const qlink::TLinkState &st = qlink::State();
  const quint32 i = st.ActiveStationIndex;
  download_.RunNetwork(i >= 1 && i <= quint32(qlink::MaxConnectedStations) ? st.ConnectedStations[i].IA : 0);
  endRun(12);
}

// Does not go through startRun, so the caller must check the station limits and lower StopRequest
// first, as TraceRouteBetweenPicked does. A failed start still reports its error, writes the
// closing line and restores the button.
void TfDRetab::VlastniHledaniMeziDvema(quint8 logOd, quint8 logDo) {
  const QScopedValueRollback<bool> running(running_, true);
  Memo1_->clear();
  Memo2_->clear();
  UvodZobrazeni();
  core::BringToFront(this);
  // Leaving the window ends the walk at once: a stop given between two
  // requests would be cleared by the next one.
  core::WindowWait wait(this);
  Button4_->setText(Tr("&Cancel"));
  download_.IoError.clear();
  if (download_.StartAretText(11, logOd, logDo)) {
    if (network::Kestun) network::Kestun->ReleaseLinkLines();
    download_.RunBetweenTwo(logOd, logDo);
  }
  if (!download_.IoError.isEmpty()) {
    qlink::WriteLog(download_.IoError);
    core::ShowError(download_.IoError);
  }
  Memo1_->appendPlainText(Tr("Done"));
  ZaverecneZobrazeni();
  Button4_->setText(Tr("&Quit"));
}

void TraceRouteBetweenPicked() {
  network::TKestun *k = network::Kestun;
  if (!k || !core::CheckStationLimits(true)) return;
  core::StopRequest = false;
  DRetab()->VlastniHledaniMeziDvema(quint8(k->TraceSourceIa), quint8(k->TraceTargetIa));
  // The walk blocks, so the picks are dropped after it has ended; when the limit check refuses,
  // they stay.
  k->TraceSourceStation = 0;
  k->TraceTargetStation = 0;
}

void TfDRetab::UvodZobrazeni() {
  auto &s = core::Settings;
  network::TKestun *k = network::Kestun;
  // Tests the mode the map had before this call, so it must stay above the assignment, which would
  // make the condition always true.
  if (k && (s.StavCar == core::CaryRetrTab || s.StavCar == core::CaryARET)) k->GenerateConnections(false);
  s.StavCar = core::CaryARET;
  if (k)
    if (QAction *a = k->MenuItem(QStringLiteral("MZobrAuto"))) a->setChecked(true);
}

// A missing or empty file, or one that fails to load, leaves the map and its mode unchanged; a
// load error goes to the log without a dialog. The mode is set before the connections are
// generated, because the map draws according to it.
void TfDRetab::ZobrazAktuARET() {
  const QString cop = GetCopFileName();
  if (!core::FileHasData(cop)) return;
  QString error;
  if (!LoadAretLinks(cop, &error)) {
    if (!error.isEmpty()) qlink::WriteLog(error);
    return;
  }
  core::Settings.StavCar = core::CaryARET;
  // Lines of an earlier trace would stay beside the new ones.
  if (network::Kestun) {
    network::Kestun->ReleaseLinkLines();
    network::Kestun->GenerateConnections(false);
  }
}

void TfDRetab::SmazatARET() {
  // Lines are released in ARET mode alone, so erasing the files does not remove lines drawn for
  // another mode.
  if (core::Settings.StavCar == core::CaryARET && network::Kestun) network::Kestun->ReleaseLinkLines();
  EraseAretFiles(download_);
  if (network::Kestun)
    if (QAction *a = network::Kestun->MenuItem(QStringLiteral("MSouborARET"))) a->setText(Tr("ARET: "));
}

void TfDRetab::Button1Click() {
  QDir::setCurrent(core::ProgramDir);
  const QString base = AretCopyBaseName();
  core::FileRequest request;
  request.mode = core::FileRequest::Save;
  request.folder = core::NormalizeDir(core::Settings.Adresare.ARET);
  request.fileName = ProposedAretCopyName();
  const QString mask = base + QStringLiteral("a??");
  request.filter = mask + QStringLiteral(" (") + mask + u')';
  request.callerAsksOverwrite = true;
  const QString chosen = core::FileDialog(request);
  const QString cop = GetCopFileName();
  if (!chosen.isEmpty() && core::FileHasData(cop)) {
    // The overwrite question is asked here, and just for a target that holds data; an existing
    // empty file is replaced without asking.
    if (!core::FileHasData(chosen) || core::AskYesNo(Tr("Overwrite file ") + chosen + u'?')) {
      QString error;
      if (!core::CopyTextFile(cop, chosen, &error)) core::ShowError(error);
    }
  }
  QDir::setCurrent(core::ProgramDir);
}

TfDRetab *DRetab() {
  // The QPointer turns null when the window is destroyed, for instance together with its parent,
  // and the next call then builds and translates a new one.
  static QPointer<TfDRetab> window;
  if (!window) {
    window = new TfDRetab(network::Kestun);
    core::TranslateForm(window);
  }
  return window;
}

namespace {

std::vector<network::TKestun::TRouteLine> AretMapLines() {
  std::vector<network::TKestun::TRouteLine> out;
  QStringList lines;
  if (!ReadAretLines(GetCopFileName(), lines)) return out;
  for (const TAretViewLine &l : AretViewLines(lines))
    out.push_back(
        {l.From, l.To, l.GreySrc, l.GreyDest, l.ArrowSrc, l.ArrowDest, l.ThickSrc, l.ThickDest, l.Hint});
  return out;
}

}  // namespace

void InstallAretEntries() {
  using network::TKestun;
  // The map's ARET mode draws what the trace line of the text file asks for.
  TKestun::SetAretLinkSource({&GetCopFileName,
                              [](const QString &file, QString *error) { return LoadAretLinks(file, error); },
                              &AretMapLines});
  TKestun::SetAretFirmwareCheck(&CheckAretFirmware);
  for (int id : {9, 10, 12}) {
    TKestun::SetFunctionRoutine(id, [id] {
      // Must come before TargetIa is read, since it selects the station the run is addressed to.
      if (!qlink::AddressCurrentStation()) return;  // it told the user why
      const quint16 ia = qlink::State().TargetIa;
      if (!CheckAretFirmware()) return;
      TKestun *k = network::Kestun;
      // Function 12 has no trace source, so it leaves the one stored in the map alone.
      if (k && (id == 9 || id == 10)) k->TraceSourceIa = quint8(ia);
      if (k)
        if (QAction *fixed = k->MenuItem(QStringLiteral("MZobrPevne")); fixed && fixed->isChecked())
          k->MZobrAutoClick();
      TfDRetab *w = DRetab();
      if (id == 9)
        w->ZjistiARetSousedy(quint8(ia));
      else if (id == 10)
        w->ZjistiAZ1DoVsech(quint8(ia));
      else
        w->ZjistiARetVsechny();
    });
  }
  TKestun::SetMenuRoutine(QStringLiteral("MOznaceni"), &TraceRouteBetweenPicked);
  TKestun::SetMenuRoutine(QStringLiteral("MSmazARET"), [] {
    // Runs process window messages, so this menu item can be clicked during one; the refusal keeps
    // the erase away from the download object in use.
    if (!TKestun::RefuseDuringFunction()) DRetab()->SmazatARET();
  });
  TKestun::SetMenuRoutine(QStringLiteral("MKompletARET"), &ShowCompleteAret);
}

}  // namespace routing
