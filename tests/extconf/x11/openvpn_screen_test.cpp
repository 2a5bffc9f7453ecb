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
    if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w))
      EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
  }
}

}  // namespace
