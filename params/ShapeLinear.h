/*
 * Declares the straight-line curve, which stores nothing of the range and so leaves Shape's empty
 * Init in place.
 */
#pragma once

#include "Shape.h"

class ShapeLinear final : public Shape
{
public:
  std::unique_ptr<Shape> Clone() const override;
  int GetDisplayType() const override { return 0; }
  double NormalizedToValue(double normalized, const IParam& param) const override;
  double ValueToNormalized(double value, const IParam& param) const override;
};
