#pragma once

#include "Argb.h"

// The editor meter's scale: dBFS from -60 (empty) to 0 (full), linear in dB.
namespace MeterScale
{
constexpr double kFloorDb = -60.0;

// Fraction 0..1 of the bar lit by a linear peak (1.0 = 0 dBFS); the sign is ignored and a
// non-finite peak lights nothing.
double Fraction(float peak);
// The lit colour at `position` 0 (bottom) .. 1 (top) of the bar.
Argb LitColour(float position);
} // namespace MeterScale
