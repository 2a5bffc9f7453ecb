/*
 * Keeps a progress value between two bounds and derives a percentage and a caption split from such
 * values. Moving a bound drags the progress along when it would fall outside, while a refused
 * bound changes nothing.
 */
#include "controls/gaugerange.h"

#include "core/translate.h"

namespace controls {

namespace {

// The run time's range message, translated, with its two numbers.
QString RangeError(int64_t low, int64_t high) {
  QString s = core::TranslateText(QStringLiteral("Value must be between %d and %d"));
  for (int64_t v : {low, high}) {
    // Each pass fills the first placeholder still left, so low goes in before high.
    const qsizetype at = s.indexOf(QStringLiteral("%d"));
    if (at >= 0) s.replace(at, 2, QString::number(v));
  }
  return s;
}

}  // namespace

int32_t GaugeRange::PercentDone() const {
  const int64_t span = int64_t(max_) - min_;
  if (span == 0) return 0;
  // The 64-bit product cannot overflow at full int32_t range; 2 of 0 to 3 gives 66.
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
  // Loading skips the check, so the bounds may arrive in either order. False means unchanged or
  // refused; only a refusal writes *error.
  if (v > max_ && !loading) {
    if (error) *error = RangeError(-2147483647, int64_t(max_) - 1);
    return false;
  }
  min_ = v;
  if (progress_ < v) progress_ = v;
  return true;
}

bool GaugeRange::SetMaxValue(int32_t v, bool loading, QString *error) {
  if (v == max_) return false;
  if (v < min_ && !loading) {
    if (error) *error = RangeError(int64_t(min_) + 1, 2147483647);
    return false;
  }
  max_ = v;
  if (progress_ > v) progress_ = v;
  return true;
}

int CaptionSplit(int left, int right, int32_t progress) {
  // From 10 to 210, progress 25 gives 60.
  return left + int(int64_t(right - left) * progress / 100);
}

}  // namespace controls
