#pragma once
// The program's windows on a real X display, framed by a window manager
// (openbox), and what a user does there with the mouse.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/startfixture.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

namespace apptest {

// Main is the program's main window, once the test made it.
template <class TMain>
class OnDisplay : public StartSequence {
 protected:
  void TearDown() override {
    main = nullptr;
    StartSequence::TearDown();
  }
  // The display is X and the manager frames its windows from now on.
  void StartManager() {
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    ASSERT_TRUE(wm.Start()) << "openbox";
  }

  testsupport::WindowManager wm;
  TMain *main = nullptr;
};

// Opens the menu bar's menu of Main and clicks its item, both with the mouse.
inline void ChooseFromMenu(QWidget *main, const char *menuName, const char *itemName) {
  auto *bar = main->findChild<QMenuBar *>();
  auto *menu = main->findChild<QMenu *>(QString::fromLatin1(menuName));
  auto *item = main->findChild<QAction *>(QString::fromLatin1(itemName));
  ASSERT_TRUE(bar && menu && item) << menuName << " " << itemName;
  ASSERT_TRUE(item->isVisible() && item->isEnabled()) << itemName;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  ASSERT_TRUE(testsupport::WaitFor([menu] { return menu->isVisible(); }));
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

}  // namespace apptest
