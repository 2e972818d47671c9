#pragma once

#include <cstdint>

// One pixel in cairo's ARGB32 layout: a native-order uint32, alpha in the top byte, colour
// premultiplied by alpha.
using Argb = std::uint32_t;

constexpr Argb OpaqueRgb(std::uint32_t rgb)
{
  return 0xff000000u | (rgb & 0xffffffu);
}

// `over` drawn with coverage 0..256 onto `under`, both opaque.
constexpr Argb MixOpaque(Argb under, Argb over, std::uint32_t coverage)
{
  const std::uint32_t keep = 256 - coverage;
  const std::uint32_t rb =
      (((under & 0xff00ffu) * keep + (over & 0xff00ffu) * coverage) >> 8) & 0xff00ffu;
  const std::uint32_t g = (((under & 0xff00u) * keep + (over & 0xff00u) * coverage) >> 8) & 0xff00u;
  return 0xff000000u | rb | g;
}

// All four channels scaled by coverage 0..256 (a premultiplied pixel stays valid).
constexpr Argb ScalePremultiplied(Argb pixel, std::uint32_t coverage)
{
  const std::uint32_t rb = (((pixel & 0xff00ffu) * coverage) >> 8) & 0xff00ffu;
  const std::uint32_t ag = ((((pixel >> 8) & 0xff00ffu) * coverage) >> 8) & 0xff00ffu;
  return (ag << 8) | rb;
}
