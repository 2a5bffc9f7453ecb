/*
 * Answers a dialog at once from queues, oldest entry first, after noting the request; with nothing
 * queued, a message gets its default button and a file dialog an empty path.
 */
#include "scripteddialogs.h"

namespace testsupport {

ScriptedDialogs::ScriptedDialogs() { previous_ = core::SetDialogHost(this); }

ScriptedDialogs::~ScriptedDialogs() { core::SetDialogHost(previous_); }

int ScriptedDialogs::messageBox(const core::MessageRequest &request) {
  messages.append(request);
  if (!messageAnswers_.isEmpty()) return messageAnswers_.takeFirst();
  return request.defaultButton != core::mbNone ? request.defaultButton : core::mbOk;
}

QString ScriptedDialogs::fileDialog(const core::FileRequest &request, QString *chosenFilter) {
  fileRequests.append(request);
  if (fileAnswers_.isEmpty()) return QString();
  // Taken even when chosenFilter is null, so that paths and filters stay paired.
  const QString filter = filterAnswers_.takeFirst();
  if (chosenFilter) *chosenFilter = filter;
  return fileAnswers_.takeFirst();
}

}  // namespace testsupport
