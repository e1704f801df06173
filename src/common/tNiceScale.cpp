#include "common/tNiceScale.h"

#include <algorithm>
#include <cmath>

namespace {
// Steps within one decade, as multiples of its power of ten.
constexpr double kMantissas[] = {1.0, 2.0, 2.5, 5.0, 10.0};
// Values closer to a tick than this share of the step count as on it (rounding of the division).
constexpr double kSnap = 1e-9;
}  // namespace

double tNiceScale::NiceStep(double rough) {
  if (!(rough > 0.0) || !std::isfinite(rough)) return 1.0;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double m : kMantissas)
    if (m * power >= rough * (1.0 - kSnap)) return m * power;
  return 10.0 * power;
}

int tNiceScale::DecimalsOf(double step) {
  // 2.5 x 10^n needs one place more than 10^n; whole steps need none.
  int decimals = std::max(0, -int(std::floor(std::log10(step) + kSnap)));
  const double scaled = step * std::pow(10.0, decimals);
  if (std::fabs(scaled - std::round(scaled)) > 1e-6) ++decimals;
  return decimals;
}

tNiceScale tNiceScale::For(double lo, double hi, int maxTicks) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0.0;
  if (lo > hi) std::swap(lo, hi);
  maxTicks = std::max(2, maxTicks);
  if (hi - lo <= std::fabs(hi) * 1e-12) {
    const double magnitude = hi == 0.0 ? 1.0 : std::pow(10.0, std::floor(std::log10(std::fabs(hi))));
    lo -= magnitude / 2;
    hi += magnitude / 2;
  }
  tNiceScale s;
  // The rounded ends may each add up to one step: grow the step until the ticks fit.
  s.step = NiceStep((hi - lo) / (maxTicks - 1));
  for (;;) {
    s.min = std::floor(lo / s.step + kSnap) * s.step;
    s.max = std::ceil(hi / s.step - kSnap) * s.step;
    s.ticks = int(std::lround((s.max - s.min) / s.step)) + 1;
    if (s.ticks <= maxTicks) break;
    s.step = NiceStep(s.step * (1.0 + 1e-6));
  }
  // No "-0" at the axis.
  if (std::fabs(s.min) < s.step * kSnap) s.min = 0.0;
  if (std::fabs(s.max) < s.step * kSnap) s.max = 0.0;
  s.decimals = DecimalsOf(s.step);
  return s;
}
