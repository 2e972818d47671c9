#pragma once

#include "ArgbImage.h"
#include "TraceStroke.h"

#include <cstdint>
#include <span>

// A picture the host shows as it is: `data` holds `height` rows of `stride` bytes, each
// `width` ARGB32 pixels (premultiplied, native byte order). An empty picture has no data.
struct InlineSurface
{
  unsigned char* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// The scope strip for a host's inline display: the trace on the scope's glass, left, and the
// peak meter's bar, right. The renderer owns the pixels; a surface stays valid until the next
// call. Runs on the host's GUI thread: it allocates only when the picture grows and touches
// nothing the audio thread uses (the caller hands it the trace and the peak).
class InlineScopeRenderer
{
public:
  // Wider requests are drawn this wide (the host's width is a strip's width in pixels).
  static constexpr int kMaxWidth = 4096;

  // A quarter of the width, at least one row, at most `maxHeight`.
  static int HeightFor(int width, int maxHeight);
  // Columns of the meter at the right (0 when the picture is too narrow for one); one column
  // of the well's colour separates it from the trace.
  static int MeterWidth(int width);

  // `trace`: samples oldest first, full scale ±1 reaching the top and bottom rows; `peak`:
  // linear level (1.0 = 0 dBFS) shown on the meter's dBFS scale.
  InlineSurface Render(std::uint32_t width, std::uint32_t maxHeight, std::span<const float> trace,
                       float peak);
  // The same at an exact size.
  InlineSurface Draw(int width, int height, std::span<const float> trace, float peak);

private:
  void DrawTrace(int traceWidth, std::span<const float> trace);
  void DrawMeter(int left, float peak);
  void RoundCorners(int radius);

  ArgbImage mImage;
  TraceStroke mStroke;
};
