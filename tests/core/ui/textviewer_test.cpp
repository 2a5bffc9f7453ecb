#include "core/ui/textviewer.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "controls/ui/tenhstringgrid.h"
#include "core/globprom.h"
#include "support/recordingwaits.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

using namespace core;

TEST(TextViewer, TwoRecordMonitoringFileShowsTheRecordHeadersAboveTheGrid) {
  QTemporaryDir dir;
  QByteArray mon = "MOnitoring at station nr. : 101\r\nTime     Src  Dst  Data\r\n";
  for (int i = 0; i < 60; ++i) mon += "10:00:" + QByteArray::number(i) + "  1  2  AA\r\n";
  mon += "\r\nMOnitoring at station nr. : 202\r\nTime     Src  Dst  Len  Data\r\n";
  for (int i = 0; i < 60; ++i) mon += "11:00:" + QByteArray::number(i) + "  3  4  5  BB\r\n";
  const QString file = dir.filePath(QStringLiteral("Traffic.mon"));
  testsupport::WriteFile(file, mon);

  testsupport::RecordingWaits waits;
  ViewTextFile(file, QStringLiteral("Monitoring"));
  EXPECT_EQ(waits.events, (QStringList{QStringLiteral("Wait, please..."), QStringLiteral("-")}));
  ASSERT_TRUE(fView);
  TfView &v = *fView;
  auto *grid = v.findChild<controls::TEnhStringGrid *>(QStringLiteral("Grid"));
  auto *labHlavMon = v.findChild<QLabel *>(QStringLiteral("labHlavMon"));
  auto *labStaniceMOn = v.findChild<QLabel *>(QStringLiteral("labStaniceMOn"));
  ASSERT_TRUE(grid && labHlavMon && labStaniceMOn);
  EXPECT_TRUE(v.isVisible());
  EXPECT_EQ(v.windowTitle(), QStringLiteral("Monitoring"));
  EXPECT_EQ(grid->RowCount(), 1 + 60 + 1 + 60);  // fixed row, records, separator
  for (int r = 1; r < grid->RowCount(); ++r) EXPECT_FALSE(grid->Cells(0, r).startsWith(u"MOnitoring"));
  EXPECT_EQ(grid->Cells(0, 61), QString());
  EXPECT_EQ(grid->Row(), grid->RowCount() - 1);  // the end is selected

  // Scrolled to the end: the second record's lines.
  EXPECT_TRUE(labHlavMon->isVisible());
  EXPECT_EQ(labStaniceMOn->text(), QStringLiteral("MOnitoring at station nr. : 202"));
  EXPECT_EQ(labHlavMon->text(), QStringLiteral("Time     Src  Dst  Len  Data"));
  EXPECT_GT(labHlavMon->y(), labStaniceMOn->y());
  EXPECT_GT(grid->y(), labHlavMon->y());
  // Back at the top: the first record's.
  QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
  grid->verticalScrollBar()->setValue(0);
  EXPECT_EQ(labStaniceMOn->text(), QStringLiteral("MOnitoring at station nr. : 101"));
  EXPECT_EQ(labHlavMon->text(), QStringLiteral("Time     Src  Dst  Data"));

  // A plain file with a heading: the heading above the lines.
  const QString txt = dir.filePath(QStringLiteral("stat.txt"));
  testsupport::WriteFile(txt, "a\r\n\r\nb\r\n");
  auto *heading = v.findChild<QLabel *>(QStringLiteral("labHlavicka"));
  ASSERT_TRUE(heading);
  // One wider than the window wraps, all its lines above the grid.
  const QString words = QStringLiteral("Per line: one letter, which stands for itself.").repeated(4);
  ViewTextFile(txt, QStringLiteral("Statistics"), words);
  EXPECT_TRUE(heading->isVisible());
  EXPECT_EQ(heading->text(), words);
  const QRect need = QFontMetrics(heading->font())
                         .boundingRect(QRect(0, 0, heading->width(), 10000), Qt::TextWordWrap, words);
  EXPECT_GE(need.height(), 2 * QFontMetrics(heading->font()).lineSpacing());
  EXPECT_LE(need.height(), heading->height());
  EXPECT_LE(heading->geometry().right(), v.width());
  EXPECT_GT(grid->y(), heading->geometry().bottom());
  // The same file without one: no labels, empty lines kept.
  ViewTextFile(txt, QStringLiteral("Statistics"));
  EXPECT_FALSE(heading->isVisible());
  EXPECT_FALSE(labHlavMon->isVisible());
  EXPECT_FALSE(labStaniceMOn->isVisible());
  EXPECT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(grid->Cells(0, 2), QString());
  EXPECT_LT(grid->y(), 10);
  // And the monitoring file shows its labels again.
  ViewTextFile(file, QStringLiteral("Monitoring"));
  EXPECT_TRUE(labHlavMon->isVisible());

  // A missing or empty file: the message, and the window keeps its file.
  testsupport::ScriptedDialogs dialogs;
  testsupport::WriteFile(dir.filePath(QStringLiteral("empty.txt")), "");
  ViewTextFile(dir.filePath(QStringLiteral("empty.txt")), QStringLiteral("x"));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("File ") + dir.filePath(QStringLiteral("empty.txt")) +
                                          QStringLiteral(" not found!"));
  EXPECT_EQ(v.Soubor, file);
  QTest::keyClick(&v, Qt::Key_Escape);
  EXPECT_FALSE(v.isVisible());
  delete fView;
}

