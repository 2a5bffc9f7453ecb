/*
 * Drives the wait windows, the error window, the about and support windows and the directory
 * editor with simulated keys and clicks, and checks the flags, results and settings they leave
 * behind. A modal window blocks its caller, so its answer is always prepared with AnswerModal
 * before the call that opens it, and some checks run inside that answer. The tests share global
 * state, namely the wait flags, the current windows, the settings and the dictionary, so the
 * fixture resets the wait state around each test, and tests that change the configuration folder
 * put it back themselves.
 */
#include "core/ui/waitwindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/cp1250.h"
#include "core/fcfg.h"
#include "core/globprom.h"
#include "core/settingsfile.h"
#include "core/translate.h"
#include "core/waits.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"

using namespace core;

namespace {

class WaitWindowsTest : public ::testing::Test {
 protected:
  // The state is reset before the windows are installed, so a test begins without flags or windows
  // from the one before.
  void SetUp() override {
    ResetState();
    InstallWaitWindows();
  }
  // Both kinds of wait are closed while their windows are still installed, and only then are these
  // taken out. This also covers a test that stopped at a failed ASSERT with a window open.
  void TearDown() override {
    HideWait();
    CloseWaitDlg();
    SetWaitWindows(nullptr);
    ResetState();
  }
};

TEST_F(WaitWindowsTest, EnterAndEscSetTheirFlagsAndTheWindowStays) {
  ShowWait(QStringLiteral("Reading configuration"));
  TfWait *w = CurrentWaitWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Processing"));
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
            QStringLiteral("Reading configuration"));

  // The two flags are independent: Enter sets only WaitEndedByUser, and Esc then adds WaitAborted.
  // Neither key closes the window; that is left to HideWait, called by the code that is waiting.
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_TRUE(WaitEndedByUser);
  EXPECT_FALSE(WaitAborted);
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_TRUE(WaitAborted);
  EXPECT_TRUE(w->isVisible());

  // A second call replaces the text of the shown window.
  ShowWait(QStringLiteral("Writing"));
  // The same pointer shows that the window was reused and not replaced by a second one.
  EXPECT_EQ(CurrentWaitWindow(), w);
  EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Writing"));
  HideWait();
  EXPECT_EQ(CurrentWaitWindow(), nullptr);
}

