#pragma once
// Stands in for the wait windows while it lives and records what they were
// asked to show, in order ("-" for each HideWait).

#include <QStringList>

#include "core/waits.h"

namespace testsupport {

class RecordingWaits : public core::WaitWindows {
 public:
  RecordingWaits() { core::SetWaitWindows(this); }
  ~RecordingWaits() override { core::SetWaitWindows(nullptr); }
  void ShowWait(const QString &text) override {
    events << text;
    visible = true;
  }
  void HideWait() override {
    if (visible) events << QStringLiteral("-");
    visible = false;
  }
  bool WaitShown() const override { return visible; }
  void ShowTimedMessageWindow(const QString &) override {}
  void HideTimedMessageWindow() override {}

  QStringList events;
  bool visible = false;
};

}  // namespace testsupport