// Commas and the other descenders stay whole: every line of the grid and
// both record labels are at least as high as a line of their font.
TEST(TextViewer, RowsAndLabelsHoldAWholeLineOfTheirFont) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("relay.mon"));
  testsupport::WriteFile(file,
                         "MOnitoring at station nr. : 7\r\nRe,17,Pe,18\r\nRe,17,Pe,18,Ve,16\r\ngjpqy,\r\n");
  testsupport::RecordingWaits waits;
  ViewTextFile(file, QStringLiteral("Relay table"));
  ASSERT_TRUE(fView);
  auto *grid = fView->findChild<controls::TEnhStringGrid *>(QStringLiteral("Grid"));
  ASSERT_TRUE(grid);
  const int line = QFontMetrics(grid->font()).lineSpacing();
  for (int r = 0; r < grid->RowCount(); ++r) EXPECT_GE(grid->rowHeight(r), line) << r;
  for (const char *name : {"labStaniceMOn", "labHlavMon"}) {
    auto *label = fView->findChild<QLabel *>(QString::fromLatin1(name));
    ASSERT_TRUE(label);
    EXPECT_GE(label->height(), QFontMetrics(label->font()).lineSpacing()) << name;
    EXPECT_LE(label->geometry().bottom(), grid->y()) << name;
  }
  delete fView;
}

// The row the user stands on stays visible: framed while the grid holds the
// focus, in the selection colour once another window has it.
TEST(TextViewer, CurrentRowStaysVisibleWithAndWithoutTheFocus) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("stat.txt"));
  testsupport::WriteFile(file, "first\r\nsecond\r\nthird\r\n");
  testsupport::RecordingWaits waits;
  ViewTextFile(file, QStringLiteral("Statistics"));
  ASSERT_TRUE(fView);
  auto *grid = fView->findChild<controls::TEnhStringGrid *>(QStringLiteral("Grid"));
  ASSERT_TRUE(grid);
  fView->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fView));
  const QRect second = grid->visualRect(grid->Model()->index(2, 0));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
  ASSERT_EQ(grid->currentIndex().row(), 2);
  ASSERT_TRUE(grid->hasFocus());
  const QColor base = grid->palette().color(QPalette::Base);
  QImage img = grid->viewport()->grab().toImage();
  EXPECT_NE(img.pixelColor(second.left(), second.center().y()), base);  // its frame
  EXPECT_EQ(img.pixelColor(second.right() - 5, second.center().y()), base);

  QWidget other;
  other.setFocusPolicy(Qt::StrongFocus);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_FALSE(grid->hasFocus());
  img = grid->viewport()->grab().toImage();
  EXPECT_EQ(img.pixelColor(second.right() - 5, second.center().y()), grid->SelectedColor());
  delete fView;
}
