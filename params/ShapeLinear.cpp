/*
 * Converts by simple proportion, reading the range from the parameter at each call: for -10 to 30,
 * normalised 0.25 gives 0.
 */
#include "ShapeLinear.h"

#include "IParam.h"

std::unique_ptr<Shape> ShapeLinear::Clone() const
{
  return std::make_unique<ShapeLinear>(*this);
}

double ShapeLinear::NormalizedToValue(double normalized, const IParam& param) const
{
  return param.GetMin() + normalized * param.GetRange();
}

double ShapeLinear::ValueToNormalized(double value, const IParam& param) const
{
  // An empty range gives 0/0 here; IParam::ToNormalized turns that NaN into 0.
  return (value - param.GetMin()) / param.GetRange();
}
