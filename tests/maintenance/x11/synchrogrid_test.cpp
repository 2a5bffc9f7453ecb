// The synchronisation window's grid in the real display's fonts: the texts
// its columns are made for show whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>

#include "maintenance/ui/tfnetsynchro.h"

// A full time stamp, of the widest digits, fits the local and central time
// columns with the cell's margins.
TEST(SynchroGridOnDisplay, TimeColumnsHoldAWholeTimeStamp) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  maintenance::TfNetSynchro window;
  auto *grid = window.findChild<QTableWidget *>(QStringLiteral("GridSynchro"));
  ASSERT_NE(grid, nullptr);
  const QFontMetrics fm(grid->font());
  QChar widest = u'0';
  for (QChar d : QStringLiteral("0123456789"))
    if (fm.horizontalAdvance(d) > fm.horizontalAdvance(widest)) widest = d;
  QString stamp = QStringLiteral("2026-12-12 23:59:59");
  for (QChar &c : stamp)
    if (c.isDigit()) c = widest;
  for (int column : {2, 4}) {
    SCOPED_TRACE(column);
    grid->setItem(0, column, new QTableWidgetItem(stamp));
    const QRect cell = grid->visualRect(grid->model()->index(0, column));
    // The item view's text margins: the focus frame's on each side and one.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    EXPECT_LE(fm.horizontalAdvance(stamp) + 2 * margin, cell.width()) << stamp.toStdString();
  }
  const QByteArray dir = qgetenv("QX_SCREENSHOT_DIR");
  if (!dir.isEmpty()) window.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/synchro.png"));
}
