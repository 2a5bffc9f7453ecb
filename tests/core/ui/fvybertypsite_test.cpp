/*
 * Works the modal network type dialog with simulated clicks and keys and checks the number it
 * yields. ShowNetworkTypeDialog blocks until the dialog closes, so a test first queues its action
 * with whenDialogShows and only then opens it. The number is not the item's position: items 0 to 3
 * give 1, 0, 2 and 3. The last test takes the way through StartConfiguration down to the stored
 * file.
 */
#include "core/ui/fvybertypsite.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/fcfg.h"
#include "core/settingsfile.h"
#include "support/modalanswer.h"

using namespace core;

namespace {

// Must be called before the dialog opens, and again for each further dialog.
void whenDialogShows(std::function<void(TfVyberTypSite *)> act) {
  testsupport::AnswerModal<TfVyberTypSite>(act);
}

// The dialog's parts, found by their names.
QRadioButton *radioItem(QWidget *d, int i) {
  return d->findChild<QGroupBox *>(QStringLiteral("chVyber"))->findChildren<QRadioButton *>().at(i);
}
QPushButton *okButton(QWidget *d) { return d->findChild<QPushButton *>(QStringLiteral("Button1")); }

TEST(NetworkTypeDialog, LooksAsDesignedWithTheFirstItemSelected) {
  TfVyberTypSite d;
  EXPECT_EQ(d.objectName(), QStringLiteral("fVyberTypSite"));
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Network type"));
  ASSERT_NE(d.findChild<QGroupBox *>(QStringLiteral("chVyber")), nullptr);
  EXPECT_EQ(d.findChild<QGroupBox *>(QStringLiteral("chVyber"))->title(), QStringLiteral("Net"));
  EXPECT_EQ(radioItem(&d, 3)->text(), QStringLiteral("Combined network"));
  EXPECT_EQ(okButton(&d)->text(), QStringLiteral("&Ok"));
  EXPECT_EQ(d.ItemIndex(), 0);
  EXPECT_EQ(d.NetworkType(), 1);
}

TEST(NetworkTypeDialog, ClickedItemAndOkGiveTheNetworkType) {
  const quint8 expected[4] = {1, 0, 2, 3};
  for (int item = 0; item < 4; ++item) {
    SCOPED_TRACE(item);
    whenDialogShows([item](TfVyberTypSite *d) {
      QTest::mouseClick(radioItem(d, item), Qt::LeftButton);
      QTest::mouseClick(okButton(d), Qt::LeftButton);
    });
    EXPECT_EQ(ShowNetworkTypeDialog(), expected[item]);
  }
}

TEST(NetworkTypeDialog, EscClosesAndTheSelectionStillDecides) {
  whenDialogShows([](TfVyberTypSite *d) {
    // Arrow moves follow the focus widget, which needs the active window.
    d->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(d));
    radioItem(d, 0)->setFocus();
    // Moves from item 0 to item 1, whose network type is 0.
    QTest::keyClick(radioItem(d, 0), Qt::Key_Down);  // arrows move through the group
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(ShowNetworkTypeDialog(), 0);

  whenDialogShows([](TfVyberTypSite *d) { QTest::keyClick(d, Qt::Key_Escape); });
  // Esc does not cancel: the untouched first item still gives 1, so a caller cannot tell it from
  // Ok.
  EXPECT_EQ(ShowNetworkTypeDialog(), 1);

  whenDialogShows([](TfVyberTypSite *d) {
    QTest::mouseClick(radioItem(d, 2), Qt::LeftButton);
    d->close();  // the close box
  });
  EXPECT_EQ(ShowNetworkTypeDialog(), 2);
}

TEST(NetworkTypeDialog, FirstStartAsksThroughTheDialogAndStoresTheAnswer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SetConfigFolder(dir.path());
  // Starts from empty settings, so no network type from an earlier test is in them.
  Settings = FCFG{};
  int shown = 0;
  whenDialogShows([&shown](TfVyberTypSite *d) {
    ++shown;
    QTest::mouseClick(radioItem(d, 3), Qt::LeftButton);
    QTest::keyClick(okButton(d), Qt::Key_Space);
  });

  StartConfiguration();

  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Settings.ParObec.kTypSite, 3);
  QFile ini(dir.filePath(QStringLiteral("Tavrim.ini")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  // Searched with both line ends, so a longer value such as 30 would not match.
  EXPECT_TRUE(ini.readAll().contains("\r\nGPRSAktiv=3\r\n"));
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Tavrim.bak"))));
  // The chooser, the folder and Settings are shared by the process. They are reset so that later
  // tests do not use the temporary folder after it is deleted.
  SetNetworkTypeChooser({});
  SetConfigFolder(QString());
  Settings = FCFG{};
}

}  // namespace
