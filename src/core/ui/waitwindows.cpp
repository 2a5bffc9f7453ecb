/*
 * Builds the program's small windows: the wait window, the timed message, the wait dialog with its
 * time limit, the error window, the about and support boxes and the directory settings. Three
 * pieces of state outlive single calls: the object handed to SetWaitWindows, the current modeless
 * wait dialog and the installed loader reader. InstallWaitWindows has to run before ShowWaitDlg,
 * which does nothing while no wait dialog object exists. Windows with fixed texts are translated
 * first and get their data afterwards, so that addresses, folder names and callers' messages are
 * not looked up as texts to translate.
 */
#include "core/ui/waitwindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "controls/ui/keychar.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "core/textformats.h"
#include "core/translate.h"
#include "core/ui/forms.h"
#include "core/waits.h"

namespace core {

const char *const MakerWeb = "https://www.quendrax.example";
const char *const MakerMail = "support@quendrax.example";

namespace {

const char *const MakerLine = "Quendrax radio network tools";
const char *const MakerPhone = "+420 000 000 000";

// The address travels in the dynamic property "qxUrl", apart from the visible text, so callers can
// pass an empty text and fill it in after translation. The label itself does nothing on a click;
// makeUrlLabelsClickable has to be called later to attach the filter that does.
QLabel *linkLabel(QWidget *parent, QStringView name, const QString &text, const QUrl &url) {
  auto *l = Named<QLabel>(parent, name);
  l->setText(text);
  l->setCursor(Qt::PointingHandCursor);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  l->setPalette(p);
  l->installEventFilter(parent);
  l->setProperty("qxUrl", url);
  return l;
}

// Clicks on the web and e-mail labels open them with the desktop.
class UrlClickFilter : public QObject {
 public:
  using QObject::QObject;
  // A missing property converts to an empty QUrl, which is not valid, so nothing is opened then.
  // Returning false lets the label still receive the event.
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::MouseButtonRelease) {
      const QUrl url = o->property("qxUrl").toUrl();
      if (url.isValid()) QDesktopServices::openUrl(url);
    }
    return false;
  }
};

// Call this after the labels exist, because findChildren sees just those present now. One filter
// serves every link label of the form and, being the form's child, is deleted with it. The isValid
// test asks whether the property was set at all, not whether the address is well formed.
void makeUrlLabelsClickable(QWidget *form) {
  auto *filter = new UrlClickFilter(form);
  for (QLabel *l : form->findChildren<QLabel *>())
    if (l->property("qxUrl").isValid()) {
      // linkLabel installed the form as the filter; it is taken off so that UrlClickFilter
      // replaces it rather than joining it.
      l->removeEventFilter(form);
      l->installEventFilter(filter);
    }
}

// A wait shown while a modal window runs would be blocked by it: its keys
// and buttons would reach the modal window instead. Standing by that window
// (as its transient window) keeps the wait in the user's hands.
void standByActiveModal(QWidget *w) {
  // windowHandle is null until the native window has been created, so the wait windows call this
  // from showEvent and not from their constructors.
  QWidget *modal = QApplication::activeModalWidget();
  QWindow *own = w->windowHandle();
  if (!modal || modal == w || !own || !modal->windowHandle()) return;
  own->setTransientParent(modal->windowHandle());
}

// As the default button it also answers Enter. Clicking it ends the dialog through accept, which
// emits accepted; TOknoAdresare relies on that signal to store its values.
QPushButton *okButton(QDialog *d, QStringView name, const QString &text) {
  auto *b = Named<QPushButton>(d, name);
  b->setText(text);
  b->setDefault(true);
  QObject::connect(b, &QPushButton::clicked, d, &QDialog::accept);
  return b;
}

