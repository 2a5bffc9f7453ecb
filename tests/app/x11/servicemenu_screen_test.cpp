// Windows of the Service menu on a real X display, opened with the mouse
// from the main window that the program's own start sequence builds and
// wires. With QX_SCREENSHOT_DIR set, each test leaves a picture of the
// screen there.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include "app/startfixture.h"
#include "app/x11/displayfixture.h"
#include "core/ui/waitwindows.h"
#include "maintenance/ui/tfzaradsim.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/testutil.h"

namespace {

using testsupport::Screenshot;
using testsupport::WaitFor;

class ServiceMenuOnDisplay : public apptest::StartSequence {
 protected:
  void TearDown() override {
    main = nullptr;
    StartSequence::TearDown();
  }
  // The program's windows, the main one shown and active.
  void Start(const QByteArray &settings) {
    testsupport::WriteFile(dir.filePath(QStringLiteral("Tavrim.ini")), settings);
    CreateWindows();
    main = windows->mainWindow();
    ASSERT_NE(main, nullptr);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  }
  // Chooses the network type in the main window's combo.
  void ChooseNetworkType(const QString &text) {
    auto *types = main->findChild<QComboBox *>(QStringLiteral("cTypSite"));
    ASSERT_NE(types, nullptr);
    const int index = types->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    ASSERT_NO_FATAL_FAILURE(testsupport::PickComboRow(types, index));
  }

  QWidget *main = nullptr;
};

}  // namespace

// "File up SIM card" of a GPRS network opens over the wait window it shows
// while it connects to the SIM register, and closes with Esc; the main
// window lives on.
TEST_F(ServiceMenuOnDisplay, FileUpSimCardOpensAndCloses) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  // A SIM register where nothing listens: the window opens all the same.
  ASSERT_NO_FATAL_FAILURE(Start("simJmenoHostname=127.0.0.1:1\n"));
  ASSERT_NO_FATAL_FAILURE(ChooseNetworkType(QStringLiteral("GPRS network")));
  bool shown = false;
  testsupport::AnswerModal<maintenance::TfZaradSIM>(
      [&](maintenance::TfZaradSIM *w) {
        shown = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("SIM card line up into database"));
        EXPECT_EQ(core::CurrentWaitWindow(), nullptr) << "the wait is over once the window is up";
        Screenshot("sim-line-up");
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
      },
      60000);
  ASSERT_NO_FATAL_FAILURE(apptest::ChooseFromMenu(main, "menuServis", "MZaradSIM"));
  EXPECT_TRUE(WaitFor([&] { return shown; }, 60000));
  EXPECT_TRUE(WaitFor([] {
    for (QWidget *t : QApplication::topLevelWidgets())
      if (qobject_cast<maintenance::TfZaradSIM *>(t)) return false;
    return true;
  }));
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.last().text, QStringLiteral("No connection to SQL"));
  EXPECT_TRUE(main->isVisible());
}
