#pragma once
#include "core/dialoghost.h"

namespace core {

// Shows the common dialogs as real modal Qt windows.
class WidgetDialogHost : public DialogHost {
 public:
  int messageBox(const MessageRequest &request) override;
  QString fileDialog(const FileRequest &request, QString *chosenFilter) override;
};

}  // namespace core