// The windows are held by QPointer, which turns null when its object is deleted. The null tests
// here therefore stay right after a delete, without the pointers being reset by hand.
class WaitWindowsImpl : public WaitWindows {
 public:
  // The window is made on the first call and reused until HideWait deletes it, so a second
  // ShowWait just changes the text. TranslateForm runs while the label is still empty; the
  // caller's text is shown as passed.
  void ShowWait(const QString &text) override {
    if (!wait_) {
      wait_ = new TfWait;
      TranslateForm(wait_);
    }
    wait_->SetText(text);
    wait_->show();
    wait_->raise();
    wait_->activateWindow();
    // repaint draws at once instead of queuing a paint event, so the text appears even if the
    // caller goes on working without returning to the event loop.
    wait_->repaint();
  }
  void HideWait() override {
    if (wait_) {
      wait_->hide();
      delete wait_;
    }
  }
  bool WaitShown() const override { return wait_ && wait_->isVisible(); }
  // Each message gets a fresh window in place of the previous one; deleting a null pointer on the
  // first call is harmless. No timer is started here: taking the message away is left to
  // HideTimedMessageWindow.
  void ShowTimedMessageWindow(const QString &text) override {
    delete timed_;
    timed_ = new TfWait2;
    TranslateForm(timed_);
    timed_->SetText(text);
    timed_->show();
    timed_->repaint();
  }
  void HideTimedMessageWindow() override { delete timed_; }
  QPointer<TfWait> wait_;
  QPointer<TfWait2> timed_;
};

// Created at the first call and kept until the program exits, so the address given to
// SetWaitWindows stays valid.
WaitWindowsImpl &waitWindows() {
  static WaitWindowsImpl w;
  return w;
}

// Null means that CreateWaitDlg has not run yet or that CloseWaitDlg has deleted the dialog.
QPointer<TfWaitDlg> waitDlg;
std::function<void()> loaderReader;

}  // namespace

// --- the wait window

TfWait::TfWait(QWidget *parent) : QDialog(parent), Label1_(Named<QLabel>(this, u"Label1")) {
  setObjectName(QStringLiteral("fWait"));
  setWindowTitle(QStringLiteral("Processing"));
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  setModal(false);
  Label1_->setAlignment(Qt::AlignCenter);
  Label1_->setWordWrap(true);
  Label1_->setMinimumWidth(280);
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(24, 20, 24, 20);
  lay->addWidget(Label1_);
}

void TfWait::SetText(const QString &text) { Label1_->setText(text); }

// Enter and Esc return without reaching QDialog, whose own handling of Esc would reject and hide
// the window. They just leave a flag for the waiting code to read.
void TfWait::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      WaitEndedByUser = true;
      return;
    case Qt::Key_Escape:
      WaitAborted = true;  // the window stays: the waiting code decides
      WaitAbortedByUser();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void TfWait::closeEvent(QCloseEvent *event) {
  // Closing by the window's frame counts as Esc; HideWait releases it.
  WaitAborted = true;
  WaitAbortedByUser();
  // Ignoring the event keeps the window open. HideWait is not held up by this, because hide sends
  // no close event.
  event->ignore();
}

void TfWait::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  standByActiveModal(this);
}

TfWait2::TfWait2(QWidget *parent) : QDialog(parent), Label1_(Named<QLabel>(this, u"Label1")) {
  setObjectName(QStringLiteral("fWait2"));
  setWindowTitle(QStringLiteral("Quendrax"));
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  Label1_->setAlignment(Qt::AlignCenter);
  Label1_->setWordWrap(true);
  Label1_->setMinimumWidth(280);
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(24, 20, 24, 20);
  lay->addWidget(Label1_);
}

void TfWait2::SetText(const QString &text) { Label1_->setText(text); }

// CreateWaitDlg puts a hidden dialog in place, which ShowWaitDlg needs to find before it will show
// anything.
void InstallWaitWindows() {
  SetWaitWindows(&waitWindows());
  CreateWaitDlg();
}

TfWait *CurrentWaitWindow() { return waitWindows().wait_; }

// --- the wait dialog

