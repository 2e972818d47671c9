#pragma once

#include <cstddef>

// Where the scope's trace lies on its canvas, in canvas pixels: full scale sits headroom of
// the half height from the centre, samples beyond full scale are clamped, a sample that is not
// a number sits on the centre line.
float TraceY(float sample, int height, float headroom);

// Rows [top, bottom) a trace's strokes may touch: its points' extent widened by reach canvas
// pixels and two more for anti-aliasing, within the canvas.
struct TraceRows
{
  int top = 0;
  int bottom = 0;
};
TraceRows TraceRowsOf(const float* points, size_t count, int height, float headroom, float reachPx);

// Equal traces draw the same: numbers equal (0 and -0 too), or both not a number.
bool SameTrace(const float* a, const float* b, size_t count);
