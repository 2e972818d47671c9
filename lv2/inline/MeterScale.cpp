/*
 * Turns a linear peak into a share of a decibel scale, and a place on the bar into a colour mixed
 * from the two stops around it.
 */
#include "MeterScale.h"

#include "InlinePalette.h"

#include <cmath>
#include <iterator>

namespace MeterScale
{
double Fraction(float peak)
{
  const double magnitude = std::fabs(static_cast<double>(peak));
  if (!std::isfinite(magnitude) || magnitude <= 0.0) return 0.0;
  const double db = 20.0 * std::log10(magnitude);
  if (db <= kFloorDb) return 0.0;
  // A peak of 0.5 is about -6.02 dB, which lights 1 - 6.02 / 60, about 0.9.
  return db >= 0.0 ? 1.0 : 1.0 - db / kFloorDb;
}

Argb LitColour(float position)
{
  const auto& stops = InlinePalette::kMeterLit;
  if (position <= stops[0].position) return stops[0].colour;
  for (std::size_t i = 1; i < std::size(stops); ++i)
  {
    // The stops ascend, so the first one not below position closes the pair to mix.
    if (position > stops[i].position) continue;
    const float t =
        (position - stops[i - 1].position) / (stops[i].position - stops[i - 1].position);
    return MixOpaque(stops[i - 1].colour, stops[i].colour, static_cast<std::uint32_t>(t * 256.0f));
  }
  return stops[std::size(stops) - 1].colour;
}
} // namespace MeterScale