TfWaitDlg::TfWaitDlg(QWidget *parent)
    : QDialog(parent),
      Label1_(Named<QLabel>(this, u"Label1")),
      chSession_(Named<QCheckBox>(this, u"CheckBox1")),
      chAgain_(Named<QCheckBox>(this, u"CheckBox2")),
      bYes_(Named<QPushButton>(this, u"bYes")),
      bNo_(Named<QPushButton>(this, u"bNo")),
      Timer1_(Named<QTimer>(this, u"Timer1")) {
  setObjectName(QStringLiteral("fWaitDlg"));
  Label1_->setWordWrap(true);
  Label1_->setMinimumWidth(360);
  chSession_->setText(QStringLiteral("Don't display this dialog until program quits"));
  chAgain_->setText(QStringLiteral("Don't display this dialog again"));
  bYes_->setText(QStringLiteral("Yes"));
  bNo_->setText(QStringLiteral("No"));
  bYes_->setDefault(true);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(bYes_);
  buttons->addWidget(bNo_);
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(Label1_);
  lay->addWidget(chSession_);
  lay->addWidget(chAgain_);
  lay->addLayout(buttons);
  // The timer repeats until tick stops it, once the remaining delay has come down to 0.
  Timer1_->setSingleShot(false);
  connect(Timer1_, &QTimer::timeout, this, &TfWaitDlg::tick);
  // The flag is set before accept, so it already holds while the dialog closes and when a modal
  // caller's exec returns.
  connect(bYes_, &QPushButton::clicked, this, [this] {
    buttonPressed_ = true;
    accept();
  });
  // "No" counts as giving up, the same as Esc or the frame's close box.
  connect(bNo_, &QPushButton::clicked, this, [this] {
    abortedByUser_ = true;
    reject();
  });
}

// The texts are taken as passed, untranslated. The two bool pointers are not owned and may be
// null, which hides the matching check box; otherwise the bools must stay alive until the dialog
// has closed, since done writes to them. A delay of 0 means no time limit.
void TfWaitDlg::Setup(const QString &caption, const QString &text, const QString &yesCaption, quint32 delayMs,
                      bool *neverMoreAgain, bool *neverMoreSession, const QString &noCaption) {
  setWindowTitle(caption);
  Label1_->setText(text);
  // An empty caption hides its button; a lone Yes sits where No would be,
  // at the right end of the row, which the layout gives it by itself.
  bYes_->setVisible(!yesCaption.isEmpty());
  if (!yesCaption.isEmpty()) bYes_->setText(yesCaption);
  bNo_->setVisible(!noCaption.isEmpty());
  if (!noCaption.isEmpty()) bNo_->setText(noCaption);
  session_ = neverMoreSession;
  again_ = neverMoreAgain;
  chSession_->setVisible(session_ != nullptr);
  chAgain_->setVisible(again_ != nullptr);
  if (session_) chSession_->setChecked(*session_);
  if (again_) chAgain_->setChecked(*again_);
  delayMs_ = delayMs;
}

void TfWaitDlg::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  standByActiveModal(this);
  // The time runs from the first show, not from Setup, and showing the dialog again while the
  // timer is active does not restart it. With a delay of 0 no timer is started and the dialog
  // waits for the user.
  if (delayMs_ != 0 && !Timer1_->isActive()) {
    periodMs_ = delayMs_;
    // QTimer takes a signed int, so the unsigned delay is capped at the largest int; without the
    // cap a larger value would turn negative.
    Timer1_->start(int(qMin<quint32>(periodMs_, 0x7FFFFFFF)));
  }
}

// With a delay of 5000 the period is 5000 too, so the first tick finds 5000 > 5000 false, sets the
// remainder to 0 and closes the dialog. The comparison also keeps the unsigned subtraction from
// wrapping below 0.
void TfWaitDlg::tick() {
  delayMs_ = delayMs_ > periodMs_ ? delayMs_ - periodMs_ : 0;
  if (delayMs_ == 0) {
    Timer1_->stop();
    // Set before reject and close, so that closeEvent does not take the end of the time for the
    // user giving up.
    closedByProgram_ = true;
    reject();
    close();
  }
}

