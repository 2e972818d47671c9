/*
 * Draws the strip into one reused image. Render cuts the host's request down to a size and Draw
 * divides the columns between trace, separator and meter. The trace is first gathered as coverage
 * in the stroke and only then mixed into pixels. The corners come last, because they scale pixels
 * the other steps have already written.
 */
#include "InlineScopeRenderer.h"

#include "InlinePalette.h"
#include "MeterScale.h"

#include <algorithm>
#include <cmath>

namespace
{
float TraceValue(float sample)
{
  // The clamp alone would let a NaN through to the stroke, which casts positions to row numbers.
  return std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
}
} // namespace

int InlineScopeRenderer::HeightFor(int width, int maxHeight)
{
  if (width <= 0 || maxHeight <= 0) return 0;
  // The division rounds up: 101 columns give 26 rows.
  return std::min(maxHeight, std::max(1, (width + 3) / 4));
}

int InlineScopeRenderer::MeterWidth(int width)
{
  // About a twenty-fifth of the width, rounded to the nearest: 100 columns give 112 / 25 = 4,
  // while 8 columns get the minimum of 2.
  return width >= 8 ? std::max(2, (width + 12) / 25) : 0;
}

InlineSurface InlineScopeRenderer::Render(std::uint32_t width, std::uint32_t maxHeight,
                                          std::span<const float> trace, float peak)
{
  // Limited while still unsigned, so a huge request cannot become negative in the cast.
  const int w = static_cast<int>(std::min<std::uint32_t>(width, kMaxWidth));
  const int h = HeightFor(w, static_cast<int>(std::min<std::uint32_t>(maxHeight, kMaxWidth)));
  return Draw(w, h, trace, peak);
}

InlineSurface InlineScopeRenderer::Draw(int width, int height, std::span<const float> trace,
                                        float peak)
{
  mImage.Resize(std::clamp(width, 0, kMaxWidth), std::clamp(height, 0, kMaxWidth));
  const int w = mImage.Width();
  const int h = mImage.Height();
  if (w > 0 && h > 0)
  {
    const int meter = MeterWidth(w);
    // With 100 columns and a meter of 4, the trace has columns 0 to 94, the separator 95 and the
    // meter 96 to 99.
    const int traceWidth = meter > 0 ? w - meter - 1 : w;
    DrawTrace(traceWidth, trace);
    if (meter > 0)
    {
      mImage.FillRect(traceWidth, 0, 1, h, InlinePalette::kWell);
      DrawMeter(w - meter, peak);
    }
    // A shorter side of 8 gives a radius of 2, and one below 4 gives 0, which leaves the corners
    // square.
    RoundCorners(std::min(3, std::min(w, h) / 4));
  }
  return {mImage.Bytes(), w, h, mImage.Stride()};
}

// Full scale maps to the centres of the top and bottom rows, silence to mid-height; the
// samples spread evenly from the first column's centre to the last one's.
void InlineScopeRenderer::DrawTrace(int traceWidth, std::span<const float> trace)
{
  const int h = mImage.Height();
  mStroke.Reset(traceWidth, h);
  // With 25 rows, middle is 12.5 and scale 12, so +1 lands at y = 0.5 and -1 at 24.5.
  const float middle = 0.5f * static_cast<float>(h);
  const float scale = 0.5f * static_cast<float>(h - 1);
  const std::size_t n = trace.size();
  const float step = n > 1 ? static_cast<float>(traceWidth - 1) / static_cast<float>(n - 1) : 0.0f;
  float x = 0.5f;
  float y = n > 0 ? middle - scale * TraceValue(trace[0]) : middle;
  // The loop starts at the second sample, so a lone one is drawn here as a segment of no length.
  if (n == 1) mStroke.Segment(x, y, x, y);
  for (std::size_t k = 1; k < n; ++k)
  {
    const float nextX = 0.5f + step * static_cast<float>(k);
    const float nextY = middle - scale * TraceValue(trace[k]);
    mStroke.Segment(x, y, nextX, nextY);
    x = nextX;
    y = nextY;
  }
  // When no segment reached the picture, FirstRow is h, so this fill covers the whole trace area
  // and the last one is empty.
  mImage.FillRect(0, 0, traceWidth, mStroke.FirstRow(), InlinePalette::kGlass);
  for (int row = mStroke.FirstRow(); row < mStroke.EndRow(); ++row)
  {
    Argb* pixels = mImage.Row(row);
    for (int column = 0; column < traceWidth; ++column)
    {
      const std::uint32_t coverage = mStroke.Coverage(column, row);
      pixels[column] = coverage ? MixOpaque(InlinePalette::kGlass, InlinePalette::kTrace, coverage)
                                : InlinePalette::kGlass;
    }
  }
  mImage.FillRect(0, mStroke.EndRow(), traceWidth, h - mStroke.EndRow(), InlinePalette::kGlass);
}

// Lit from the bottom up to the peak's fraction of the height, the editor's stripes above:
// two rows of stripe, one of gap, counted from the bottom.
void InlineScopeRenderer::DrawMeter(int left, float peak)
{
  const int h = mImage.Height();
  const int width = mImage.Width() - left;
  // A fraction of 0.5 on 25 rows gives 12.5, rounded to 13, so rows 13 to 24 are lit.
  const auto litTop = static_cast<int>(std::lround((1.0 - MeterScale::Fraction(peak)) * h));
  for (int row = 0; row < h; ++row)
  {
    const int fromBottom = h - 1 - row;
    Argb colour;
    if (row >= litTop)
      colour =
          MeterScale::LitColour((static_cast<float>(fromBottom) + 0.5f) / static_cast<float>(h));
    else
      colour = fromBottom % 3 == 2 ? InlinePalette::kMeterStripeGap : InlinePalette::kMeterStripe;
    std::fill_n(mImage.Row(row) + left, width, colour);
  }
}

// The well's rounded corners: pixels outside a quarter circle of `radius` become transparent,
// the ones it crosses partly so.
void InlineScopeRenderer::RoundCorners(int radius)
{
  const int w = mImage.Width();
  const int h = mImage.Height();
  const auto r = static_cast<float>(radius);
  for (int j = 0; j < radius; ++j)
    for (int i = 0; i < radius; ++i)
    {
      const float dx = r - (static_cast<float>(i) + 0.5f);
      const float dy = r - (static_cast<float>(j) + 0.5f);
      // With radius 3 the outermost pixel's centre is about 3.54 from the circle's centre, so 3 -
      // 3.54 + 0.5 falls below 0 and clamps to no coverage.
      const float inside = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      const auto coverage = static_cast<std::uint32_t>(inside * 256.0f + 0.5f);
      // The radius is at most a quarter of the shorter side, so the four mirrored pixels are
      // distinct and each is scaled once.
      for (const auto& [x, y] : {std::pair{i, j}, std::pair{w - 1 - i, j}, std::pair{i, h - 1 - j},
                                 std::pair{w - 1 - i, h - 1 - j}})
        mImage.Row(y)[x] = ScalePremultiplied(mImage.Row(y)[x], coverage);
    }
}
