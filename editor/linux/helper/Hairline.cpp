/*
 * Breaks a polyline into segments and each segment into pairs of blended pixels. DrawHairlines
 * passes neighbouring points to DrawHairline, which swaps the axes so that it can step along the
 * longer one from low to high, and Blend mixes the colour into the two pixels beside the line at
 * each step. Blend also does the clipping, pixel by pixel, so a line may run past the target's
 * edges.
 */
#include "Hairline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Source-over of colour at coverage 0..1 onto one pixel.
void Blend(PixelsARGB& target, int x, int y, const Premultiplied& colour, double coverage)
{
  if (x < 0 || y < 0 || x >= target.width || y >= target.height || coverage <= 0) return;
  // Scaled to 0..256 rather than 255, so full coverage leaves the colour exact: 255 * 256 >> 8 is
  // 255.
  const uint32_t c = static_cast<uint32_t>(std::lround(std::min(coverage, 1.0) * 256));
  uint32_t& pixel = target.data[static_cast<ptrdiff_t>(y) * target.stride + x];
  const uint32_t sa = colour.a * c >> 8;
  const uint32_t keep = 255 - sa;
  const auto channel = [&](int shift, uint32_t source)
  {
    const uint32_t d = pixel >> shift & 255u;
    // The cap keeps a rounding excess from carrying into the next channel.
    return std::min(255u, ((source * c >> 8) + (d * keep + 127) / 255)) << shift;
  };
  pixel =
      channel(24, colour.a) | channel(16, colour.r) | channel(8, colour.g) | channel(0, colour.b);
}
} // namespace

Premultiplied PremultipliedOf(double r, double g, double b, double a)
{
  const auto level = [a](double v)
  { return static_cast<uint32_t>(std::lround(std::clamp(v * a, 0.0, 1.0) * 255)); };
  return {level(r), level(g), level(b),
          static_cast<uint32_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255))};
}

// Pixel centres sit at half coordinates: a line through y = 10.5 covers row 10 alone, one
// through y = 10 covers rows 9 and 10 by half each.
void DrawHairline(PixelsARGB target, double x0, double y0, double x1, double y1,
                  Premultiplied colour)
{
  const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
  if (steep)
  {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1)
  {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const double slope = x1 > x0 ? (y1 - y0) / (x1 - x0) : 0;
  // The columns whose centres lie in [x0, x1).
  const int first = static_cast<int>(std::ceil(x0 - 0.5));
  // From 2.5 to 5.5 this gives columns 2 to 4; a segment going on from 5.5 starts at column 5.
  const int last = static_cast<int>(std::ceil(x1 - 0.5)) - 1;
  for (int column = first; column <= last; ++column)
  {
    const double minor = y0 + slope * (column + 0.5 - x0) - 0.5;
    // floor, not a cast, so that -0.25 gives row -1 with 0.75 below.
    const int row = static_cast<int>(std::floor(minor));
    const double below = minor - row;
    if (steep)
    {
      Blend(target, row, column, colour, 1 - below);
      Blend(target, row + 1, column, colour, below);
    }
    else
    {
      Blend(target, column, row, colour, 1 - below);
      Blend(target, column, row + 1, colour, below);
    }
  }
}

void DrawHairlines(PixelsARGB target, const double* x, const double* y, size_t count,
                   Premultiplied colour)
{
  for (size_t k = 1; k < count; ++k)
    DrawHairline(target, x[k - 1], y[k - 1], x[k], y[k], colour);
}
