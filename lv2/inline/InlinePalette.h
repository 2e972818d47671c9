#pragma once

#include "Argb.h"

// The editor's colours for the strip: the scope's well and glass, the trace, and the peak
// meter's unlit stripes and lit gradient (bottom 0 to top 1).
namespace InlinePalette
{
constexpr Argb kWell = OpaqueRgb(0x0c0d0f);
constexpr Argb kGlass = OpaqueRgb(0x0b100d);
constexpr Argb kTrace = OpaqueRgb(0xffc25a);
constexpr Argb kMeterStripe = OpaqueRgb(0x0b0d0c);
constexpr Argb kMeterStripeGap = OpaqueRgb(0x090a0a);

struct GradientStop
{
  float position;
  Argb colour;
};
constexpr GradientStop kMeterLit[] = {
    {0.0f, OpaqueRgb(0x2fae55)}, {0.6f, OpaqueRgb(0x6ad35a)}, {0.8f, OpaqueRgb(0xe8d13c)},
    {0.9f, OpaqueRgb(0xff9a2e)}, {1.0f, OpaqueRgb(0xff3d2e)},
};
} // namespace InlinePalette
