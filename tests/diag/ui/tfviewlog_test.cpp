/*
 * Checks how the log window's grid fills, from lines written while it is visible and from the log
 * file when it is opened. Live lines are appended below the existing rows, whereas a load
 * overwrites from row 0. Each test points the log at a temporary directory before writing and
 * resets the link state last.
 */
#include "diag/ui/tfviewlog.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "link/komun.h"
#include "link/linkstate.h"
#include "link/programlog.h"

using namespace diag;

TEST(TfViewLog, ShowsLogLinesOnlyWhileVisible) {
  QTemporaryDir dir;
  qlink::SetLogFileName(dir.filePath(QStringLiteral("TAVRIM.LOG")));
  qlink::TfKomun komun;
  TfViewLog window;
  qlink::WriteLog(QStringLiteral("hidden"));
  EXPECT_EQ(window.Grid->model()->rowCount(), 5);  // the grid's empty rows
  window.show();
  qlink::WriteLog(QStringLiteral("first"));
  qlink::WriteLogRaw(QStringLiteral("second"));
  const QAbstractItemModel *m = window.Grid->model();
  // Five empty rows plus two live lines; "hidden" was written before show() and is not added
  // afterwards.
  ASSERT_EQ(m->rowCount(), 7);
  // WriteLog puts a prefix before the text, so only the ending is compared; WriteLogRaw adds none.
  EXPECT_TRUE(m->index(5, 0).data().toString().endsWith(QStringLiteral(" first")));
  EXPECT_EQ(m->index(6, 0).data().toString(), QStringLiteral("second"));
  EXPECT_EQ(window.Grid->currentIndex().row(), 6);
  qlink::ResetState();
}

TEST(TfViewLog, OpeningLoadsTheFileOverTheFirstRows) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("TAVRIM.LOG"));
  qlink::SetLogFileName(name);
  qlink::TfKomun komun;
  TfViewLog window;
  const QAbstractItemModel *m = window.Grid->model();
  ShowProgramLog();  // no file yet: the window shows its empty rows
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(m->rowCount(), 5);
  window.hide();
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("one\r\ntwo \xe8\r\n");  // Windows-1250
  f.close();
  ShowProgramLog();
  EXPECT_EQ(window.Soubor, name);
  // Two loaded lines replace empty rows 0 and 1, so the count stays 5.
  ASSERT_EQ(m->rowCount(), 5);
  EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("one"));
  EXPECT_EQ(m->index(1, 0).data().toString(), QString::fromUtf8("two \u010d"));
  // A new line goes behind the empty rows 2 to 4.
  qlink::WriteLogRaw(QStringLiteral("three"));
  QCoreApplication::processEvents();
  ASSERT_EQ(m->rowCount(), 6);
  EXPECT_EQ(m->index(5, 0).data().toString(), QStringLiteral("three"));
  // Opening again overwrites from row 0 and keeps the rest.
  window.hide();
  ShowProgramLog();
  ASSERT_EQ(m->rowCount(), 6);
  // WriteLogRaw also appended "three" to the file, so the reload puts it in row 2 while the live
  // copy stays in row 5.
  EXPECT_EQ(m->index(2, 0).data().toString(), QStringLiteral("three"));
  EXPECT_EQ(m->index(5, 0).data().toString(), QStringLiteral("three"));
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  qlink::ResetState();
}