// QDialog answers a close event on a visible dialog with reject, so done still runs and the check
// boxes are written back.
void TfWaitDlg::CloseByProgram() {
  closedByProgram_ = true;
  close();
}

// The flag is set before the base class turns Esc into reject. Esc with a modifier is not counted.
void TfWaitDlg::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !closedByProgram_)
    abortedByUser_ = true;
  QDialog::keyPressEvent(event);
}

// The test comes before the base call because QDialog rejects and hides a visible dialog there,
// after which isVisible would be false. A close arriving when the dialog is already hidden, as
// from tick, is not the user's.
void TfWaitDlg::closeEvent(QCloseEvent *event) {
  // The frame's close box: the user gives up, unless the time ran out or
  // "Yes" ended it.
  if (!closedByProgram_ && !buttonPressed_ && isVisible()) abortedByUser_ = true;
  QDialog::closeEvent(event);
}

// Accept and reject both end here, so the check boxes are written back whether the user chose Yes
// or No or the time ran out. isHidden asks whether Setup hid the box itself; isVisible would also
// be false whenever the whole dialog is off the screen.
void TfWaitDlg::done(int result) {
  Timer1_->stop();
  if (session_ && !chSession_->isHidden()) *session_ = chSession_->isChecked();
  if (again_ && !chAgain_->isHidden()) *again_ = chAgain_->isChecked();
  QDialog::done(result);
}

// Translation comes before Setup, so it touches the designed texts and not the caller's. The
// dialog has no parent: the caller owns it and must delete it.
TfWaitDlg *SetupWaitDlg(const QString &caption, const QString &text, const QString &yesCaption,
                        quint32 delayMs, bool *neverMoreAgain, bool *neverMoreSession,
                        const QString &noCaption) {
  auto *d = new TfWaitDlg;
  TranslateForm(d);
  d->Setup(caption, text, yesCaption, delayMs, neverMoreAgain, neverMoreSession, noCaption);
  return d;
}

// Three outcomes can be told apart: Yes returns true; No, Esc or the close box return false with
// abortedByUser set; running out of time returns false with it clear. abortedByUser may be null.
bool ShowWaitDlgModal(const QString &caption, const QString &text, const QString &yesCaption, quint32 delayMs,
                      bool *neverMoreAgain, bool *neverMoreSession, const QString &noCaption,
                      bool *abortedByUser) {
  std::unique_ptr<TfWaitDlg> d(
      SetupWaitDlg(caption, text, yesCaption, delayMs, neverMoreAgain, neverMoreSession, noCaption));
  StandOverAskingWindow(*d);
  d->exec();
  if (abortedByUser) *abortedByUser = d->AbortedByUser();
  return d->ButtonPressed();
}

// This returns at once and the dialog stays open, so the bools behind the two pointers must
// outlive it. After CloseWaitDlg, CreateWaitDlg has to be called again before this shows anything.
void ShowWaitDlg(const QString &caption, const QString &text, const QString &yesCaption, quint32 delayMs,
                 bool *neverMoreAgain, bool *neverMoreSession, const QString &noCaption) {
  if (!waitDlg) return;
  delete waitDlg;
  waitDlg = SetupWaitDlg(caption, text, yesCaption, delayMs, neverMoreAgain, neverMoreSession, noCaption);
  waitDlg->show();
}

void CloseWaitDlg() {
  if (waitDlg) {
    // Closing before deleting lets done store the check boxes; the destructor alone would not call
    // it.
    waitDlg->CloseByProgram();
    delete waitDlg;
  }
}

// A missing dialog counts as elapsed, so code polling this does not wait on a dialog that has been
// closed.
bool IsWaitDlgElapsed() { return !waitDlg || waitDlg->RemainingDelayMs() == 0; }

