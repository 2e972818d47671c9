/*
 * Checks how shapes map between the normalised range 0 to 1 and a parameter's real values. Single
 * tests pin known points of the power and exponential curves, a parameterised suite sends values
 * through ToNormalized and back through FromNormalized, and a custom shape shows that IParam works
 * through the Shape interface. InitDouble gives each parameter its own clone of the shape, so one
 * object can serve several parameters.
 */
#include <IParam.h>
#include <ShapeExp.h>
#include <ShapePowCurve.h>

#include "CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

namespace
{
TEST(ShapePowCurve, SquaresTheNormalisedValue)
{
  IParam param;
  param.InitDouble("p", 0, 0, 100, 0.01, "", 0, "", ShapePowCurve{2});
  // With exponent 2, 0.5 squared is 0.25, which is 25 on a range of 0 to 100.
  EXPECT_DOUBLE_EQ(param.FromNormalized(0.5), 25);
  EXPECT_DOUBLE_EQ(param.ToNormalized(25), 0.5);
  // Values outside the range clamp to the ends of 0 to 1.
  EXPECT_EQ(param.ToNormalized(-10), 0);
  EXPECT_EQ(param.ToNormalized(110), 1);
}

TEST(ShapePowCurve, DisplayTypeFollowsTheExponent)
{
  struct DisplayTypeCase
  {
    double exponent;
    int displayType;
  };
  // The pairs sit close to the limits between display types: 2.5 still gives 4 while 2.51 gives 6,
  // and 0.4 gives 3 while 0.39 gives 5.
  const DisplayTypeCase cases[] = {{3, 6}, {2.51, 6}, {2.5, 4}, {2, 4},   {1.51, 4}, {1.5, 0},
                                   {1, 0}, {0.67, 0}, {0.6, 3}, {0.4, 3}, {0.39, 5}, {0.1, 5}};
  for (const DisplayTypeCase& c : cases)
    EXPECT_EQ(ShapePowCurve{c.exponent}.GetDisplayType(), c.displayType) << c.exponent;
}

TEST(ShapeExp, ZeroMinimumUsesATinyLowerBound)
{
  IParam param;
  param.InitDouble("p", 1, 0, 1000, 0.01, "", 0, "", ShapeExp{});
  // An exponential curve cannot start at zero, so normalised 0 gives about 1e-8 and not the
  // minimum itself.
  EXPECT_NEAR(param.FromNormalized(0), 1e-8, 1e-20);
  EXPECT_DOUBLE_EQ(param.FromNormalized(1), 1000);
  EXPECT_EQ(param.ToNormalized(0), 0); // log(0) is minus infinity, clamped
}

TEST(ShapeExp, FrequencyMidpointIsTheGeometricMean)
{
  IParam param;
  param.InitFrequency("f", 1000, 20, 20000, 1);
  // The range spans three decades, so the midpoint is about 632.5, and 200, one decade above 20,
  // lies at one third.
  EXPECT_DOUBLE_EQ(param.FromNormalized(0.5), std::sqrt(20.0 * 20000.0));
  EXPECT_DOUBLE_EQ(param.ToNormalized(20), 0);
  EXPECT_DOUBLE_EQ(param.ToNormalized(20000), 1);
  EXPECT_DOUBLE_EQ(param.ToNormalized(200), 1.0 / 3.0);
}

TEST(ShapeExp, IsSetUpForEachParameterItIsClonedInto)
{
  // The scale and offset depend on the range, so they must be set in each clone. The const
  // prototype keeps 1.0 in both, and the second parameter is not affected by the first.
  const ShapeExp prototype;
  IParam low, high;
  low.InitDouble("low", 1, 1, 10, 0.01, "", 0, "", prototype);
  high.InitDouble("high", 100, 100, 10000, 0.01, "", 0, "", prototype);
  EXPECT_DOUBLE_EQ(low.FromNormalized(0.5), std::sqrt(10.0));
  EXPECT_NEAR(high.FromNormalized(0.5), 1000, 1e-9);
  EXPECT_EQ(prototype.scale, 1.0);
  EXPECT_EQ(prototype.offset, 1.0);
}

struct RoundTripCase
{
  const char* what;
  friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.what; }
  // Shared ownership keeps the case copyable although Shape is polymorphic.
  std::shared_ptr<Shape> shape;
  double minVal, maxVal, step;
  int flags;
};

class RoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(RoundTrip, ReturnsTheConstrainedValue)
{
  const RoundTripCase& c = GetParam();
  SCOPED_TRACE(c.what);
  IParam param;
  param.InitDouble("p", c.minVal, c.minVal, c.maxVal, c.step, "", c.flags, "", *c.shape);
  const double range = c.maxVal - c.minVal;
  // The fractions below 0 and above 1 test clamping: for -50 to 50, -0.5 gives -100, which must
  // come back as -50.
  for (double fraction : {-0.5, 0.0, 0.013, 0.25, 0.5, 0.77, 1.0, 1.5})
  {
    const double value = c.minVal + fraction * range;
    // Constrain supplies the expected value, so the round trip must agree with it on clamping and
    // on rounding to steps.
    const double expected = param.Constrain(value);
    // The tolerance grows with the range, to about 2e-5 for 20 to 20000.
    EXPECT_NEAR(param.FromNormalized(param.ToNormalized(value)), expected, 1e-9 * range)
        << "value " << value;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RoundTrip,
    testing::Values(
        RoundTripCase{"linear", std::make_shared<ShapeLinear>(), -50, 50, 0.01, 0},
        RoundTripCase{"linear stepped", std::make_shared<ShapeLinear>(), 0, 10, 1, kFlagStepped},
        RoundTripCase{"power curve", std::make_shared<ShapePowCurve>(3), 0, 100, 0.01, 0},
        RoundTripCase{"power curve below one", std::make_shared<ShapePowCurve>(0.3), 10, 20, 0.1,
                      0},
        RoundTripCase{"exponential", std::make_shared<ShapeExp>(), 20, 20000, 1, 0},
        RoundTripCase{"exponential stepped", std::make_shared<ShapeExp>(), 1, 64, 1, kFlagStepped}),
    CaseName<RoundTripCase>);

// A shape unknown to the library that reaches only half of the range at normalised 1. Its inverse
// does not clamp, so values in the upper half give results above 1 and leave the limiting to
// IParam.
class HalfShape final : public Shape
{
public:
  std::unique_ptr<Shape> Clone() const override { return std::make_unique<HalfShape>(*this); }
  int GetDisplayType() const override { return 0; }
  double NormalizedToValue(double normalized, const IParam& param) const override
  {
    return param.GetMin() + normalized * 0.5 * param.GetRange();
  }
  double ValueToNormalized(double value, const IParam& param) const override
  {
    return 2 * (value - param.GetMin()) / param.GetRange();
  }
};

TEST(ShapeIdentity, NamesTheShapeAndItsExponent)
{
  struct IdCase
  {
    std::shared_ptr<Shape> shape;
    int id;
    double value;
  };
  // The power curve alone reports its exponent; the others report 0. HalfShape defines no ID of
  // its own and gets 3, the ID of a custom shape.
  const IdCase cases[] = {{std::make_shared<ShapeLinear>(), 0, 0},
                          {std::make_shared<ShapePowCurve>(1.7), 1, 1.7},
                          {std::make_shared<ShapeExp>(), 2, 0},
                          {std::make_shared<HalfShape>(), 3, 0}};
  for (const IdCase& c : cases)
  {
    IParam param;
    param.InitDouble("p", 1, 1, 10, 0.01, "", 0, "", *c.shape);
    EXPECT_EQ(param.GetShapeID(), c.id);
    EXPECT_EQ(param.GetShapeValue(), c.value);
  }
}

TEST(ShapeIdentity, CustomShapeDrivesNormalisation)
{
  IParam param;
  param.InitDouble("p", 0, 0, 100, 0.01, "", 0, "", HalfShape{});
  EXPECT_DOUBLE_EQ(param.FromNormalized(1), 50);
  // The shape itself returns 2 * 80 / 100 = 1.6, which the parameter must limit to 1.
  EXPECT_EQ(param.ToNormalized(80), 1);
  EXPECT_DOUBLE_EQ(param.ToNormalized(25), 0.5);
}
} // namespace
