/*
 * Rasterises segments into a grid of coverage values by measuring how far each pixel's centre lies
 * from the line. Reset comes before the segments, as it sizes and clears the grid and empties the
 * row range that Segment then widens.
 */
#include "TraceStroke.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kHalfWidth = 0.6f;
// Distance from the line's centre at which coverage reaches zero.
constexpr float kReach = kHalfWidth + 0.5f;
} // namespace

void TraceStroke::Reset(int width, int height)
{
  mWidth = std::max(width, 0);
  mHeight = std::max(height, 0);
  const std::size_t size = static_cast<std::size_t>(mWidth) * mHeight;
  if (size > mCoverage.size()) mCoverage.resize(size);
  std::fill_n(mCoverage.begin(), size, std::uint16_t{0});
  // These opposite extremes let the min and max in Segment take over the first segment's rows
  // unchanged.
  mFirstRow = mHeight;
  mEndRow = 0;
}

void TraceStroke::Segment(float x0, float y0, float x1, float y1)
{
  // The box holds the pixels the line can reach, clipped to the grid; a segment wholly outside
  // gives an empty box and leaves the row range alone.
  const int left = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - kReach)));
  const int right = std::min(mWidth - 1, static_cast<int>(std::floor(std::max(x0, x1) + kReach)));
  const int top = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - kReach)));
  const int bottom = std::min(mHeight - 1, static_cast<int>(std::floor(std::max(y0, y1) + kReach)));
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const float lengthSquared = dx * dx + dy * dy;
  // For a segment of no length the zero keeps t at 0, so it becomes a round dot at its start.
  const float inverseLengthSquared = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
  if (top <= bottom && left <= right)
  {
    mFirstRow = std::min(mFirstRow, top);
    mEndRow = std::max(mEndRow, bottom + 1);
  }
  for (int y = top; y <= bottom; ++y)
  {
    const float cy = static_cast<float>(y) + 0.5f - y0;
    std::uint16_t* row = mCoverage.data() + static_cast<std::size_t>(y) * mWidth;
    for (int x = left; x <= right; ++x)
    {
      const float cx = static_cast<float>(x) + 0.5f - x0;
      // Distance from the pixel's centre to the nearest point of the segment.
      const float t = std::clamp((cx * dx + cy * dy) * inverseLengthSquared, 0.0f, 1.0f);
      const float ex = cx - t * dx;
      const float ey = cy - t * dy;
      const float distanceSquared = ex * ex + ey * ey;
      if (distanceSquared >= kReach * kReach) continue;
      // Coverage is full up to 0.1 from the centre line; at 0.6 it is 1.1 - 0.6 = 0.5, stored as
      // 128.
      const float coverage = std::min(kReach - std::sqrt(distanceSquared), 1.0f);
      const auto value = static_cast<std::uint16_t>(coverage * 256.0f + 0.5f);
      row[x] = std::max(row[x], value);
    }
  }
}
