#include "scripteddialogs.h"

namespace testsupport {

ScriptedDialogs::ScriptedDialogs() { previous_ = core::SetDialogHost(this); }

ScriptedDialogs::~ScriptedDialogs() { core::SetDialogHost(previous_); }

int ScriptedDialogs::messageBox(const core::MessageRequest &request) {
  messages.append(request);
  if (!messageAnswers_.isEmpty()) return messageAnswers_.takeFirst();
  return request.defaultButton != core::mbNone ? request.defaultButton : core::mbOk;
}

QString ScriptedDialogs::fileDialog(const core::FileRequest &request) {
  fileRequests.append(request);
  return fileAnswers_.isEmpty() ? QString() : fileAnswers_.takeFirst();
}

}  // namespace testsupport
