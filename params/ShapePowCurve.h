/*
 * Declares the power curve, whose only state is its exponent; the range is taken from the
 * parameter passed to each conversion.
 */
#pragma once

#include "Shape.h"

class ShapePowCurve final : public Shape
{
public:
  explicit ShapePowCurve(double curveExponent) : exponent(curveExponent) {}

  std::unique_ptr<Shape> Clone() const override;
  int GetDisplayType() const override;
  double NormalizedToValue(double normalized, const IParam& param) const override;
  double ValueToNormalized(double value, const IParam& param) const override;

  /* Must not be 0, since ValueToNormalized divides by it. */
  double exponent;
};
