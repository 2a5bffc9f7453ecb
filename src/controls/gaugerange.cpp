#include "controls/gaugerange.h"

namespace controls {

int32_t GaugeRange::PercentDone() const {
  const int64_t span = int64_t(max_) - min_;
  if (span == 0) return 0;
  return int32_t(100 * (int64_t(progress_) - min_) / span);
}

bool GaugeRange::SetProgress(int32_t v) {
  if (v < min_) v = min_;
  if (v > max_) v = max_;
  if (v == progress_) return false;
  progress_ = v;
  return true;
}

bool GaugeRange::SetMinValue(int32_t v, bool loading, QString *error) {
  if (v == min_) return false;
  if (v > max_ && !loading) {
    if (error)
      *error = QStringLiteral("Value must be between %1 and %2").arg(-2147483647).arg(int64_t(max_) - 1);
    return false;
  }
  min_ = v;
  if (progress_ < v) progress_ = v;
  return true;
}

bool GaugeRange::SetMaxValue(int32_t v, bool loading, QString *error) {
  if (v == max_) return false;
  if (v < min_ && !loading) {
    if (error)
      *error = QStringLiteral("Value must be between %1 and %2").arg(int64_t(min_) + 1).arg(2147483647);
    return false;
  }
  max_ = v;
  if (progress_ > v) progress_ = v;
  return true;
}

int CaptionSplit(int left, int right, int32_t progress) {
  return left + int(int64_t(right - left) * progress / 100);
}

}  // namespace controls