TfWaitDlg *CurrentWaitDlg() { return waitDlg; }

// The dialog made here is not shown; it is the object ShowWaitDlg looks for and then replaces. An
// existing one is kept.
void CreateWaitDlg() {
  if (!waitDlg) waitDlg = SetupWaitDlg(QString(), QString(), QString(), 0, nullptr, nullptr, QString());
}

// --- the error window

TFormError::TFormError(QWidget *parent)
    : QDialog(parent), lbMsg_(Named<QLabel>(this, u"lbMsg")), bCancel_(Named<QPushButton>(this, u"bCancel")) {
  setObjectName(QStringLiteral("FormError"));
  setWindowTitle(ProgramTitle());
  bCancel_->setText(QStringLiteral("&Cancel"));
  connect(bCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// The window has no layout, so its size and positions are worked out here for each message. The
// label must be sized first, because everything below is measured from it.
void TFormError::Execute(bool modalni, const QString &msg) {
  const int left = 16;
  lbMsg_->setText(msg);
  lbMsg_->adjustSize();
  lbMsg_->move(left, 16);
  // The wider of message and button decides. A label of 300 by 40 and a button of 80 by 25 give a
  // width of 332, the button at x 126 and y 72, and a height of 109.
  const int width = qMax(lbMsg_->width() + 2 * left, bCancel_->sizeHint().width() + 2 * left);
  bCancel_->resize(bCancel_->sizeHint());
  const int buttonTop = lbMsg_->y() + lbMsg_->height() + 16;
  bCancel_->move((width - bCancel_->width()) / 2, buttonTop);
  setFixedSize(width, buttonTop + bCancel_->height() + 12);
  setWindowTitle(ProgramTitle());
  // Centred over the main window, not over a wait that may be active, else
  // on the screen.
  const QWidget *over = DialogOwner();
  const QRect area = over && over != this
                         ? over->frameGeometry()
                         : (screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600));
  // The centre less half the size gives the top left corner: a centre at 600, 400 puts a window of
  // 332 by 109 at 434, 346.
  move(area.center() - QPoint(width / 2, height() / 2));
  // The modal form returns after the user has closed the window. The other returns at once, so the
  // object must then live on in the caller's hands.
  if (modalni) {
    StandOverAskingWindow(*this);
    exec();
  } else {
    show();
  }
}

// --- about and support

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  auto *product = Named<QLabel>(this, u"ProductName");
  product->setText(QStringLiteral("Quendrax"));
  QFont f = product->font();
  f.setPointSize(f.pointSize() + 4);
  f.setBold(true);
  product->setFont(f);
  auto *version = Named<QLabel>(this, u"Version");
  auto *maker = Named<QLabel>(this, u"Copyright");
  maker->setText(QString::fromUtf8(MakerLine));
  // The link works from the address given here; the visible text stays empty until FormBuilt has
  // run, so the address is not looked up as a text.
  auto *web = linkLabel(this, u"lbWeb", QString(), QUrl(QString::fromUtf8(MakerWeb)));
  auto *mail =
      linkLabel(this, u"lbMail", QString(), QUrl(QStringLiteral("mailto:") + QString::fromUtf8(MakerMail)));
  auto *ok = okButton(this, u"OKButton", QStringLiteral("&Ok"));
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(24, 18, 24, 14);
  for (QWidget *w :
       {static_cast<QWidget *>(product), static_cast<QWidget *>(version), static_cast<QWidget *>(maker),
        static_cast<QWidget *>(web), static_cast<QWidget *>(mail)})
    lay->addWidget(w, 0, Qt::AlignHCenter);
  lay->addSpacing(8);
  lay->addWidget(ok, 0, Qt::AlignHCenter);
  makeUrlLabelsClickable(this);
  // The version and the addresses are data, not texts to translate.
  FormBuilt(this);
  // Only the word goes through translation; the number is appended to the result as it is.
  version->setText(TranslateText(QStringLiteral("version ")) + GetExeVersion());
  web->setText(QString::fromUtf8(MakerWeb));
  mail->setText(QString::fromUtf8(MakerMail));
}

