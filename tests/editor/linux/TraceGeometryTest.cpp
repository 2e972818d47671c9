/*
 * Checks how samples become canvas rows, which rows a trace covers and when two traces count as
 * equal. Each test feeds small made-up traces to the geometry functions and compares the results
 * with rows worked out by hand; no window or display is involved.
 */
#include "TraceGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float kHeadroom = 0.92f;

// Full scale just inside the frame, the rest clamped, what is not a number on the centre line.
TEST(TraceGeometry, SamplesMapToRows)
{
  constexpr int kHeight = 200;
  // Zero lies at half the height, 100, and full scale reaches 0.92 of that half. So 0.5 gives 100
  // - 0.5 * 92 = 54. An infinity counts as not a number here and is not clamped to the edge.
  const std::pair<float, float> cases[] = {
      {0.f, 100.f},
      {1.f, 100.f - 92.f},
      {-1.f, 100.f + 92.f},
      {0.5f, 100.f - 46.f},
      {3.f, 100.f - 92.f},
      {-7.f, 100.f + 92.f},
      {std::numeric_limits<float>::quiet_NaN(), 100.f},
      {std::numeric_limits<float>::infinity(), 100.f},
      {-std::numeric_limits<float>::infinity(), 100.f},
  };
  for (const auto& [sample, row] : cases)
    EXPECT_FLOAT_EQ(TraceY(sample, kHeight, kHeadroom), row) << sample;
}

// The rows to draw again span the trace's extent, its strokes' reach and two rows more.
TEST(TraceGeometry, RowsCoverTheStrokesWithinTheCanvas)
{
  constexpr int kHeight = 100;
  std::vector<float> flat(512, 0.f);
  // The reach of 2.7 rounds outwards to 3, and two spare rows make 5.
  TraceRows rows = TraceRowsOf(flat.data(), flat.size(), kHeight, kHeadroom, 2.7f);
  EXPECT_EQ(rows.top, 50 - 5);
  EXPECT_EQ(rows.bottom, 50 + 5);

  std::vector<float> loud(512);
  for (size_t k = 0; k < loud.size(); ++k)
    loud[k] = k % 2 ? 1.f : -1.f;
  // The trace spans rows 4 to 96, so reach and spare rows would pass both edges; the result stops
  // at 0 and at the height itself.
  rows = TraceRowsOf(loud.data(), loud.size(), kHeight, kHeadroom, 2.7f);
  EXPECT_EQ(rows.top, 0);
  EXPECT_EQ(rows.bottom, kHeight);

  std::vector<float> half(512, 0.5f);
  rows = TraceRowsOf(half.data(), half.size(), kHeight, kHeadroom, 0.f);
  EXPECT_EQ(rows.top, static_cast<int>(std::floor(50 - 23.f)) - 2);
  EXPECT_EQ(rows.bottom, static_cast<int>(std::ceil(50 - 23.f)) + 2);
}

TEST(TraceGeometry, SameTraceTreatsNaNAndSignedZeroAsEqual)
{
  // NaN never equals itself, so a plain == would report a trace holding one as changed each time.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float a[] = {0.f, nan, 0.25f};
  const float b[] = {-0.f, nan, 0.25f};
  const float c[] = {0.f, 0.f, 0.25f};
  // Only a few float steps from 0.25, so the comparison allows no tolerance.
  const float d[] = {0.f, nan, 0.2500001f};
  EXPECT_TRUE(SameTrace(a, b, 3));
  EXPECT_FALSE(SameTrace(a, c, 3));
  EXPECT_FALSE(SameTrace(a, d, 3));
}
} // namespace
