#pragma once
// A dialog host for unattended runs of the program (QX_AUTOANSWER_DIALOGS set
// in the environment): every message is written to standard error as one
// line "dialog: <text>" and answered with its default button; file dialogs
// are cancelled. The end-to-end tests read the messages from there.

#include <cstdio>

#include "core/dialoghost.h"

namespace core {

class AutoAnswerDialogHost : public DialogHost {
 public:
  explicit AutoAnswerDialogHost(std::FILE *out = stderr) : out_(out) {}
  int messageBox(const MessageRequest &request) override;
  QString fileDialog(const FileRequest &request, QString *chosenFilter) override;

 private:
  std::FILE *out_;
};

}  // namespace core
