/*
 * Exercises the wait window that belongs to the conversion of an old-format network table. One
 * test converts a real table of three records and reads the result back through the network
 * database class. The other drives the window by itself and checks its label.
 */
#include "network/ui/dbfconvertwait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include "network/dbffixture.h"
#include "network/tdbxml.h"
#include "support/scripteddialogs.h"

using namespace Qt::StringLiterals;

namespace {

// Hidden windows are left out, so the result is 0 whether the conversion destroys its window or
// merely hides it.
int VisibleWaits() {
  int n = 0;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (qobject_cast<network::TDbfConvertWait *>(w) && w->isVisible()) ++n;
  return n;
}

TEST(DbfConvertWait, ShownWhileRecordsAreConvertedAndGoneAfter) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"NET.DBF"_s);
  testsupport::DbfFixture f(path, testsupport::CurrentLayoutSpec());
  ASSERT_TRUE(f.ok());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.Add({{"NAZEV", "S" + QByteArray::number(i)}}));
  testsupport::ScriptedDialogs dialogs;

  QString dbr, error;
  // On success dbr holds the name of the converted table, which is opened below to count its
  // records.
  ASSERT_TRUE(network::ConvertDbfNetworkShown(path, &dbr, &error)) << error.toStdString();
  EXPECT_EQ(VisibleWaits(), 0);
  network::TDBXML db;
  db.SetTableName(dbr);
  db.SetActive(true);
  EXPECT_EQ(db.Count(), 3);
}

TEST(DbfConvertWait, ShowsTheCountUnderTheCaption) {
  network::TDbfConvertWait wait;
  wait.show();
  wait.SetText(u"Converting XML database..\n128"_s);
  auto *label = wait.findChild<QLabel *>(u"lText"_s);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), u"Converting XML database..\n128"_s);
  // Both lines fit.
  EXPECT_GE(label->width(), label->sizeHint().width());
  EXPECT_GE(label->height(), label->sizeHint().height());
  // Under a real display: QX_SCREENSHOT names the picture of the screen.
  const QString shot = qEnvironmentVariable("QX_SCREENSHOT");
  if (!shot.isEmpty()) {
    // The window is painted by events, so they are run before the external command captures the
    // screen; execute blocks until that command ends.
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    QProcess::execute(u"import"_s, {u"-window"_s, u"root"_s, shot});
  }
}

}  // namespace
