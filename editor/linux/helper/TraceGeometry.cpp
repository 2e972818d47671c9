/*
 * Turns samples into canvas rows, with no state kept between calls. TraceRowsOf places its points
 * through TraceY, so its band follows the same clamping as the trace.
 */
#include "TraceGeometry.h"

#include <algorithm>
#include <cmath>

float TraceY(float sample, int height, float headroom)
{
  const float half = static_cast<float>(height) / 2;
  const float v = std::isfinite(sample) ? std::clamp(sample, -1.f, 1.f) : 0.f;
  return half - v * half * headroom;
}

TraceRows TraceRowsOf(const float* points, size_t count, int height, float headroom, float reachPx)
{
  if (count == 0) return {};
  float top = TraceY(points[0], height, headroom);
  float bottom = top;
  for (size_t k = 1; k < count; ++k)
  {
    const float y = TraceY(points[k], height, headroom);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  // With height 100, headroom 0.5 and reachPx 3, a lone sample of 0.5 lies at 37.5; reach is 5,
  // giving rows 32 to 43.
  const int reach = static_cast<int>(std::ceil(reachPx)) + 2;
  return {std::max(0, static_cast<int>(std::floor(top)) - reach),
          std::min(height, static_cast<int>(std::ceil(bottom)) + reach)};
}

bool SameTrace(const float* a, const float* b, size_t count)
{
  for (size_t k = 0; k < count; ++k)
    if (a[k] != b[k] && !(std::isnan(a[k]) && std::isnan(b[k]))) return false;
  return true;
}
