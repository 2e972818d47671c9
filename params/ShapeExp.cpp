/*
 * Spreads the range evenly in logarithms. Init must run first, as both conversions use its offset
 * and scale: for 20 to 20000, normalised 0.5 gives about 632.5.
 */
#include "ShapeExp.h"

#include "IParam.h"

#include <cmath>

std::unique_ptr<Shape> ShapeExp::Clone() const
{
  return std::make_unique<ShapeExp>(*this);
}

void ShapeExp::Init(const IParam& param)
{
  const double lower = param.GetMin() > 0.0 ? param.GetMin() : 1e-8;
  offset = std::log(lower);
  scale = std::log(param.GetMax() / lower);
}

double ShapeExp::NormalizedToValue(double normalized, const IParam&) const
{
  return std::exp(normalized * scale + offset);
}

double ShapeExp::ValueToNormalized(double value, const IParam&) const
{
  return (std::log(value) - offset) / scale;
}
