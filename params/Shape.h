#pragma once

#include <memory>

class IParam;

// Curve between a parameter's plain range and the normalised range 0..1 of hosts and editors.
class Shape
{
public:
  virtual ~Shape() = default;
  virtual std::unique_ptr<Shape> Clone() const = 0;
  // Called once the parameter's range is known.
  virtual void Init(const IParam&) {}
  // Code for editors: 0 linear, 1 exponential, 3 to 6 power curves.
  virtual int GetDisplayType() const = 0;
  virtual double NormalizedToValue(double normalized, const IParam& param) const = 0;
  virtual double ValueToNormalized(double value, const IParam& param) const = 0;

protected:
  Shape() = default;
  Shape(const Shape&) = default;
  Shape& operator=(const Shape&) = default;
};
