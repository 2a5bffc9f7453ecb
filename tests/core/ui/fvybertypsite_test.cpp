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
#include "core/ui/fvybertypsite.h"

using namespace core;

namespace {

// Runs Act on the network type dialog once it is shown modally.
void whenDialogShows(std::function<void(TfVyberTypSite *)> act) {
  auto *timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto *d = qobject_cast<TfVyberTypSite *>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(d);
    }
  });
  timer->start();
}

TEST(NetworkTypeDialog, LooksAsDesignedWithTheFirstItemSelected) {
  TfVyberTypSite d;
  EXPECT_EQ(d.objectName(), QStringLiteral("fVyberTypSite"));
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Network type"));
  EXPECT_EQ(d.chVyber->objectName(), QStringLiteral("chVyber"));
  EXPECT_EQ(d.chVyber->title(), QStringLiteral("Net"));
  EXPECT_EQ(d.Items[3]->text(), QStringLiteral("Combined network"));
  EXPECT_EQ(d.Button1->text(), QStringLiteral("&Ok"));
  EXPECT_EQ(d.ItemIndex(), 0);
  EXPECT_EQ(d.NetworkType(), 1);
}

TEST(NetworkTypeDialog, ClickedItemAndOkGiveTheNetworkType) {
  const quint8 expected[4] = {1, 0, 2, 3};
  for (int item = 0; item < 4; ++item) {
    SCOPED_TRACE(item);
    whenDialogShows([item](TfVyberTypSite *d) {
      QTest::mouseClick(d->Items[item], Qt::LeftButton);
      QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    EXPECT_EQ(ShowNetworkTypeDialog(), expected[item]);
  }
}

TEST(NetworkTypeDialog, EscClosesAndTheSelectionStillDecides) {
  whenDialogShows([](TfVyberTypSite *d) {
    // Arrow moves follow the focus widget, which needs the active window.
    d->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(d));
    d->Items[0]->setFocus();
    QTest::keyClick(d->Items[0], Qt::Key_Down);  // arrows move through the group
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(ShowNetworkTypeDialog(), 0);

  whenDialogShows([](TfVyberTypSite *d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_EQ(ShowNetworkTypeDialog(), 1);

  whenDialogShows([](TfVyberTypSite *d) {
    QTest::mouseClick(d->Items[2], Qt::LeftButton);
    d->close();  // the close box
  });
  EXPECT_EQ(ShowNetworkTypeDialog(), 2);
}

TEST(NetworkTypeDialog, FirstStartAsksThroughTheDialogAndStoresTheAnswer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SetConfigFolder(dir.path());
  Settings = FCFG{};
  int shown = 0;
  whenDialogShows([&shown](TfVyberTypSite *d) {
    ++shown;
    QTest::mouseClick(d->Items[3], Qt::LeftButton);
    QTest::keyClick(d->Button1, Qt::Key_Space);
  });

  StartConfiguration();

  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Settings.ParObec.kTypSite, 3);
  QFile ini(dir.filePath(QStringLiteral("Tavrim.ini")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ini.readAll().contains("\r\nGPRSAktiv=3\r\n"));
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Tavrim.bak"))));
  SetNetworkTypeChooser({});
  SetConfigFolder(QString());
  Settings = FCFG{};
}

}  // namespace
