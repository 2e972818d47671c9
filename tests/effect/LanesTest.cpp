// The four-lane helpers of the settled loops against their scalar counterparts, lane by lane
// and bit for bit, compiled both as SSE2 pairs and (where the CPU has it) as AVX2.
#include "Lanes.h"
#include "HalfAwayRounding.h"
#include "ZarnProcessor.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using lanes::F64x4;

// Bits instead of ==, so that -0 differs from 0 and a NaN can match itself.
std::uint64_t Bits(double x)
{
  return std::bit_cast<std::uint64_t>(x);
}

struct Rounded
{
  F64x4 rounded;
  F64x4 clamped;
};

Rounded Narrow(F64x4 x)
{
  return {lanes::RoundHalfAway(x), lanes::Clamp(x, lanes::Splat(-1.0), lanes::Splat(1.0))};
}

#if defined(BRACKLE_WIDE_VECTORS)
// Keep the body the same as Narrow's, so that only the instruction set differs. The vectors go by
// reference because the way a 32-byte vector is passed by value depends on whether AVX is enabled,
// which can differ between this function and its caller. Call it only on a CPU with AVX2.
__attribute__((target("avx2"))) void Wide(const F64x4& x, Rounded& out)
{
  out = {lanes::RoundHalfAway(x), lanes::Clamp(x, lanes::Splat(-1.0), lanes::Splat(1.0))};
}
#endif

double ScalarClamp(double x)
{
  // Both comparisons are false for a NaN, which therefore passes through unchanged, as does -0.
  x = -1.0 > x ? -1.0 : x;
  return 1.0 < x ? 1.0 : x;
}

TEST(Lanes, RoundingAndClampMatchTheScalarOnesBitForBit)
{
  const double inf = std::numeric_limits<double>::infinity();
  // 0.49999999999999994 is the largest double below 0.5: adding 0.5 and truncating would give 1
  // instead of 0. At 4503599627370497 the same shortcut hits a tie, goes to the even neighbour and
  // yields 4503599627370498, though the value is already an integer. 4503599627370495.5 is the
  // largest double with a fraction.
  const std::vector<double> values = {0.0,
                                      -0.0,
                                      0.5,
                                      -0.5,
                                      1.5,
                                      -1.5,
                                      2.5,
                                      -2.5,
                                      0.49999999999999994,
                                      -0.49999999999999994,
                                      0.3,
                                      -0.3,
                                      1.0,
                                      -1.0,
                                      1.0000000000000002,
                                      4503599627370495.5,
                                      -4503599627370495.5,
                                      4503599627370496.0,
                                      4503599627370497.0,
                                      -4503599627370497.0,
                                      9007199254740993.0,
                                      1e300,
                                      -1e300,
                                      inf,
                                      -inf,
                                      std::numeric_limits<double>::quiet_NaN(),
                                      -std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::denorm_min(),
                                      -std::numeric_limits<double>::denorm_min(),
                                      2251799813685248.5,
                                      123456.5,
                                      -65535.5};
  for (std::size_t i = 0; i < values.size(); i += 4)
  {
    F64x4 x = lanes::Splat(0.0);
    // The 32 values fill eight groups exactly. If the list grows to another length, the modulo
    // fills the last group from the front instead of reading past the end.
    for (int j = 0; j < 4; ++j)
      x[j] = values[(i + static_cast<std::size_t>(j)) % values.size()];
    // The second slot starts as a narrow result, so the checks below have valid data when Wide is
    // not compiled in or not enabled.
    Rounded results[2] = {Narrow(x), Narrow(x)};
#if defined(BRACKLE_WIDE_VECTORS)
    if (WideVectors::enabled) Wide(x, results[1]);
#endif
    for (const Rounded& r : results)
      for (int j = 0; j < 4; ++j)
      {
        SCOPED_TRACE(::testing::Message() << "value " << x[j]);
        EXPECT_EQ(Bits(r.rounded[j]), Bits(RoundHalfAway(x[j])));
        EXPECT_EQ(Bits(r.clamped[j]), Bits(ScalarClamp(x[j])));
      }
  }
}

// Every capture pattern: a lane repeats the nearest capturing lane at or before it, or the
// held sample from before the group.
TEST(Lanes, ExpandHoldsTheLastCaptureOfEachLane)
{
  const F64x4 samples = {10.0, 11.0, 12.0, 13.0};
  const F64x4 before = lanes::Splat(-1.0);
  for (unsigned pattern = 0; pattern < 16; ++pattern)
  {
    // Bit k of the pattern marks lane k as capturing. Pattern 0b0100 gives -1, -1, 12, 12; pattern
    // 0 gives before in all four lanes, and pattern 15 returns the samples unchanged.
    const F64x4 held = lanes::kExpand.Apply(samples, before, pattern);
    double want = -1.0;
    for (int lane = 0; lane < 4; ++lane)
    {
      if ((pattern >> lane) & 1u) want = samples[lane];
      EXPECT_EQ(held[lane], want) << "pattern " << pattern << ", lane " << lane;
    }
  }
}
} // namespace