// Inside a run over stations, a wait the user gives up (Esc or the close box
// of "Processing"; Esc, the close box or "No" of a wait dialog) stops the
// run; Enter, "Yes" and a delay that runs out end the wait alone. Runs nest:
// the innermost one is stopped; outside a run nothing is.
TEST_F(WaitWindowsTest, GivingUpAWaitStopsTheRunOverStations) {
  ShowWait(QStringLiteral("Outside a run"));
  QTest::keyClick(CurrentWaitWindow(), Qt::Key_Escape);
  EXPECT_TRUE(WaitAborted);
  HideWait();

  int stops = 0;
  // The run lasts as long as this object, and its callback counts into a local variable, so the
  // counter has to be declared before it and outlive it.
  const StationRun run([&] { ++stops; });
  ShowWait(QStringLiteral("Reading"));
  TfWait *w = CurrentWaitWindow();
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(stops, 0);
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_EQ(stops, 1);
  // The close box counts as giving up, just like Esc, but the window refuses to close, so the
  // count rises to 2 while it stays visible.
  w->close();
  EXPECT_EQ(stops, 2);
  EXPECT_TRUE(w->isVisible());
  {
    int inner = 0;
    // The inner run takes over until the end of this block. Esc raises inner to 1 and leaves stops
    // at 2, so one key press never stops both levels.
    const StationRun nested([&] { ++inner; });
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(stops, 2);
  }
  HideWait();

  struct Case {
    const char *name;
    std::function<void(TfWaitDlg *)> act;  // none: the delay runs out
    bool givenUp;
  } cases[] = {
      {"Esc", [](TfWaitDlg *d) { QTest::keyClick(d, Qt::Key_Escape); }, true},
      {"close box", [](TfWaitDlg *d) { d->close(); }, true},
      {"No",
       [](TfWaitDlg *d) {
         QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bNo")), Qt::LeftButton);
       },
       true},
      {"Continue",
       [](TfWaitDlg *d) {
         QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bYes")), Qt::LeftButton);
       },
       false},
      {"Enter", [](TfWaitDlg *d) { QTest::keyClick(d, Qt::Key_Return); }, false},
      {"its delay", nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The last case has an empty function, so no answer is prepared and only the delay can end the
    // dialog.
    if (c.act) testsupport::AnswerModal<TfWaitDlg>(c.act);
    // The flag starts as the opposite of the expected result, so the call has to write it in both
    // directions. For "Enter" it starts true and must come back false; a dialog that left it alone
    // would fail every case.
    bool aborted = !c.givenUp;
    // A delay of 0 means no time limit, so an answered case cannot end through its delay by
    // chance; the unanswered one gets 200 ms.
    ShowWaitDlgModal(QStringLiteral("Q"), QStringLiteral("Waiting"), QStringLiteral("Continue"),
                     c.act ? 0 : 200, nullptr, nullptr, QStringLiteral("No"), &aborted);
    EXPECT_EQ(aborted, c.givenUp);
  }
}

TEST_F(WaitWindowsTest, WaitDialogClosesItselfAfterItsDelay) {
  bool session = false, again = true;
  // The caller owns the dialog that SetupWaitDlg returns. The empty last text leaves out the "No"
  // button, and the starting value of again shows as the tick in CheckBox2.
  std::unique_ptr<TfWaitDlg> d(SetupWaitDlg(QStringLiteral("Question"), QStringLiteral("Go on?"),
                                            QStringLiteral("Yes"), 300, &again, &session, QString()));
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Question"));
  // The dialog has not been shown yet, so isVisible() would be false for every child; isHidden()
  // tells whether this button was hidden on purpose.
  EXPECT_TRUE(d->findChild<QPushButton *>(QStringLiteral("bNo"))->isHidden());
  EXPECT_TRUE(d->findChild<QCheckBox *>(QStringLiteral("CheckBox2"))->isChecked());
  QElapsedTimer t;
  t.start();
  d->exec();
  // The lower bound lies 50 ms under the delay of 300, because a Qt timer may fire slightly early.
  // No upper bound is set, as a busy machine can be late.
  EXPECT_GE(t.elapsed(), 250);
  EXPECT_FALSE(d->ButtonPressed());
  EXPECT_EQ(d->RemainingDelayMs(), 0u);
}

TEST_F(WaitWindowsTest, WaitDialogButtonsAndCheckBoxes) {
  bool session = false, again = false;
  // CheckBox1 belongs to session and CheckBox2 to again. Only the first is clicked, so session
  // turns true and again stays false, which would show if the two were swapped.
  testsupport::AnswerModal<TfWaitDlg>([](TfWaitDlg *d) {
    QTest::mouseClick(d->findChild<QCheckBox *>(QStringLiteral("CheckBox1")), Qt::LeftButton);
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bYes")), Qt::LeftButton);
  });
  EXPECT_TRUE(ShowWaitDlgModal(QStringLiteral("Q"), QStringLiteral("Text"), QStringLiteral("Yes"), 0, &again,
                               &session, QStringLiteral("No")));
  EXPECT_TRUE(session);
  EXPECT_FALSE(again);

  // No delay: it stays until Esc; a missing box stays hidden.
  testsupport::AnswerModal<TfWaitDlg>([](TfWaitDlg *d) {
    EXPECT_TRUE(d->findChild<QCheckBox *>(QStringLiteral("CheckBox2"))->isHidden());
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(ShowWaitDlgModal(QStringLiteral("Q"), QStringLiteral("Text"), QStringLiteral("Yes"), 0,
                                nullptr, &session, QStringLiteral("No")));

  // The program's modeless one.
  EXPECT_FALSE(IsWaitDlgElapsed() && CurrentWaitDlg() == nullptr);
  // Unlike the modal call this one returns at once, and 5000 ms is long enough for the checks to
  // run before the delay ends.
  ShowWaitDlg(QStringLiteral("Q"), QStringLiteral("Later"), QStringLiteral("Ok"), 5000, nullptr, nullptr,
              QString());
  ASSERT_NE(CurrentWaitDlg(), nullptr);
  EXPECT_TRUE(CurrentWaitDlg()->isVisible());
  EXPECT_FALSE(IsWaitDlgElapsed());
  CloseWaitDlg();
  EXPECT_EQ(CurrentWaitDlg(), nullptr);
  EXPECT_TRUE(IsWaitDlgElapsed());
  // With a delay of 0 the modeless form leaves no current dialog, whereas the modal form takes 0
  // as waiting without limit.
  ShowWaitDlg(QStringLiteral("Q"), QStringLiteral("Gone"), QStringLiteral("Ok"), 0, nullptr, nullptr,
              QString());
  EXPECT_EQ(CurrentWaitDlg(), nullptr);
}

TEST_F(WaitWindowsTest, ErrorWindowWidensToItsMessage) {
  TFormError shortOne, longOne;
  // With false, Execute shows the window and returns, so both windows can be measured side by
  // side.
  shortOne.Execute(false, QStringLiteral("Error"));
  longOne.Execute(false,
                  QStringLiteral("A much longer error message that needs a much wider window to be read"));
  EXPECT_GT(longOne.width(), shortOne.width());
  auto *label = longOne.findChild<QLabel *>(QStringLiteral("lbMsg"));
  // The left margin of the label is counted twice, so the message keeps at least the same space on
  // its right.
  EXPECT_GE(longOne.width(), label->width() + 2 * label->x());
  auto *button = longOne.findChild<QPushButton *>(QStringLiteral("bCancel"));
  // Halving whole numbers loses up to a pixel on each side, hence the tolerance of 2.
  EXPECT_NEAR(button->x() + button->width() / 2, longOne.width() / 2, 2);
  EXPECT_EQ(longOne.windowTitle(), QStringLiteral("Quendrax"));

  testsupport::AnswerModal<TFormError>([](TFormError *e) { QTest::keyClick(e, Qt::Key_Escape); });
  TFormError modal;
  modal.Execute(true, QStringLiteral("Modal error"));
  EXPECT_FALSE(modal.isVisible());
}

// The error window comes up over the main window, also while a wait that
// is elsewhere on the screen is the active window.
TEST_F(WaitWindowsTest, ErrorWindowIsCentredOverTheMainWindowNotOverTheWait) {
  QMainWindow main;
  // The main window lies well away from the wait at (20, 20), so centring over the wrong one
  // misses by hundreds of pixels, far beyond the tolerance.
  main.setGeometry(700, 500, 500, 400);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  ShowWait(QStringLiteral("Reading"));
  TfWait *wait = CurrentWaitWindow();
  wait->move(20, 20);
  // The wait must really be the active window before the error comes up; otherwise code that
  // centres over the active window could pass too.
  ASSERT_TRUE(QTest::qWaitForWindowActive(wait));
  TFormError error;
  error.Execute(false, QStringLiteral("Error"));
  const QPoint centre = error.frameGeometry().center();
  EXPECT_NEAR(centre.x(), main.frameGeometry().center().x(), 2);
  EXPECT_NEAR(centre.y(), main.frameGeometry().center().y(), 2);
}

TEST_F(WaitWindowsTest, AboutAndSupportWindows) {
  QCoreApplication::setApplicationVersion(QStringLiteral("2.5.1"));
  testsupport::AnswerModal<TAboutBox>([](TAboutBox *d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("Version"))->text(), QStringLiteral("version 2.5.1.0"));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowAbout();
  testsupport::AnswerModal<TfPodpora>([](TfPodpora *d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Kontakty na technickou podporu"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("lbPhoneTitle"))->text(), QStringLiteral("Telefon:"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bOk")), Qt::LeftButton);
  });
  ShowSupportContacts();
  testsupport::AnswerModal<TfSuppEn>([](TfSuppEn *d) { QTest::keyClick(d, Qt::Key_Escape); });
  ShowSupportInfo();
}

