/*
 * Checks the update server for newer versions, then downloads, verifies and installs what the user
 * accepts. CheckForUpdates creates the window hidden, fetches the version list and two file sizes,
 * and opens the window only when there is something to offer. Download and QuerySize fill in the
 * request fields and set Stav; the timer passes the request to the HTTP thread, and WaitIdle
 * processes events until Stav is 0 again. Buttons, keys and a close can therefore arrive in the
 * middle of a download, so code after a wait has to look at its result before going on.
 */
#include "core/ui/tfaktualizace.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/corelog.h"
#include "core/cp1250.h"
#include "core/dialoghost.h"
#include "core/fcfg.h"
#include "core/fileutils.h"
#include "core/globprom.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/ui/nodefaultbutton.h"
#include "core/ui/translateform.h"
#include "core/ui/waitfocus.h"
#include "core/updatearchive.h"
#include "core/waits.h"

namespace core {

QPointer<TfAktualizace> fAktualizace;

namespace {

// Applies to HEAD requests only: after 100 seconds TimerTick gives the size up as unknown.
constexpr qint64 kHeadWaitMs = 100000;

bool DefaultStarter(const QString &path) {
  // An executable runs detached, so it outlives this program, with its own folder as the working
  // directory. Anything else goes to the desktop's handler. The result tells whether the start
  // worked, not how the installation ended.
  if (QFileInfo(path).isExecutable()) return QProcess::startDetached(path, {}, QFileInfo(path).path());
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

InstallerStarter &Starter() {
  static InstallerStarter starter = &DefaultStarter;
  return starter;
}

std::function<void()> &ConfigFilesChanged() {
  static std::function<void()> hook;
  return hook;
}

using core::Tr;

bool AskYes(const QString &text) {
  MessageRequest r;
  r.kind = MsgKind::Question;
  r.text = text;
  r.buttons = mbYes | mbNo;
  r.defaultButton = mbYes;
  return MessageBox(r) == mbYes;
}

}  // namespace

// An empty starter puts the default back, so ProgramUpdate can call Starter() without testing it.
void SetInstallerStarter(InstallerStarter starter) { Starter() = starter ? starter : &DefaultStarter; }
bool ConfigFilesChangedHookInstalled() { return bool(ConfigFilesChanged()); }
void SetConfigFilesChangedHook(std::function<void()> hook) { ConfigFilesChanged() = std::move(hook); }

TfAktualizace::TfAktualizace(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fAktualizace"));
  setWindowTitle(QStringLiteral("Checking version of program and configuration files"));
  labText = Named<QLabel>(this, u"labText");
  labText->setWordWrap(true);
  labText->setMinimumWidth(380);
  ListBox1 = Named<QListWidget>(this, u"ListBox1");
  ListBox1->setMinimumHeight(90);
  ProgressBar1 = Named<QProgressBar>(this, u"ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  butAno = Named<QPushButton>(this, u"butAno");
  butAno->setText(QStringLiteral("Yes"));
  butKonec = Named<QPushButton>(this, u"butKonec");
  butKonec->setText(QStringLiteral("&Cancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(butAno);
  buttons->addWidget(butKonec);
  buttons->addStretch();
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(labText);
  layout->addWidget(ListBox1);
  layout->addWidget(ProgressBar1);
  layout->addLayout(buttons);
  connect(butAno, &QPushButton::clicked, this, &TfAktualizace::butAnoClick);
  connect(butKonec, &QPushButton::clicked, this, &TfAktualizace::butKonecClick);

  HTTPThread = new THTTPThread(HttpSettingsFromConfig(), this);
  HTTPThread->start();
  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, &TfAktualizace::TimerTick);
  timer_->start();
  fAktualizace = this;
  core::NoDefaultButton(this);
}

TfAktualizace::~TfAktualizace() {
  // The timer stops first, so no tick looks at the thread while it is being stopped.
  // CheckForUpdates may have called Stop already.
  timer_->stop();
  HTTPThread->Stop();
}

// Moves the current request one step per tick. A GET goes through 1, 2 and 0, a HEAD through 10,
// 20 and 0. Reaching 0 releases WaitIdle, and SouborPrisel then tells whether the request
// succeeded.
void TfAktualizace::TimerTick() {
  switch (Stav) {
    case 1: {
      Stav = 2;
      SouborPrisel = false;
      QString dir = CilovyAdresar;
      if (!dir.endsWith(u'/')) dir += u'/';
      // An earlier copy must go before the request is sent: state 2 takes the existence of the
      // file as proof of arrival, so a leftover could pass a failed download off as a good one.
      if (QFile::exists(dir + CilovySoubor)) QFile::remove(dir + CilovySoubor);
      time0_.start();
      HttpReceivedBytes = 0;
      UpdateResultCode = 0;
      requestStarted_ = true;
      HTTPThread->RequestGet(PrijimanySoubor, CilovyAdresar, CilovySoubor);
      break;
    }
    case 2: {
      if (HTTPThread->StavHTTP != THTTPThread::Idle) {
        UpdateGauge();
        break;
      }
      const int code = UpdateResultCode;
      const bool arrived = QFile::exists(QDir(CilovyAdresar).filePath(CilovySoubor));
      if ((code != 0 && code != 200) || !arrived) {
        // Also a download that ended without its file (no answer, time-out).
        Stav = 0;
        const QString why = HTTPThread->LastError();
        if (!why.isEmpty()) CoreLog(PrijimanySoubor + QStringLiteral(": ") + why);
        // The reason, when there is one, so the user can tell whether a
        // repeat may help.
        const QString question = Tr("Updating is not seccessful, are you want to repeat?");
        // The question runs its own event loop while WaitIdle is still further down the call
        // stack. Stav is already 0, so ticks do nothing meanwhile; Yes sets it to 1 and WaitIdle
        // simply goes on waiting for the repeat.
        if (AskYes(why.isEmpty() ? question : why + u'\n' + question))
          Stav = 1;
        else
          butKonecClick();
        break;
      }
      Stav = 0;
      UpdateGauge();
      SouborPrisel = true;
      break;
    }
    case 10:
      timer_->stop();
      SouborPrisel = false;
      time0_.start();
      DelkaZjistena = false;
      Stav = 20;
      requestStarted_ = true;
      HTTPThread->RequestHead(PrijimanySoubor);
      timer_->start();
      break;
    case 20: {
      const int state = HTTPThread->StavHTTP;
      if (state == THTTPThread::HeadDone) {
        ZjistenaDelka = HTTPThread->ThreadVelikost;
        DelkaZjistena = true;
        SouborPrisel = true;
        Stav = 0;
      } else if (state == THTTPThread::Idle || time0_.elapsed() > kHeadWaitMs) {
        // No answer: the size stays unknown.
        HTTPThread->Abort();
        Stav = 0;
      }
      break;
    }
    default:
      break;
  }
}

// Spans one bar over both files when the program has to be updated with the configuration. With
// 200000 bytes of configuration and 800000 of program, 100000 bytes of the first show 10 percent,
// and the program then starts at 20. Another file, or a total of 0, leaves percent at -1 and the
// bar unchanged.
void TfAktualizace::UpdateGauge() {
  const qint64 got = HttpReceivedBytes;
  double percent = -1;
  if (PrijimanySoubor == QString::fromUtf16(ConfigPackageName)) {
    const double total = double(ZjistenaDelkaParu) + (ProvestAktuTavrimu ? ZjistenaDelkaKestunu : 0);
    if (total > 0) percent = got * 100.0 / total;
  } else if (PrijimanySoubor == GetInstallerName()) {
    if (ProvestAktuTavrimu) {
      const double total = double(ZjistenaDelkaParu) + ZjistenaDelkaKestunu;
      if (total > 0) percent = (got + double(ZjistenaDelkaParu)) * 100.0 / total;
    } else if (ZjistenaDelkaKestunu > 0) {
      percent = got * 100.0 / ZjistenaDelkaKestunu;
    }
  }
  if (percent >= 0) ProgressBar1->setValue(int(std::lround(qBound(0.0, percent, 100.0))));
}

// Waits by running the event loop, in slices of at most 20 ms, because the timer that advances
// Stav depends on it. Once the user has left, the result is false even if the file had already
// arrived.
bool TfAktualizace::WaitIdle() {
  while (Stav != 0 && !left_) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (enterLeaves_ && WaitEndedByUser) LeaveWait();
  }
  return SouborPrisel && !left_;
}

// Nothing clears left_ again, so a later Download or QuerySize of this window returns false at
// once. Setting Stav to 0 keeps the timer from taking the aborted request for a failure and
// offering a repeat.
void TfAktualizace::LeaveWait() {
  left_ = true;
  HTTPThread->Abort();
  Stav = 0;
}

bool TfAktualizace::Download(const QString &name, const QString &folder, const QString &target) {
  PrijimanySoubor = name;
  CilovyAdresar = folder;
  CilovySoubor = target;
  Stav = 1;
  return WaitIdle();
}

bool TfAktualizace::QuerySize(const QString &name, quint32 &size) {
  PrijimanySoubor = name;
  ZjistenaDelka = 0;
  Stav = 10;
  const bool ok = WaitIdle() && DelkaZjistena;
  size = ok ? ZjistenaDelka : 0;
  return ok;
}

void TfAktualizace::ShowProgramOffer() {
  NabidkaUpdateTavrim = true;
  labText->setText(ProgramOfferText());
}

void TfAktualizace::ShowConfigOffer() {
  // If the new configuration needs a newer program than the running one, both are updated in one
  // go: with 12 running and 14 required the flag is set, and ConfigUpdate continues into
  // ProgramUpdate.
  ProvestAktuTavrimu = SkutecnaVerzeExe < MinTavrimServer;
  NabidkaUpdatePAR = true;
  configOfferPending_ = true;
  labText->setText(ConfigOfferText(ProvestAktuTavrimu));
}

// Stores the server's version list as the local one, which the next check compares against.
// QSaveFile replaces the old file only on commit, so a failed write leaves the previous list
// whole.
void TfAktualizace::SaveListVersion() {
  if (ListVersion.isEmpty()) return;
  QSaveFile f(UpdateConfigFolder() + QString::fromUtf16(VersionFileName));
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(ToCp1250(ListVersion.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  if (!f.commit()) CoreLog(QStringLiteral("Cannot write ") + f.fileName());
}

void TfAktualizace::butAnoClick() {
  FocusDuringWait focus(this, {butAno});
  // Events keep running during the download, and a second click would start another one inside the
  // first.
  butAno->setEnabled(false);
  ListBox1->addItem(Tr("Waiting for file download..."));
  if (NovejsiVerzeTavrimu && !configOfferPending_)
    ProgramUpdate();
  else
    ConfigUpdate();
}

void TfAktualizace::ProgramUpdate() {
  FileRequest r;
  r.mode = FileRequest::Save;
  r.folder = UpdateProgramFolder();
  r.fileName = GetInstallerName();
  r.filter = QStringLiteral("*.zip");
  const QString chosen = FileDialog(r);
  if (chosen.isEmpty()) return;
  const QFileInfo target(chosen);
  const QString folder = target.absolutePath();
  ListBox1->addItem(Tr("Downloading Quendrax installation..."));
  // The archive arrives in a fresh folder of its own and takes the chosen
  // name only once its checksum, when the page lists one, matches.
  QDir().mkpath(folder);
  // Lies inside the chosen folder so that the final rename stays on one file system. The
  // destructor deletes it with its contents, so an abandoned or refused download leaves nothing
  // behind.
  QTemporaryDir incoming(QDir(folder).filePath(QStringLiteral(".download-XXXXXX")));
  if (!incoming.isValid()) {
    ShowError(Tr("Cannot write ") + folder);
    return;
  }
  // The byte count must equal the size learned from the HEAD request, so a transfer cut short is
  // not taken for a whole archive.
  if (!Download(GetInstallerName(), incoming.path(), target.fileName()) ||
      HttpReceivedBytes != qint64(ZjistenaDelkaKestunu))
    return;
  const QString arrived = QDir(incoming.path()).filePath(target.fileName());
  // Empty when the version list has no checksum for this name. The archive is then still saved,
  // but UnverifiedInstallerMayStart decides whether it may run.
  const QString listed = ServerInfo.Sha256For(GetInstallerName());
  if (!listed.isEmpty() && !Sha256Matches(listed, FileSha256(arrived))) {
    CoreLog(QStringLiteral("Installation file refused, checksum differs from the update page: ") + chosen);
    ListBox1->addItem(Tr("The installation file does not match its checksum."));
    ShowError(Tr("The installation file does not match its checksum on the update page.") + u'\n' +
              Tr("It was neither saved nor started."));
    return;
  }
  // The rename would replace a read-only file too, which a write could not.
  if (ReadOnlyFile(target.absoluteFilePath()) ||
      std::rename(QFile::encodeName(arrived).constData(),
                  QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
    ShowError(Tr("Cannot write ") + target.absoluteFilePath());
    return;
  }
  ListBox1->addItem(Tr("Done"));
  butKonec->setText(Tr("&Quit"));
  if (AskYes(Tr("Installation file ") + target.fileName() + Tr(" of program Quendrax is saved to :") + u'\n' +
             folder + u'.' + u'\n' + Tr("Do you want to stop Quendrax and start installation?")) &&
      (!listed.isEmpty() || UnverifiedInstallerMayStart(target.absoluteFilePath()))) {
    ShowWait(Tr("Wait please.."));
    // The new folder's name begins with the archive's name without its last suffix: setup-1.2.zip
    // gives setup-1.2- as the beginning.
    QString error, unpacked;
    // A folder of its own: the archive never lands on the program's files.
    const bool extracted =
        ExtractArchiveToNewFolder(target.absoluteFilePath(), folder, target.completeBaseName() + u'-',
                                  InstallerLimits, unpacked, &error);
    HideWait();
    if (!extracted) {
      CoreLog(error);
      ShowError(Tr("Extraction error in configuration files."));
    } else {
      const QString installer = QDir(unpacked).filePath(ArchiveFirstEntry(target.absoluteFilePath()));
      if (Starter()(installer)) {
        // The program is told to end only once the installer has started; otherwise it keeps
        // running and the user is shown where the installer lies.
        ProgramSwitches.EndTavrim = true;
      } else {
        CoreLog(QStringLiteral("Installer not started: ") + installer);
        ShowWarning(Tr("The installation could not be started.") + u'\n' + Tr("It is unpacked to:") + u'\n' +
                    installer);
      }
    }
  }
  SaveListVersion();
  accept();
}

namespace {
bool ServerOverHttps() {
  return Settings.kAktuServer.trimmed().startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}
}  // namespace

bool UnverifiedInstallerMayStart(const QString &archive) {
  // Without a listed checksum only https vouches for where the file came
  // from, and the user decides.
  if (!ServerOverHttps()) {
    CoreLog(QStringLiteral("Installer not started, no checksum over plain http: ") + archive);
    ShowWarning(
        Tr("The update page lists no checksum for the installation file and the server is not reached "
           "over https, so the installation cannot be verified and is not started.") +
        u'\n' + Tr("The installation file is saved to:") + u'\n' + archive);
    return false;
  }
  MessageRequest r;
  r.kind = MsgKind::Warning;
  r.text = Tr("The update page lists no checksum for the installation file, so it cannot be verified.") +
           u'\n' + Tr("Do you want to start it anyway?");
  r.buttons = mbYes | mbNo;
  r.defaultButton = mbNo;
  return MessageBox(r) == mbYes;
}

// A listed checksum settles the matter: a mismatch is refused outright and never reaches the
// question asked over https. Removing a refused archive is left to ConfigUpdate.
bool ConfigPackageMayInstall(const QString &archive, const QString &listed) {
  if (!listed.isEmpty()) {
    if (Sha256Matches(listed, FileSha256(archive))) return true;
    CoreLog(QStringLiteral("Configuration package refused, checksum differs from the update page: ") +
            archive);
    ShowError(Tr("The configuration files do not match their checksum on the update page.") + u'\n' +
              Tr("They were not installed."));
    return false;
  }
  if (ServerOverHttps()) {
    // As for the installer: https vouches only for where the package came
    // from, and the user decides.
    MessageRequest r;
    r.kind = MsgKind::Warning;
    r.text =
        Tr("The update page lists no checksum for the configuration files, so they cannot be verified.") +
        u'\n' + Tr("Do you want to install them anyway?");
    r.buttons = mbYes | mbNo;
    r.defaultButton = mbNo;
    if (MessageBox(r) == mbYes) return true;
    CoreLog(QStringLiteral("Configuration package not installed, no checksum and not confirmed: ") + archive);
    return false;
  }
  CoreLog(QStringLiteral("Configuration package not installed, no checksum over plain http: ") + archive);
  ShowWarning(
      Tr("The update page lists no checksum for the configuration files and the server is not reached "
         "over https, so they cannot be verified and are not installed."));
  return false;
}

void TfAktualizace::ConfigUpdate() {
  ListBox1->addItem(Tr("Downloading of configuration files..."));
  const QString temp = UpdateProgramFolder() + QString::fromUtf16(UpdateTempFolderName);
  const QString package = QString::fromUtf16(ConfigPackageName);
  if (!Download(package, temp, package) || HttpReceivedBytes != qint64(ZjistenaDelkaParu)) return;
  const QString archive = QDir(temp).filePath(package);
  // The package holds what the parameter editor writes to stations: it
  // goes in only when its origin is vouched for.
  if (!ConfigPackageMayInstall(archive, ServerInfo.Sha256For(package))) {
    QFile::remove(archive);
    ListBox1->addItem(Tr("The configuration files were not installed."));
    return;
  }
  if (ConfigFilesChanged()) ConfigFilesChanged()();
  QString error;
  if (!ExtractArchive(archive, UpdateConfigFolder(), &error)) {
    CoreLog(error);
    ListBox1->addItem(Tr("Extraction error in configuration files."));
    return;
  }
  configOfferPending_ = false;
  if (!NovejsiVerzeTavrimu) {
    ShowInfo(Tr("Configuration files are saved to ") + UpdateConfigFolder() + u'.');
    SaveListVersion();
    accept();
  }
  NovejsiVerzeParu = false;
  if (ProvestAktuTavrimu) {
    ProgramUpdate();
  } else if (NovejsiVerzeTavrimu) {
    // Reached when the user declined the program, then took a configuration that does not require
    // it: the program is offered once more.
    butAno->setEnabled(true);
    ProgressBar1->setValue(0);
    ShowProgramOffer();
  } else {
    ListBox1->addItem(Tr("Done"));
    butKonec->setText(Tr("&Quit"));
  }
}

// The first No to a program offer is not yet the end: if the configuration is newer too and was
// not offered so far, the window switches to that offer. NabidkaUpdatePAR limits this to once.
void TfAktualizace::butKonecClick() {
  if (NabidkaUpdateTavrim && !configOfferPending_ && NovejsiVerzeParu && !NabidkaUpdatePAR) {
    ShowConfigOffer();
    butAno->setEnabled(true);
    return;
  }
  LeaveWait();
  reject();
}

void TfAktualizace::StopcHTTP_Proces() {
  if (requestStarted_) {
    LeaveWait();
    reject();
  }
}

void TfAktualizace::keyPressEvent(QKeyEvent *event) {
  // Escape leaves the whole check, without the second offer the Cancel button may make. The base
  // class would only reject the dialog and not abandon the request.
  if (event->key() == Qt::Key_Escape) {
    LeaveWait();
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

// The close box must abandon the request as well, or WaitIdle would go on waiting behind a closed
// window.
void TfAktualizace::closeEvent(QCloseEvent *event) {
  LeaveWait();
  QDialog::closeEvent(event);
}

void CheckForUpdates(bool announce) {
  if (fAktualizace) return;
  if (Settings.kAktuServer.trimmed().isEmpty()) {
    // Nothing to ask; the silent check stays silent.
    if (announce) ShowWarning(TranslateText(QStringLiteral("The update server address is not set.")));
    return;
  }
  auto *w = new TfAktualizace;
  TranslateForm(w);
  w->hlasitVysledek = announce;
  bool waitShown = false;  // the wait window is open
  // Enter, Esc or the close box of the wait window ends the check at once.
  std::optional<StationRun> leave;
  if (announce) {
    leave.emplace([w] { w->LeaveWait(); });
    WaitEndedByUser = false;
    w->enterLeaves_ = true;
    ShowWait(TranslateText(QStringLiteral("Checking new version...")));
    waitShown = true;
  }
  // Closes the wait window and stops Enter from ending waits. It can run twice, as it does when an
  // offer was shown: the empty optional and waitShown turn the repeat into nothing.
  auto closeWait = [&waitShown, &leave, w] {
    leave.reset();
    if (waitShown) {
      HideWait();
      waitShown = false;
      w->enterLeaves_ = false;
      WaitEndedByUser = false;  // handled: the next wait starts clear
    }
  };
  const QString program = UpdateProgramFolder();
  QDir::setCurrent(program);
  const QString temp = program + QString::fromUtf16(UpdateTempFolderName);
  QDir().mkpath(temp);
  const QString version = QString::fromUtf16(VersionFileName);

  // The version list comes first, and each further request is made only if the one before it
  // succeeded. One failure ends the check without an offer.
  bool fetched = w->Download(version, temp, version);
  if (fetched && !w->QuerySize(QString::fromUtf16(ConfigPackageName), w->ZjistenaDelkaParu)) {
    w->ZjistenaDelkaParu = w->ZjistenaDelkaKestunu = 0;
    fetched = false;
  }
  if (fetched) fetched = w->QuerySize(GetInstallerName(), w->ZjistenaDelkaKestunu);
  if (fetched) {
    w->ListVersion = w->HTTPThread->ListVersion();
    w->ServerInfo = ParseVersionFile(true, QDir(temp).filePath(version));
    const QString localFile = FindPathCaseInsensitive(UpdateConfigFolder() + version);
    const TVersionInfo local = ParseVersionFile(false, localFile);
    w->SkutecnaVerzeExe = VersionToInt(GetExeVersion());
    const TUpdateDecision d = DecideUpdate(w->ServerInfo, local, w->SkutecnaVerzeExe);
    w->NovejsiVerzeTavrimu = d.NovejsiVerzeTavrimu;
    w->NovejsiVerzeParu = d.NovejsiVerzeParu;
    w->MinTavrimServer = d.MinTavrimServer;
    w->ProvestAktuTavrimu = false;
    if (w->NovejsiVerzeTavrimu)
      w->ShowProgramOffer();
    else if (w->NovejsiVerzeParu)
      w->ShowConfigOffer();
    if (w->NabidkaUpdateTavrim || w->NabidkaUpdatePAR) {
      // The wait window must be gone before the modal loop starts, and enterLeaves_ with it, or an
      // ended wait could abandon a later download.
      closeWait();
      w->adjustSize();
      StandOverAskingWindow(*w);
      w->exec();
    } else if (w->hlasitVysledek) {
      closeWait();
      ShowInfo(TranslateText(QStringLiteral("No new verison available.")));
      w->HTTPThread->Stop();
      w->SaveListVersion();
    }
  }
  closeWait();
  delete w;
}

}  // namespace core
