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
  form.findChild<QCheckBox *>(QStringLiteral("chbEnable"))->setEnabled(true);
  form.findChild<QCheckBox *>(QStringLiteral("chbEnable"))->click();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  if (const int ms = qEnvironmentVariableIntValue("QX_HOLD_MS"); ms > 0) QTest::qWait(ms);
  for (QWidget *w : form.findChildren<QWidget *>()) {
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

#include "core/fcfg.h"
#include "extconf/ui/tfunibc.h"
#include "params/seznamparametru.h"
#include "support/testutil.h"

namespace {

TEST(UniBcOnScreen, TreeAndEditorAreWhole) {
  testsupport::ScriptedDialogs dialogs;
  QTemporaryDir dir;
  core::SetConfigDefaults();
  core::Settings.Adresare.KONFIG = dir.path();
  params::ParamFiles.clear();
  params::ParamFileCount = 0;
  testsupport::WriteFile(
      dir.filePath(QStringLiteral("ROUTES.PAR")),
      "PARAMETR TRASY;\r\n  TEXT_E=Static routes; FUNKCE=BC; BCTYPE=7;\r\nEND\r\n"
      "PARAMETR TRASA;\r\n  TEXT_E=Route; BCTYPE=7; POZICE=1; STRUCTNODE=1; BCITEMNR=0; "
      "BCITEMNRCHRS=1;\r\nEND\r\n"
      "PARAMETR CIL;\r\n  TEXT_E=Destination network; BCTYPE=7; STRUCTREF=1; POZICE=1; FORMAT=HEX; LEN=2; "
      "INIT=0x10;\r\nEND\r\n"
      "PARAMETR METRIKA;\r\n  TEXT_E=Metric; BCTYPE=7; STRUCTREF=1; POZICE=2; FORMAT=DEC; LEN=1; "
      "INIT=1;\r\nEND\r\n");
  int file = 0;
  ASSERT_TRUE(
      params::FindOrLoadParFile(dir.filePath(QStringLiteral("ROUTES.PAR")), params::ModuleParFile, file));
  params::TStanConfData block;
  block.SetBcType(7);
  block.SetBcMainId(1);
  block.SetBcSubsId(1);
  ASSERT_TRUE(block.PreassignPar(file, true));
  extconf::TfUniBc form;
  form.Prepare(block, file);
  auto *tree = form.findChild<QTreeWidget *>(QStringLiteral("Tree"));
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
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    EXPECT_GE(tree->viewport()->width(), tree->visualItemRect(*it).left() +
                                             QFontMetrics(tree->font()).horizontalAdvance((*it)->text(0)));
  params::ParamFiles.clear();
  params::ParamFileCount = 0;
}

}  // namespace
