#pragma once
// Stands in for the main window's time gauge while it lives and records
// every position and caption it was given, in order.

#include <QList>
#include <QStringList>
#include <algorithm>

#include "link/requestengine.h"

namespace testsupport {

class RecordingGauge : public qlink::TimeGaugeView {
 public:
  RecordingGauge() { qlink::SetTimeGaugeView(this); }
  ~RecordingGauge() override { qlink::SetTimeGaugeView(nullptr); }
  RecordingGauge(const RecordingGauge &) = delete;
  RecordingGauge &operator=(const RecordingGauge &) = delete;
  void SetProgress(int percent) override { progress << percent; }
  void SetCaption(const QString &text) override { captions << text; }
  // Shown counting down through a wait: some position between the ends,
  // and never going up.
  bool countedDown() const {
    const bool between =
        std::any_of(progress.begin(), progress.end(), [](int p) { return p > 0 && p < 100; });
    return between && std::is_sorted(progress.rbegin(), progress.rend());
  }

  QList<int> progress;
  QStringList captions;
};

}  // namespace testsupport
