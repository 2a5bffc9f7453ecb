// The universal block editor opened from the parameter editor on a real X
// display under a window manager, used with the real pointer and keyboard:
// a typed value confirmed with "&Ok" is kept, and a hex value longer than
// its field is refused by the field's name while the other values stay.
// With QX_SCREENSHOT_DIR set, it leaves pictures of the screen there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "core/fcfg.h"
#include "extconf/parfolder_test.h"
#include "extconf/ui/tfopenvpn.h"
#include "extconf/ui/tfunibc.h"
#include "extconf/unibclist.h"
#include "params/bcblock_test.h"
#include "params/bcstorage.h"
#include "params/seznamparametru.h"
#include "params/stationimage.h"
#include "params/ui/tfparam.h"
#include "params/ui/tstringgrid1.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"
#include "support/windowmanager.h"

namespace {

using testsupport::S;
using testsupport::Screenshot;
using testsupport::WaitFor;

// Keys as the user types them: the X server gives them to the focused window.
bool RealKeys(const QStringList &args) {
  QProcess xdotool;
  xdotool.start(S("xdotool"), args);
  return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit &&
         xdotool.exitCode() == 0;
}
bool RealType(const QString &text) { return RealKeys({S("type"), S("--delay"), S("40"), text}); }
bool RealDoubleClick(QPoint global) {
  testsupport::PointerTo(global);
  return RealKeys({S("click"), S("--repeat"), S("2"), S("--delay"), S("80"), S("1")});
}
QPoint MiddleOf(QTreeWidget *tree, QTreeWidgetItem *node) {
  return tree->viewport()->mapToGlobal(tree->visualItemRect(node).center());
}

TEST(UniBcEditorOnScreen, TypedValueIsKeptAndAnOverlongHexValueIsRefusedByName) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  testsupport::WindowManager wm;
  ASSERT_TRUE(wm.Start());
  testsupport::ScriptedDialogs dialogs;
  QTemporaryDir dir;
  extconftest::UseOwnConfigFolder(dir);
  params::ResetImageState();
  int file = 0;
  ASSERT_TRUE(extconftest::LoadOwnParFile(dir, S("ROUTES.PAR"), extconftest::kRoutesPar, file));

  // Port 1 holds three routes with the metrics 1, 2 and 3.
  params::TStanConfData routes;
  ASSERT_TRUE(paramstest::PreassignBcBlock(routes, file, 7, 1, 1));
  extconf::TUniBcList list;
  list.LoadBcParams(routes, file);
  for (int i = 1; i <= 3; ++i) {
    list.AddBcInstance(routes, file);
    list.HodnotaBc.last() = QString::number(i);
  }
  ASSERT_TRUE(list.WriteBack(routes, file));
  ASSERT_TRUE(routes.AddFrame());
  params::AddBcBlock(params::BcInfo);
  params::BcInfo.DataBC[0] = routes;
  params::BcInfo.IdxRam[0] = file;

  extconf::InstallBcEditors();
  params::TfParam form;
  auto *tabs = form.findChild<QTabWidget *>(S("NazevVF"));
  QWidget *port1 = form.findChild<QWidget *>(S("tlacCom1"));
  ASSERT_TRUE(tabs && port1);
  tabs->setTabVisible(tabs->indexOf(port1), true);
  tabs->setCurrentWidget(port1);
  params::TStringGrid1 *grid = form.GridByName(S("GridCom1"));
  grid->setRowCount(2);
  grid->setCells(1, 1, S("Static routes"));
  grid->Rows().LinePole[1] = {file, 1, false};  // the block's row
  grid->Rows().PovolenaEditace[1] = true;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  bool done = false;
  testsupport::AnswerModal<extconf::TfUniBc>(
      [&](extconf::TfUniBc *f) {
        struct Closer {
          extconf::TfUniBc *f;
          ~Closer() {
            if (f->isVisible()) f->reject();
          }
        } closer{f};
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        auto *tree = f->findChild<QTreeWidget *>(S("Tree"));
        auto *edit = f->findChild<QLineEdit *>(S("NumEdit1"));
        auto *ok = f->findChild<QPushButton *>(S("butZavrit"));
        QTreeWidgetItem *root = tree->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->childCount(), 4);
        QTreeWidgetItem *second = root->child(2)->child(0);
        ASSERT_EQ(second->text(0), S("Destination : 10H"));

        // The second route's destination, clicked: its editor takes the keys.
        ASSERT_TRUE(testsupport::RealClick(MiddleOf(tree, second)));
        ASSERT_TRUE(WaitFor([&] { return tree->currentItem() == second && edit->hasFocus(); }));
        ASSERT_TRUE(testsupport::ActiveByManager(*f)) << "the keys go to the editor's window";
        ASSERT_TRUE(RealKeys({S("key"), S("ctrl+a")}));
        ASSERT_TRUE(RealType(S("FFFFF")));
        ASSERT_TRUE(WaitFor([&] { return edit->text() == u"FFFFF"; }));
        ASSERT_TRUE(testsupport::RealClick(ok));
        ASSERT_TRUE(WaitFor([&] { return !dialogs.messages.isEmpty(); }));
        EXPECT_EQ(dialogs.messages.last().text, S("Value out of range: Destination : FFFFFH"));
        testsupport::XRoundTrip();  // the click's release has been handled too
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(second->text(0), S("Destination : 10H"));
        Screenshot("unibc-refused");

        // A value that fits, confirmed at once with "&Ok".
        ASSERT_TRUE(RealKeys({S("key"), S("ctrl+a")}));
        ASSERT_TRUE(RealType(S("ABCD")));
        ASSERT_TRUE(WaitFor([&] { return edit->text() == u"ABCD"; }));
        Screenshot("unibc-typed");
        ASSERT_TRUE(testsupport::RealClick(ok));
        EXPECT_TRUE(WaitFor([&] { return !f->isVisible(); }));
        done = true;
      },
      120000);
  ASSERT_TRUE(
      RealDoubleClick(grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(1, 1)).center())));
  ASSERT_TRUE(WaitFor([&] { return done && !QApplication::activeModalWidget(); }, 120000));

  // The editor's block: the typed destination, every other value as it was.
  ASSERT_EQ(params::BcInfo.DataBC.size(), 1u);
  params::TStanConfData kept = params::BcInfo.DataBC[0];
  ASSERT_TRUE(kept.Framed());
  kept.CutOffFrame();
  ASSERT_TRUE(kept.AssignPar(file, false));
  QStringList cil, metric;
  kept.GetParam1(S("CIL_M1"), false, cil);
  kept.GetParam1(S("METRIKA_M1"), false, metric);
  EXPECT_EQ(cil, (QStringList{S("CIL_M1_S1=10H"), S("CIL_M1_S2=abcdH"), S("CIL_M1_S3=10H")}));
  EXPECT_EQ(metric, (QStringList{S("METRIKA_M1_S1=1"), S("METRIKA_M1_S2=2"), S("METRIKA_M1_S3=3")}));
  EXPECT_TRUE(form.BylaZmena);
  EXPECT_EQ(dialogs.messages.size(), 1);

  form.close();
  params::SetBcEditors({});
  extconftest::UnloadParFiles();
}

}  // namespace
