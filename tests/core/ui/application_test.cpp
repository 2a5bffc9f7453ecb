/*
 * Checks that an exception thrown while an event is handled turns into an error message instead of
 * ending the program.
 */
#include "core/ui/application.h"

#include <gtest/gtest.h>

#include <QEvent>

#include "core/converterror.h"
#include "support/scripteddialogs.h"

namespace {
class Thrower : public QObject {
 public:
  bool event(QEvent *e) override {
    if (e->type() == QEvent::User)
      throw core::ConvertError(core::ConvertError::Range, QStringLiteral("Range check error"));
    return QObject::event(e);
  }
};
}  // namespace

TEST(Application, AnUncaughtErrorIsShownAndTheProgramGoesOn) {
  testsupport::ScriptedDialogs dialogs;
  Thrower t;
  QEvent e(QEvent::User);
  // The exception is caught on the way out of the receiver, so sendEvent returns false and the
  // caller carries on normally.
  EXPECT_FALSE(QCoreApplication::sendEvent(&t, &e));
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Range check error"));
  EXPECT_EQ(dialogs.messages[0].kind, core::MsgKind::Error);
  QEvent again(QEvent::Timer);
  EXPECT_NO_THROW(QCoreApplication::sendEvent(&t, &again));
}