TEST_F(WaitWindowsTest, DirectoriesAreStoredAndSavedOnOkOnly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SetConfigFolder(dir.path());
  testsupport::ScriptedDialogs dialogs;
  Settings = FCFG{};
  SetConfigDefaults(Settings);
  int loaderReads = 0;
  // The reader counts into a local variable, so it must be taken out again before this test
  // returns.
  SetLoaderDefinitionsReader([&] { ++loaderReads; });

  testsupport::AnswerModal<TOknoAdresare>([](TOknoAdresare *d) {
    EXPECT_EQ(d->findChild<QLineEdit *>(QStringLiteral("eAdrBin"))->text(), QStringLiteral("BIN"));
    auto *e = d->findChild<QLineEdit *>(QStringLiteral("eAdrSta"));
    // Selecting everything first makes the typed text replace the old name instead of being added
    // to it.
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("STATS"));
    QTest::keyClick(e, Qt::Key_Escape);
  });
  EditDirectories();
  // Esc discards the typed "STATS". That it did not call the loader reader either follows from the
  // count of exactly 1 after the next edit.
  EXPECT_EQ(Settings.Adresare.STA, QStringLiteral("STA"));

  testsupport::AnswerModal<TOknoAdresare>([](TOknoAdresare *d) {
    auto *e = d->findChild<QLineEdit *>(QStringLiteral("eAdrBin"));
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("FIRMWARE"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bOk")), Qt::LeftButton);
  });
  EditDirectories();
  // The field eAdrBin is kept in Adresare.Lad and written to the file under the key
  // AdresarLadovani, so all three names have to stay in step.
  EXPECT_EQ(Settings.Adresare.Lad, QStringLiteral("FIRMWARE"));
  EXPECT_EQ(loaderReads, 1);
  QFile ini(dir.filePath(QStringLiteral("Tavrim.ini")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ini.readAll().contains("AdresarLadovani=FIRMWARE"));
  ini.close();
  // The configuration folder holds the loader table: it is read again too.
  testsupport::AnswerModal<TOknoAdresare>([](TOknoAdresare *d) {
    auto *e = d->findChild<QLineEdit *>(QStringLiteral("eAdrKonfig"));
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("CONF2"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bOk")), Qt::LeftButton);
  });
  EditDirectories();
  EXPECT_EQ(Settings.Adresare.KONFIG, QStringLiteral("CONF2"));
  EXPECT_EQ(loaderReads, 2);

  SetLoaderDefinitionsReader(nullptr);
  SetConfigFolder(QString());
  Settings = FCFG{};
}

}  // namespace

// The windows made for one use translate their own texts, never the data
// they show: a folder name, the version or the maker's addresses are neither
// looked up in the dictionary nor noted as untranslated, even where a
// folder's name is a dictionary key (the label "ARET" beside the folder
// "ARET").
TEST_F(WaitWindowsTest, PerUseWindowsTranslateTheirTextsNotTheirData) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ReleaseTranslation();
  const QString dct = dir.filePath(QStringLiteral("q.dct"));
  {
    QFile f(dct);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        ToCp1250(QStringLiteral("\"ARET\",\r\n \"Tabulky ARET\"\r\n\"version \",\r\n \"verze \"\r\n"
                                "\"Telefon:\",\r\n \"Tel.:\"\r\n")));
  }
  // The inner block above has closed the file by now, so the dictionary is complete on disk when
  // it is loaded.
  ASSERT_TRUE(LoadDictionary(dct));
  SetConfigFolder(dir.path());
  testsupport::ScriptedDialogs dialogs;
  Settings = FCFG{};
  SetConfigDefaults(Settings);
  QCoreApplication::setApplicationVersion(QStringLiteral("2.5.1"));

  testsupport::AnswerModal<TOknoAdresare>([](TOknoAdresare *d) {
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("Label4"))->text(), QStringLiteral("Tabulky ARET"));
    EXPECT_EQ(d->findChild<QLineEdit *>(QStringLiteral("eAdrARET"))->text(), QStringLiteral("ARET"));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("bOk")), Qt::LeftButton);
  });
  EditDirectories();
  // Confirming with OK stores what the field shows. Had the field been translated, the folder
  // would now be saved as "Tabulky ARET".
  EXPECT_EQ(Settings.Adresare.ARET, QStringLiteral("ARET"));

  testsupport::AnswerModal<TAboutBox>([](TAboutBox *d) {
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("Version"))->text(), QStringLiteral("verze 2.5.1.0"));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowAbout();
  // The number is taken from the window itself, so the test does not depend on its value. It must
  // not be empty, or the comparison with the noted texts below would mean nothing.
  QString phone;
  testsupport::AnswerModal<TfPodpora>([&phone](TfPodpora *d) {
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("lbPhoneTitle"))->text(), QStringLiteral("Tel.:"));
    phone = d->findChild<QLabel *>(QStringLiteral("lbPhone"))->text();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowSupportContacts();
  EXPECT_FALSE(phone.isEmpty());
  for (const TDictionary &e : UnknownTexts()) {
    // "STA" is a default folder name without an entry in this dictionary, so a lookup of the
    // directory fields would have put it in the list.
    EXPECT_NE(e.L1, QStringLiteral("STA"));
    EXPECT_NE(e.L1, QStringLiteral("verze 2.5.1.0"));
    EXPECT_NE(e.L1, phone);
    EXPECT_FALSE(e.L1.contains(u'@')) << e.L1.toStdString();
  }
  ReleaseTranslation();
  SetConfigFolder(QString());
}