void ShowAbout() { RunForm<TAboutBox>(); }

namespace {

// Fills a two-column grid: paragraphs across both columns, then a title and its value side by
// side. row advances with the last cell of each line, so a title and its value must use the same
// row.
void buildSupport(QDialog *d, const QStringList &lines, const QString &phoneLabel, const QString &mailLabel) {
  auto *lay = new QGridLayout(d);
  lay->setContentsMargins(20, 16, 20, 12);
  int row = 0;
  for (int i = 0; i < lines.size(); ++i) {
    auto *l = Named<QLabel>(d, QStringLiteral("Label%1").arg(i + 1));
    l->setText(lines[i]);
    l->setWordWrap(true);
    l->setMinimumWidth(420);
    lay->addWidget(l, row++, 0, 1, 2);
  }
  auto *webLabel = Named<QLabel>(d, u"lbWebTitle");
  webLabel->setText(QStringLiteral("Web:"));
  lay->addWidget(webLabel, row, 0);
  auto *web = linkLabel(d, u"lbWeb", QString(), QUrl(QString::fromUtf8(MakerWeb)));
  lay->addWidget(web, row++, 1);
  auto *mailTitle = Named<QLabel>(d, u"lbMailTitle");
  mailTitle->setText(mailLabel);
  lay->addWidget(mailTitle, row, 0);
  // The mail link also carries the program title as the subject.
  QUrl mailto(QStringLiteral("mailto:") + QString::fromUtf8(MakerMail) + QStringLiteral("?subject=") +
              ProgramTitle());
  auto *mail = linkLabel(d, u"lbMail", QString(), mailto);
  lay->addWidget(mail, row++, 1);
  auto *phoneTitle = Named<QLabel>(d, u"lbPhoneTitle");
  phoneTitle->setText(phoneLabel);
  lay->addWidget(phoneTitle, row, 0);
  auto *phone = Named<QLabel>(d, u"lbPhone");
  lay->addWidget(phone, row++, 1);
  // Spare width goes to the values, which keeps the titles in a narrow column.
  lay->setColumnStretch(1, 1);
  lay->addWidget(okButton(d, u"bOk", QStringLiteral("&Ok")), row, 0, 1, 2, Qt::AlignHCenter);
  makeUrlLabelsClickable(d);
  // The addresses and the number are data, not texts to translate.
  FormBuilt(d);
  web->setText(QString::fromUtf8(MakerWeb));
  mail->setText(QString::fromUtf8(MakerMail));
  phone->setText(QString::fromUtf8(MakerPhone));
}

}  // namespace

TfSuppEn::TfSuppEn(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fSuppEn"));
  setWindowTitle(QStringLiteral("Technical support"));
  buildSupport(this,
               {QStringLiteral("Product updates are published on our web site; the program checks for them "
                               "by itself when allowed in the options."),
                QStringLiteral("To report a problem, describe what you did and what happened, and attach the "
                               "program log TAVRIM.LOG and the network file. Send it by e-mail.")},
               QStringLiteral("Phone:"), QStringLiteral("E-mail:"));
}

// Uses the same builder as TfSuppEn, with one heading line in place of the paragraphs.
TfPodpora::TfPodpora(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fPodpora"));
  setWindowTitle(QStringLiteral("Kontakty na technickou podporu"));
  buildSupport(this, {QStringLiteral("Technická podpora")}, QStringLiteral("Telefon:"),
               QStringLiteral("E-mail:"));
}

void ShowSupportInfo() { RunForm<TfSuppEn>(); }
void ShowSupportContacts() { RunForm<TfPodpora>(); }

// --- directory settings

