#pragma once

#include "Shape.h"

class ShapeExp final : public Shape
{
public:
  std::unique_ptr<Shape> Clone() const override;
  // A minimum of 0 or below is replaced by 1e-8, since the curve cannot reach zero.
  void Init(const IParam& param) override;
  int GetDisplayType() const override { return 1; }
  double NormalizedToValue(double normalized, const IParam& param) const override;
  double ValueToNormalized(double value, const IParam& param) const override;

  double scale = 1.0;
  double offset = 1.0;
};
