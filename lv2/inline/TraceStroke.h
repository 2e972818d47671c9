#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Coverage of an anti-aliased line about 1.2 pixels wide, built from segments in pixel
// coordinates (pixel (x, y) covers [x, x+1) × [y, y+1)). Where segments overlap a pixel
// keeps the largest coverage, so joints are not drawn twice.
class TraceStroke
{
public:
  // Clears to no coverage; may allocate (GUI thread only).
  void Reset(int width, int height);
  void Segment(float x0, float y0, float x1, float y1);

  // Rows [first, end) that any segment reached; empty (first == end) when none did.
  int FirstRow() const { return mFirstRow; }
  int EndRow() const { return std::max(mFirstRow, mEndRow); }
  // 0 (none) .. 256 (full).
  std::uint32_t Coverage(int x, int y) const
  {
    return mCoverage[static_cast<std::size_t>(y) * mWidth + x];
  }

private:
  std::vector<std::uint16_t> mCoverage;
  int mWidth = 0;
  int mHeight = 0;
  int mFirstRow = 0;
  int mEndRow = 0;
};
