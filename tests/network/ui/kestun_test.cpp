/*
 * Checks the main window's life cycle and some of its menu actions. Each test points the
 * configuration at a temporary folder before creating the window, since settings are read on
 * creation and written on destruction. The window lives in an inner scope, so what its destructor
 * does can be checked afterwards.
 */
#include "network/ui/kestun.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/fcfg.h"
#include "core/settingsfile.h"
#include "core/ui/textviewer.h"
#include "core/ui/tfnastav.h"
#include "support/modalanswer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

TEST(MainWindow, ReadsTheSettingsOnCreationAndWritesThemWhenDestroyed) {
  QTemporaryDir dir;
  core::SetConfigFolder(dir.path());
  const QString ini = dir.filePath(QStringLiteral("Tavrim.ini"));
  {
    network::TKestun w;
    EXPECT_EQ(w.objectName(), QStringLiteral("Kestun"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quendrax"));
    EXPECT_EQ(network::Kestun, &w);
    EXPECT_TRUE(QFile::exists(ini));  // first start writes the file
    // Without removing the file, the check after the scope would pass on the copy written at
    // start.
    QFile::remove(ini);
  }
  EXPECT_EQ(network::Kestun, nullptr);
  EXPECT_TRUE(QFile::exists(ini));  // written again at the end
  core::SetConfigFolder(QString());
}

TEST(MainWindow, ProgramMenuOpensTheOptionsDialogAndTheUpdateCheck) {
  QTemporaryDir dir;
  core::SetConfigFolder(dir.path());
  testsupport::ScriptedDialogs dialogs;
  {
    network::TKestun w;
    ASSERT_NE(w.menuCinnostProgAction, nullptr);
    EXPECT_EQ(w.menuCinnostProgAction->text(), QStringLiteral("&Properties"));
    // The dialog opens modally on the "Common" page; Esc closes it.
    bool shown = false;
    // Armed before the trigger, which does not return until the modal dialog is closed.
    testsupport::AnswerModal<core::TfNastav>([&](core::TfNastav *d) {
      shown = d->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentIndex() == 0;
      QTest::keyClick(d, Qt::Key_Escape);
    });
    w.menuCinnostProgAction->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(core::OptionsDialog()->Ok);

    // Without an update server the announced check says so.
    core::Settings.kAktuServer.clear();
    w.MAktualizace->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("The update server address is not set."));

    // A file picked through "View file..." opens in the viewer.
    const QString file = dir.filePath(QStringLiteral("stat.txt"));
    testsupport::WriteFile(file, "line\r\n");
    // The answer is queued first, as the action asks for the file while it is being triggered.
    dialogs.answerFile(file);
    w.menuZobrSoubor->trigger();
    ASSERT_TRUE(core::fView);
    EXPECT_TRUE(core::fView->isVisible());
    EXPECT_EQ(core::fView->Soubor, file);
  }
  // The viewer does not outlive the main window: its global pointer is empty again.
  EXPECT_FALSE(core::fView);
  core::SetConfigFolder(QString());
}
