#pragma once
#include "core/dialoghost.h"

namespace core {

// Shows the common dialogs as real modal Qt windows, each standing over the
// window it was asked from (StandOverAskingWindow). While one lives, every
// modal window of the program is made transient for that window as it is
// shown, also a form that runs an exec() of its own.
class WidgetDialogHost : public DialogHost {
 public:
  WidgetDialogHost();
  ~WidgetDialogHost() override;
  WidgetDialogHost(const WidgetDialogHost &) = delete;
  WidgetDialogHost &operator=(const WidgetDialogHost &) = delete;

  int messageBox(const MessageRequest &request) override;
  QString fileDialog(const FileRequest &request, QString *chosenFilter) override;

 private:
  bool counted_ = false;
};

}  // namespace core
