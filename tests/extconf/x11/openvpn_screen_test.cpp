// The OpenVPN editor on a real display: no label, button or box cut. With
// QX_HOLD_MS set it stays shown that long (for screenshots).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include "extconf/ui/tfopenvpn.h"
#include "support/scripteddialogs.h"

namespace {

TEST(OpenVpnOnScreen, TextsAreWhole) {
  testsupport::ScriptedDialogs dialogs;
  extconf::TfOpenVpn form;
  // A disabled button ignores click(), so the box is enabled by hand first; without this the click
  // below would change nothing on the form.
  form.findChild<QCheckBox *>(QStringLiteral("chbEnable"))->setEnabled(true);
  form.findChild<QCheckBox *>(QStringLiteral("chbEnable"))->click();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  if (const int ms = qEnvironmentVariableIntValue("QX_HOLD_MS"); ms > 0) QTest::qWait(ms);
  for (QWidget *w : form.findChildren<QWidget *>()) {
    // isVisible() is also false when an ancestor is hidden, so widgets on pages not being shown
    // are left out of the width check.
    if (!w->isVisible()) continue;
    if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)) {
      EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
    }
  }
}

}  // namespace

#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "extconf/parfolder_test.h"
#include "extconf/ui/tfunibc.h"
#include "params/bcblock_test.h"

namespace {

TEST(UniBcOnScreen, TreeAndEditorAreWhole) {
  testsupport::ScriptedDialogs dialogs;
  QTemporaryDir dir;
  extconftest::UseOwnConfigFolder(dir);
  // The routes, with a longer name of the destination.
  QByteArray par(extconftest::kRoutesPar);
  par.replace("TEXT_E=Destination;", "TEXT_E=Destination network;");
  // QByteArray::replace changes nothing when the pattern is absent, so this stops the test from
  // running on with the short name.
  ASSERT_TRUE(par.contains("Destination network"));
  int file = 0;
  ASSERT_TRUE(extconftest::LoadOwnParFile(dir, QStringLiteral("ROUTES.PAR"), par, file));
  params::TStanConfData block;
  ASSERT_TRUE(paramstest::PreassignBcBlock(block, file, 7, 1, 1));
  extconf::TfUniBc form;
  form.Prepare(block, file);
  auto *tree = form.findChild<QTreeWidget *>(QStringLiteral("Tree"));
  // The root's menu is built anew for each of the two triggers. The next line goes through
  // child(1) to its first child without a null check, so those rows must exist by then.
  for (int i = 0; i < 2; ++i) form.BuildPopupMenu(tree->topLevelItem(0))->actions().value(0)->trigger();
  tree->setCurrentItem(tree->topLevelItem(0)->child(1)->child(0));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  if (const int ms = qEnvironmentVariableIntValue("QX_HOLD_MS"); ms > 0) QTest::qWait(ms);
  for (QWidget *w : form.findChildren<QWidget *>()) {
    if (w->isVisible() && (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w))) {
      EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
    }
  }
  // The left edge of an item's rectangle includes its indentation, so deeper rows have less room:
  // a row starting at 40 with a text 150 wide needs a viewport of at least 190.
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    EXPECT_GE(tree->viewport()->width(), tree->visualItemRect(*it).left() +
                                             QFontMetrics(tree->font()).horizontalAdvance((*it)->text(0)));
  extconftest::UnloadParFiles();
}

}  // namespace
