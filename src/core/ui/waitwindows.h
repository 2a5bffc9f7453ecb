#pragma once
// The windows of the common waits and the small common dialogs: the
// "Processing" wait window, the timed message, the wait dialog that can
// close itself, the error window, the about and support windows and the
// directory settings.

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace core {

// "Processing": Enter sets WaitEndedByUser, Esc WaitAborted; it stays open,
// the waiting code decides.
class TfWait : public QDialog {
  Q_OBJECT
 public:
  explicit TfWait(QWidget *parent = nullptr);
  void SetText(const QString &text);

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  QLabel *Label1_;
};

// The timed message's window.
class TfWait2 : public QDialog {
  Q_OBJECT
 public:
  explicit TfWait2(QWidget *parent = nullptr);
  void SetText(const QString &text);

 private:
  QLabel *Label1_;
};

// Installs the wait windows into the core (SetWaitWindows) and the link's
// delay counter stays as installed; once at start-up.
void InstallWaitWindows();
// The wait window while it is shown (tests).
TfWait *CurrentWaitWindow();

// A question that can close itself after a delay and offers check boxes
// that suppress it for the session or for good.
class TfWaitDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TfWaitDlg(QWidget *parent = nullptr);
  void Setup(const QString &caption, const QString &text, const QString &yesCaption, quint32 delayMs,
             bool *neverMoreAgain, bool *neverMoreSession, const QString &noCaption);
  bool ButtonPressed() const { return buttonPressed_; }
  // Ended by the user without "Yes": Esc, the close box or "No" (not by
  // its delay running out, nor closed by the program).
  bool AbortedByUser() const { return abortedByUser_; }
  quint32 RemainingDelayMs() const { return delayMs_; }
  void CloseByProgram();

 protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void done(int result) override;

 private:
  void tick();
  QLabel *Label1_;
  QCheckBox *chSession_;
  QCheckBox *chAgain_;
  QPushButton *bYes_;
  QPushButton *bNo_;
  QTimer *Timer1_;
  bool buttonPressed_ = false;
  bool abortedByUser_ = false;
  bool closedByProgram_ = false;
  quint32 delayMs_ = 0;
  quint32 periodMs_ = 0;
  bool *session_ = nullptr;
  bool *again_ = nullptr;
};

// Creates and fills a wait dialog without showing it (the caller owns it).
TfWaitDlg *SetupWaitDlg(const QString &caption, const QString &text, const QString &yesCaption,
                        quint32 delayMs, bool *neverMoreAgain, bool *neverMoreSession,
                        const QString &noCaption);
// Shows one modally and releases it; True when Yes was pressed.
// AbortedByUser, when given, tells whether the user gave it up (Esc, the
// close box, "No").
bool ShowWaitDlgModal(const QString &caption, const QString &text, const QString &yesCaption, quint32 delayMs,
                      bool *neverMoreAgain, bool *neverMoreSession, const QString &noCaption,
                      bool *abortedByUser = nullptr);
// When the program's wait dialog exists: a freshly filled one takes its
// place and is shown modeless.
void ShowWaitDlg(const QString &caption, const QString &text, const QString &yesCaption, quint32 delayMs,
                 bool *neverMoreAgain, bool *neverMoreSession, const QString &noCaption);
// Closes, releases and forgets the wait dialog; ShowWaitDlg then does nothing.
void CloseWaitDlg();
// True when no wait dialog exists or its delay has run out.
bool IsWaitDlgElapsed();
// The program's wait dialog (created at start-up), or nullptr.
TfWaitDlg *CurrentWaitDlg();
void CreateWaitDlg();

// The error window.
class TFormError : public QDialog {
  Q_OBJECT
 public:
  explicit TFormError(QWidget *parent = nullptr);
  // The message, modal when Modalni.
  void Execute(bool modalni, const QString &msg);

 private:
  QLabel *lbMsg_;
  QPushButton *bCancel_;
};

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget *parent = nullptr);
};
void ShowAbout();

// The support windows: English and Czech.
class TfSuppEn : public QDialog {
  Q_OBJECT
 public:
  explicit TfSuppEn(QWidget *parent = nullptr);
};
class TfPodpora : public QDialog {
  Q_OBJECT
 public:
  explicit TfPodpora(QWidget *parent = nullptr);
};
void ShowSupportInfo();
void ShowSupportContacts();

// The directory settings of Settings.Adresare.
class TOknoAdresare : public QDialog {
  Q_OBJECT
 public:
  explicit TOknoAdresare(QWidget *parent = nullptr);
  // The edits from Settings; Ok writes them back and saves the settings.
  void Load();

 private:
  void store();
  QLineEdit *edits_[10];
};
void EditDirectories();
// Runs after the dialog when the loader folder changed (the firmware
// upload reads its loader definitions again); installed by it.
void SetLoaderDefinitionsReader(std::function<void()> reader);
bool LoaderDefinitionsReaderInstalled();

// The maker's addresses on the about and support windows.
extern const char *const MakerWeb;
extern const char *const MakerMail;

}  // namespace core
