#pragma once

#include <cmath>
#include <cstdint>

// Inline equivalents of std::round and std::roundf (half away from zero), bit for bit,
// including the sign of a zero result, infinities and NaN.

inline double RoundHalfAway(double x)
{
  const double magnitude = std::fabs(x);
  // From 2^52 on every double is an integer; infinities and NaN pass through too.
  if (!(magnitude < 4503599627370496.0)) return x;
  double whole = static_cast<double>(static_cast<std::int64_t>(magnitude));
  if (magnitude - whole >= 0.5) whole += 1.0;
  return std::copysign(whole, x);
}

inline float RoundHalfAway(float x)
{
  const float magnitude = std::fabs(x);
  // From 2^23 on every float is an integer.
  if (!(magnitude < 8388608.0f)) return x;
  float whole = static_cast<float>(static_cast<std::int32_t>(magnitude));
  if (magnitude - whole >= 0.5f) whole += 1.0f;
  return std::copysign(whole, x);
}
