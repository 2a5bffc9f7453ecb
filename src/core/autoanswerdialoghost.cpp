/*
 * Answers a message with its default button, or mbOk when it has none, and cancels file dialogs.
 * Line breaks are written as \n so that a message stays one line.
 */
#include "core/autoanswerdialoghost.h"

namespace core {

int AutoAnswerDialogHost::messageBox(const MessageRequest &request) {
  QString text = request.text;
  text.replace(u'\n', QStringLiteral("\\n"));
  std::fprintf(out_, "dialog: %s\n", text.toUtf8().constData());
  std::fflush(out_);
  return request.defaultButton != mbNone ? request.defaultButton : mbOk;
}

QString AutoAnswerDialogHost::fileDialog(const FileRequest &request, QString *) {
  std::fprintf(out_, "file dialog: %s\n", request.caption.toUtf8().constData());
  std::fflush(out_);
  return QString();
}

}  // namespace core
