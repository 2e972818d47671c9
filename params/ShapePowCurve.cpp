/*
 * Bends the range by a power: the normalised value raised to exponent is the share of the range
 * above the minimum. For 0 to 100 and exponent 2, 0.5 gives 25.
 */
#include "ShapePowCurve.h"

#include "IParam.h"

#include <cmath>

std::unique_ptr<Shape> ShapePowCurve::Clone() const
{
  return std::make_unique<ShapePowCurve>(*this);
}

int ShapePowCurve::GetDisplayType() const
{
  // The outer limits must be tested first, or an exponent of 3 would already match the 1.5 test.
  if (exponent > 2.5) return 6;
  if (exponent > 1.5) return 4;
  if (exponent < 0.4) return 5;
  if (exponent < 2.0 / 3.0) return 3;
  return 0;
}

double ShapePowCurve::NormalizedToValue(double normalized, const IParam& param) const
{
  return param.GetMin() + param.GetRange() * std::pow(normalized, exponent);
}

double ShapePowCurve::ValueToNormalized(double value, const IParam& param) const
{
  return std::pow((value - param.GetMin()) / param.GetRange(), 1.0 / exponent);
}
