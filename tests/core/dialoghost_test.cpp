#include "core/dialoghost.h"

#include <gtest/gtest.h>

#include "support/scripteddialogs.h"

using namespace core;

TEST(DialogHost, ScriptedAnswersAreTakenInOrderAndRecorded) {
  testsupport::ScriptedDialogs d;
  d.answerMessage(mbNo);
  d.answerFile(QStringLiteral("/tmp/x.xml"));
  MessageRequest r;
  r.kind = MsgKind::Question;
  r.text = QStringLiteral("Continue?");
  r.buttons = mbYes | mbNo;
  r.defaultButton = mbYes;
  EXPECT_EQ(MessageBox(r), mbNo);
  EXPECT_EQ(MessageBox(r), mbYes);  // script used up: the default answer
  EXPECT_EQ(FileDialog({}), QStringLiteral("/tmp/x.xml"));
  ASSERT_EQ(d.messages.size(), 2);
  EXPECT_EQ(d.messages[0].text, QStringLiteral("Continue?"));
}

TEST(DialogHost, WithoutHostTheDefaultAnswerIsTaken) {
  DialogHost *old = SetDialogHost(nullptr);
  MessageRequest r;
  r.buttons = mbOk | mbCancel;
  r.defaultButton = mbCancel;
  EXPECT_EQ(MessageBox(r), mbCancel);
  EXPECT_TRUE(FileDialog({}).isEmpty());
  SetDialogHost(old);
}
