// Message boxes on a real display with a window manager: a box raised from a
// dialog stands over that dialog, and the dialog stays above the main
// window meanwhile, although the box belongs to the main window.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "core/dialoghost.h"
#include "core/ui/widgetdialoghost.h"
#include "support/modalanswer.h"
#include "support/realpointer.h"
#include "support/windowmanager.h"

namespace {

using testsupport::WaitFor;

// The managed windows from the bottom of the stack to its top.
QList<WId> Stacking() {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"),
              {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
  if (!xprop.waitForFinished(5000)) return {};
  const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
  QList<WId> ids;
  const qsizetype hash = out.indexOf(u'#');
  if (hash < 0) return ids;
  for (const QString &id : out.mid(hash + 1).split(u',', Qt::SkipEmptyParts))
    ids.append(WId(id.trimmed().toULongLong(nullptr, 16)));
  return ids;
}

TEST(DialogsOnScreen, ABoxFromADialogStandsOverItAndTheDialogStaysAboveTheMainWindow) {
  ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
  testsupport::WindowManager wm;
  ASSERT_TRUE(wm.Start()) << "openbox";
  core::WidgetDialogHost host;
  core::DialogHost *previous = core::SetDialogHost(&host);

  QMainWindow main;
  main.setWindowTitle(QStringLiteral("Quendrax"));
  main.resize(900, 700);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  // Like the windows made at start, it belongs to no other window.
  QDialog form;
  form.setWindowTitle(QStringLiteral("Properties"));
  form.resize(500, 400);
  form.setModal(true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

  bool seen = false;
  testsupport::AnswerModal<QMessageBox>(
      [&](QMessageBox *box) {
        EXPECT_EQ(box->parentWidget(), &main) << "the box belongs to the main window";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        // Once the window manager has stacked the box.
        const bool stacked = WaitFor([&] {
          const QList<WId> ids = Stacking();
          return ids.contains(box->winId()) && ids.indexOf(box->winId()) > ids.indexOf(form.winId());
        });
        const QList<WId> ids = Stacking();
        EXPECT_TRUE(stacked) << "the box stands over the dialog it was raised from";
        EXPECT_GT(ids.indexOf(form.winId()), ids.indexOf(main.winId()))
            << "the dialog went behind the main window";
        seen = true;
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      },
      30000);
  core::ShowError(QStringLiteral("Can't connect to the server."));
  EXPECT_TRUE(seen);
  form.hide();
  core::SetDialogHost(previous);
}

}  // namespace
