// The relay table Build FRET shows, on a real X display with real fonts:
// its heading, which explains the words of the lines, shows whole at the
// viewer's own size. With QX_SCREENSHOT_DIR set, it leaves a picture of
// the screen there.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/startfixture.h"
#include "core/ui/textviewer.h"
#include "network/ui/kestun.h"
#include "network/ui/mapinteraction.h"
#include "routing/ui/tfpret.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/sourcedir.h"
#include "support/testutil.h"

namespace {

using testsupport::Screenshot;
using testsupport::WaitFor;

using RelayTableOnDisplay = apptest::StartSequence;

TEST_F(RelayTableOnDisplay, BuildFretHeadingShowsWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  const QString sample = dir.filePath(QStringLiteral("Sample.DBR"));
  ASSERT_TRUE(QFile::copy(qxtest::SourcePath("/data/Sample.DBR"), sample));
  testsupport::WriteFile(dir.filePath(QStringLiteral("Tavrim.ini")),
                         (QStringLiteral("AdresarKONFIG=") + qxtest::SourcePath("/data/config") +
                          QStringLiteral("\nAktuDBF=") + sample + u'\n')
                             .toUtf8());
  CreateWindows();
  auto *main = qobject_cast<network::TKestun *>(windows->mainWindow());
  ASSERT_NE(main, nullptr);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));

  ASSERT_TRUE(RunBuildFret("Button1"));
  ASSERT_TRUE(core::fView);
  core::TfView *view = core::fView;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));

  auto *heading = view->findChild<QLabel *>(QStringLiteral("labHlavicka"));
  ASSERT_NE(heading, nullptr);
  ASSERT_TRUE(WaitFor([heading] { return heading->isVisible(); }));
  const QString text = heading->text();
  ASSERT_TRUE(text.startsWith(QStringLiteral("Per station:"))) << text.toStdString();
  ASSERT_TRUE(text.endsWith(QStringLiteral("De other direct"))) << text.toStdString();
  Screenshot("relay-table");

  // What the text needs, wrapped at the label's width, is no wider and no
  // higher than the label, and the label is inside the window.
  const QRect room = heading->contentsRect();
  const QRect need =
      QFontMetrics(heading->font()).boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text);
  EXPECT_LE(need.width(), room.width()) << text.toStdString();
  EXPECT_LE(need.height(), room.height()) << text.toStdString();
  EXPECT_TRUE(view->rect().contains(heading->geometry()))
      << heading->geometry().right() << " of " << view->width();
  auto *grid = view->findChild<QWidget *>(QStringLiteral("Grid"));
  ASSERT_NE(grid, nullptr);
  EXPECT_GT(grid->y(), heading->geometry().bottom()) << "the lines below the heading";
  view->close();
}

}  // namespace
