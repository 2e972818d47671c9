#pragma once

#include <cstddef>
#include <cstdint>

// Anti-aliased one-pixel lines as a browser's canvas draws strokes no wider than a pixel (as
// hairlines): along the line's major axis each pixel column (or row) gets one pixel's worth of
// coverage, split between the two pixels nearest the line's centre. Segments are half-open,
// so the points a polyline's segments share are covered once. The target is premultiplied
// ARGB in native 32-bit words (cairo's ARGB32), blended with source-over.
struct PixelsARGB
{
  uint32_t* data;
  int width;
  int height;
  int stride; // in pixels
};

struct Premultiplied
{
  // 0..255 each, premultiplied by alpha.
  uint32_t r, g, b, a;
};

Premultiplied PremultipliedOf(double r, double g, double b, double a);

void DrawHairline(PixelsARGB target, double x0, double y0, double x1, double y1,
                  Premultiplied colour);

// The polyline through count points (x[k], y[k]).
void DrawHairlines(PixelsARGB target, const double* x, const double* y, size_t count,
                   Premultiplied colour);