namespace {
// Ties a row's label and edit name to the TAdresare member it edits. Load and store go through the
// member pointer, so both follow the same table and cannot pair an edit with different folders.
struct DirRow {
  const char *label;
  const char16_t *edit;
  QString TAdresare::*field;
};
// The position here is the row on the form and the index into edits_. The count of 10 is repeated
// in the loops and in the grid row of the buttons, so a new entry means changing those and edits_
// as well.
const DirRow dirRows[10] = {
    {"DBF files", u"eAdrDbf", &TAdresare::DBF},
    {"Statistics", u"eAdrSta", &TAdresare::STA},
    {"Monitoring", u"eAdrMon", &TAdresare::MON},
    {"ARET", u"eAdrARET", &TAdresare::ARET},
    {"Configuration definition", u"eAdrKonfig", &TAdresare::KONFIG},
    {"Model files", u"eAdrVzor", &TAdresare::Param},
    {"BIN files", u"eAdrBin", &TAdresare::Lad},
    {"BMP files", u"eAdrBmp", &TAdresare::Bmp},
    {"Text sets", u"eAdrSes", &TAdresare::Sestavy},
    {"Sound", u"eAdrZvuky", &TAdresare::Zvuky},
};
}  // namespace

TOknoAdresare::TOknoAdresare(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("OknoAdresare"));
  setWindowTitle(QStringLiteral("Directory settings"));
  auto *lay = new QGridLayout(this);
  for (int i = 0; i < 10; ++i) {
    auto *label = Named<QLabel>(this, QStringLiteral("Label%1").arg(i + 1));
    label->setText(QString::fromLatin1(dirRows[i].label));
    edits_[i] = Named<QLineEdit>(this, QStringView(dirRows[i].edit));
    edits_[i]->setMinimumWidth(320);
    controls::KeepToCodePage(edits_[i]);  // the settings file keeps 8-bit text
    label->setBuddy(edits_[i]);
    lay->addWidget(label, i, 0);
    lay->addWidget(edits_[i], i, 1);
  }
  auto *ok = okButton(this, u"bOk", QStringLiteral("&Ok"));
  auto *cancel = Named<QPushButton>(this, u"bCancel");
  cancel->setText(QStringLiteral("&Cancel"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Storing hangs on accepted, so Cancel leaves the settings alone. The signal is emitted inside
  // accept, so the new values are in place before a modal run returns.
  connect(this, &QDialog::accepted, this, &TOknoAdresare::store);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  lay->addLayout(buttons, 10, 0, 1, 2);
  // Load puts the folder names in: they are data, not texts to translate.
  FormBuilt(this);
}

// Call this before the window is shown: the constructor leaves the edits empty, and Ok would store
// those empty texts over the folders.
void TOknoAdresare::Load() {
  for (int i = 0; i < 10; ++i) edits_[i]->setText(Settings.Adresare.*dirRows[i].field);
}

void TOknoAdresare::store() {
  for (int i = 0; i < 10; ++i) Settings.Adresare.*dirRows[i].field = edits_[i]->text();
  SaveIniConfig();  // a failure is shown and logged inside
}

void EditDirectories() {
  // Copies are needed because store overwrites the settings while the dialog runs. After Cancel
  // they compare equal and nothing is read again.
  const QString ladBefore = Settings.Adresare.Lad, konfigBefore = Settings.Adresare.KONFIG;
  TOknoAdresare d;
  d.Load();
  RunForm(d);
  // The loader table lives in the configuration folder and names files of
  // the firmware folder: either change reads it again.
  const bool moved = Settings.Adresare.Lad != ladBefore || Settings.Adresare.KONFIG != konfigBefore;
  // The reader is optional, and calling an empty std::function would throw. If both folders
  // changed it still runs once.
  if (moved && loaderReader) loaderReader();
}

bool LoaderDefinitionsReaderInstalled() { return bool(loaderReader); }
// Replaces any earlier reader; an empty function removes it.
void SetLoaderDefinitionsReader(std::function<void()> reader) { loaderReader = std::move(reader); }

}  // namespace core
