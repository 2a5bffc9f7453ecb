#include "diag/ui/tfviewlog.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QTableView>
#include <QTemporaryDir>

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
  EXPECT_EQ(window.Grid->model()->rowCount(), 0);
  window.show();
  qlink::WriteLog(QStringLiteral("first"));
  qlink::WriteLogRaw(QStringLiteral("second"));
  const QAbstractItemModel *m = window.Grid->model();
  ASSERT_EQ(m->rowCount(), 2);
  EXPECT_TRUE(m->index(0, 0).data().toString().endsWith(QStringLiteral(" first")));
  EXPECT_EQ(m->index(1, 0).data().toString(), QStringLiteral("second"));
  EXPECT_EQ(window.Grid->currentIndex().row(), 1);
  qlink::ResetState();
}
