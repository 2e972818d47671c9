#pragma once

#include <span>

// Conversion between the host's single-precision samples and the processing doubles, in
// several instruction-set variants that give identical results: widening is exact, and
// narrowing (also before an accumulating add) rounds exactly as static_cast<float> does,
// under the thread's floating-point rounding mode. The variant is chosen once, outside
// processing; calls then allocate, lock and branch on nothing but the sample count.
// Source and destination must not overlap.
struct SampleConverters
{
  using Widen = void (*)(const float* from, double* to, int nSamples);
  using Narrow = void (*)(const double* from, float* to, int nSamples);

  const char* name;
  Widen widen;
  Narrow narrow;
  Narrow narrowAdd; // to[s] += static_cast<float>(from[s])

  // The fastest variant this CPU runs.
  static const SampleConverters& Best();
  // Every variant this CPU runs, the portable one first.
  static std::span<const SampleConverters* const> Available();
};
