#pragma once
// Range and progress of the gauge, without any painting.

#include <QString>
#include <cstdint>

namespace controls {

class GaugeRange {
 public:
  int32_t minValue() const { return min_; }
  int32_t maxValue() const { return max_; }
  int32_t progress() const { return progress_; }

  // 100 * (progress - min) / (max - min), truncated; 0 for an empty range.
  int32_t PercentDone() const;
  // Clamps v into the range; returns true when the stored value changed.
  bool SetProgress(int32_t v);
  // Refuse a minimum above the maximum (and the reverse) unless loading;
  // *error receives the message then. Return true when the value changed.
  bool SetMinValue(int32_t v, bool loading, QString *error = nullptr);
  bool SetMaxValue(int32_t v, bool loading, QString *error = nullptr);

 private:
  int32_t min_ = 0;
  int32_t max_ = 100;
  int32_t progress_ = 0;
};

// Right end of the caption bar's highlighted part: progress read as a
// percentage of the span from left to right.
int CaptionSplit(int left, int right, int32_t progress);

}  // namespace controls
