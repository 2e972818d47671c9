#pragma once

#include "InlinePalette.h"
#include "InlineScopeRenderer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// A copy of a rendered surface, read back by row and column.
struct Picture
{
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  explicit Picture(const InlineSurface& s) : width(s.width), height(s.height)
  {
    pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width, s.data + y * s.stride,
                  static_cast<std::size_t>(width) * 4);
  }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

  static int Channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xff; }
  // How much of the trace colour an opaque pixel of the glass shows, 0..1 (from the green
  // channel, where glass and trace differ most).
  static double Ink(std::uint32_t pixel)
  {
    const int glass = Channel(InlinePalette::kGlass, 8);
    const int trace = Channel(InlinePalette::kTrace, 8);
    return static_cast<double>(Channel(pixel, 8) - glass) / (trace - glass);
  }
  // Columns of the trace (left of the meter and its separating column).
  int TraceWidth() const
  {
    const int meter = InlineScopeRenderer::MeterWidth(width);
    return meter > 0 ? width - meter - 1 : width;
  }
  // Rows of column x inked at least `threshold`: first and last, or -1 when none.
  std::pair<int, int> InkedRows(int x, double threshold) const
  {
    int first = -1, last = -1;
    for (int y = 0; y < height; ++y)
      if (Ink(At(x, y)) >= threshold)
      {
        if (first < 0) first = y;
        last = y;
      }
    return {first, last};
  }
  // The meter's middle column at row y shows the bar, not the unlit stripes.
  bool MeterLit(int y) const
  {
    const std::uint32_t p = At(width - InlineScopeRenderer::MeterWidth(width) / 2 - 1, y);
    return p != InlinePalette::kMeterStripe && p != InlinePalette::kMeterStripeGap;
  }
  // Top and bottom rows inked at least `threshold` over all trace columns; {height, -1}
  // when none is.
  std::pair<int, int> TraceExtent(double threshold) const
  {
    int top = height, bottom = -1;
    for (int x = 0; x < TraceWidth(); ++x)
    {
      const auto [first, last] = InkedRows(x, threshold);
      if (first < 0) continue;
      top = std::min(top, first);
      bottom = std::max(bottom, last);
    }
    return {top, bottom};
  }
};
