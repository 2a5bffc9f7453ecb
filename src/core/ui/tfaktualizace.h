#pragma once
// The update window: checks the update server for a newer program and newer
// configuration files, offers them, and downloads and installs what the
// user accepts. It exists only while CheckForUpdates runs.

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "core/httpthread.h"
#include "core/update.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace core {

class TfAktualizace : public QDialog {
  Q_OBJECT
 public:
  explicit TfAktualizace(QWidget *parent = nullptr);
  ~TfAktualizace() override;

  // GET of the server file into Folder/Target, waiting (with window
  // messages) until it has arrived or failed. True when it arrived.
  bool Download(const QString &name, const QString &folder, const QString &target);
  // HEAD of the server file; True with its size when the server answered in
  // time.
  bool QuerySize(const QString &name, quint32 &size);

  // The main window closes: a window that has started a request closes.
  void StopcHTTP_Proces();

  // State of the window's timer: 0 idle, 1 start GET, 2 GET running, 10
  // start HEAD, 20 HEAD running.
  int Stav = 0;
  QString PrijimanySoubor;
  QString CilovyAdresar, CilovySoubor;
  bool SouborPrisel = false;
  bool DelkaZjistena = false;
  quint32 ZjistenaDelka = 0, ZjistenaDelkaParu = 0, ZjistenaDelkaKestunu = 0;
  quint32 SkutecnaVerzeExe = 0, MinTavrimServer = 0;
  bool NovejsiVerzeTavrimu = false, NovejsiVerzeParu = false, ProvestAktuTavrimu = false;
  bool NabidkaUpdateTavrim = false, NabidkaUpdatePAR = false;
  bool hlasitVysledek = false;
  QStringList ListVersion;
  TVersionInfo ServerInfo;

  void ShowProgramOffer();
  void ShowConfigOffer();
  void SaveListVersion();

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  friend void CheckForUpdates(bool announce);

  QLabel *labText = nullptr;
  QListWidget *ListBox1 = nullptr;
  QProgressBar *ProgressBar1 = nullptr;
  QPushButton *butAno = nullptr;
  QPushButton *butKonec = nullptr;
  THTTPThread *HTTPThread = nullptr;

  void TimerTick();
  void UpdateGauge();
  void butAnoClick();
  void butKonecClick();
  void ProgramUpdate();
  void ConfigUpdate();
  bool WaitIdle();
  // The user left the check's wait: the request under way is abandoned.
  void LeaveWait();

  QTimer *timer_ = nullptr;
  QElapsedTimer time0_;
  bool configOfferPending_ = false;
  bool requestStarted_ = false;
  bool left_ = false;  // no request of this check counts any more
  // "Checking new version..." is shown: Enter there leaves the wait as Esc
  // does.
  bool enterLeaves_ = false;
};

// The update window while it exists.
extern QPointer<TfAktualizace> fAktualizace;

// The whole check; Announce shows its outcome also when there is nothing new.
void CheckForUpdates(bool announce);

// An installation archive whose checksum the update page does not list:
// never started when the server is reached over plain http (the user is
// told why); over https the user is asked, No being the default.
bool UnverifiedInstallerMayStart(const QString &archive);

// The downloaded configuration package: installed when the checksum the
// update page lists for it matches, or when none is listed, the server is
// reached over https and the user says yes (No being the default).
// Otherwise the user is told why and False.
bool ConfigPackageMayInstall(const QString &archive, const QString &listed);

// Starts the installer (the first entry of a checked archive); True when it
// started. The default opens it as the desktop does; tests install their own.
using InstallerStarter = std::function<bool(const QString &path)>;
void SetInstallerStarter(InstallerStarter starter);

// Called when new configuration files are about to be installed, so the
// loaded parameter descriptions are read anew. Installed by the parameters.
void SetConfigFilesChangedHook(std::function<void()> hook);
bool ConfigFilesChangedHookInstalled();

}  // namespace core
