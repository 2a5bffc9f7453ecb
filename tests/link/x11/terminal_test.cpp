// The terminal window on a real X display under a window manager that
// frames it: where it opens and that its rows show whole. With
// QX_SCREENSHOT_DIR set, the test leaves a picture of the screen there.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScreen>
#include <QTest>

#include "controls/ui/tcomdisplay.h"
#include "core/fcfg.h"
#include "link/linkstate.h"
#include "link/ui/tfmoncom.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

namespace {

using testsupport::ScreenFrame;
using testsupport::Screenshot;
using testsupport::ShownAndSettled;

}  // namespace

// The terminal opens over its owner, the main window, and later where the
// user left it; the hex and character columns of a full row both show.
TEST(TerminalOnDisplay, OpensOverTheMainWindowWithItsRowsWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  testsupport::WindowManager wm;
  ASSERT_TRUE(wm.Start()) << "openbox";
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  core::Settings = core::FCFG{};
  qlink::ResetState();
  QWidget owner;
  owner.setWindowTitle(QStringLiteral("Quendrax"));
  owner.resize(1100, 760);
  owner.move(area.topLeft() + QPoint(90, 120));
  owner.show();
  ASSERT_TRUE(ShownAndSettled(owner));
  {
    qlink::TfMonCom terminal(&owner);
    terminal.findChild<QComboBox *>(QStringLiteral("TypTerminalu"))->setCurrentIndex(0);  // HEX+ASCII
    auto *display = terminal.findChild<controls::TComDisplay *>(QStringLiteral("ComMon"));
    ASSERT_NE(display, nullptr);
    QByteArray bytes, attrs;
    for (int i = 0; i < 3 * display->CharsOnRow(); ++i) {
      bytes += char('A' + i % 26);
      attrs += char(i < display->CharsOnRow() ? 0x80 : 0);
    }
    display->AppendStreams(bytes.constData(), attrs.constData(), nullptr, int(bytes.size()));
    qlink::ShowTerminalWindow(false);
    ASSERT_TRUE(ShownAndSettled(terminal));
    const QPoint off = ScreenFrame(terminal).center() - ScreenFrame(owner).center();
    EXPECT_LE(off.manhattanLength(), 2) << "centred over the main window";
    EXPECT_TRUE(area.contains(ScreenFrame(terminal)));

    ASSERT_TRUE(display->isVisible());
    const QRect ascii = display->AsciiRect();
    EXPECT_GE(ascii.width(), display->CharsOnRow() * display->AsciiWidth() + 2)
        << "the character column is cut";
    EXPECT_LE(ascii.right(), display->viewport()->width());
    Screenshot("terminal");

    // Moved and hidden with Quit, it opens there again.
    ASSERT_TRUE(testsupport::MovedByWindowManager(terminal, area.topLeft() + QPoint(30, 40)));
    const QRect left = ScreenFrame(terminal);
    terminal.hide();
    qlink::ShowTerminalWindow(false);
    ASSERT_TRUE(ShownAndSettled(terminal));
    EXPECT_EQ(ScreenFrame(terminal), left);
  }
  qlink::ResetState();
  core::Settings = core::FCFG{};
}
