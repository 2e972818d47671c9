/*
 * Checks how a parameter turns arbitrary numbers into values it can hold: rounding to the step,
 * clamping to the range, replacing NaN and converting to and from the 0 to 1 scale. The larger
 * tables feed parameterised tests in which each row builds a fresh IParam through InitDouble, and
 * a row's text becomes its test name through CaseName. Single tests cover degenerate ranges,
 * defaults outside the range, and reads on one thread while another writes.
 */
#include <IParam.h>

#include "CaseName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <ostream>
#include <thread>

namespace
{
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ConstrainCase
{
  // Names the test through CaseName, so rows of one suite must differ in their letters or digits;
  // GoogleTest rejects duplicate names.
  const char* what;
  // GoogleTest finds this by argument-dependent lookup and prints the text in place of the
  // struct's raw bytes.
  friend void PrintTo(const ConstrainCase& c, std::ostream* os) { *os << c.what; }
  double minVal, maxVal, step;
  int flags;
  double input, expected;
};

class ConstrainTable : public testing::TestWithParam<ConstrainCase>
{
};

TEST_P(ConstrainTable, StepsThenClamps)
{
  const ConstrainCase& c = GetParam();
  SCOPED_TRACE(c.what);
  IParam param;
  // The minimum doubles as the default, so the default is in range and cannot disturb the case.
  param.InitDouble("p", c.minVal, c.minVal, c.maxVal, c.step, "", c.flags);
  EXPECT_EQ(param.Constrain(c.input), c.expected);
  param.Set(c.input);
  EXPECT_EQ(param.Value(), c.expected);
}

// Rounding works on multiples of the step counted from zero, not from the minimum: with minimum
// 0.5 and step 1, 3.4 gives 3, not 3.5. Clamping follows, so 0.4 rounds to 0 and is then raised to
// 0.5, a result off the grid. For the coarse step, 37.5 / 25 is 1.5, which rounds to 2 and gives
// 50.
INSTANTIATE_TEST_SUITE_P(
    Values, ConstrainTable,
    testing::Values(ConstrainCase{"rounds up to the step", 0.5, 10, 1, kFlagStepped, 0.6, 1},
                    ConstrainCase{"rounds to 0 then clamps", 0.5, 10, 1, kFlagStepped, 0.4, 0.5},
                    ConstrainCase{"grid counts from zero", 0.5, 10, 1, kFlagStepped, 3.4, 3},
                    ConstrainCase{"half goes up", -10, 10, 1, kFlagStepped, 2.5, 3},
                    ConstrainCase{"negative half goes down", -10, 10, 1, kFlagStepped, -2.5, -3},
                    ConstrainCase{"coarse step", 0, 100, 25, kFlagStepped, 37.5, 50},
                    ConstrainCase{"unstepped keeps the value", 0, 100, 1, 0, 3.37, 3.37},
                    ConstrainCase{"above the range", 0, 100, 0.01, 0, 150, 100},
                    ConstrainCase{"below the range", 0, 100, 0.01, 0, -0.5, 0},
                    ConstrainCase{"plus infinity", 0, 100, 1, 0, kInf, 100},
                    ConstrainCase{"minus infinity", 0, 100, 1, 0, -kInf, 0},
                    ConstrainCase{"stepped plus infinity", 0, 100, 1, kFlagStepped, kInf, 100},
                    ConstrainCase{"stepped minus infinity", 0, 100, 1, kFlagStepped, -kInf, 0},
                    ConstrainCase{"zero step is not rounded", 0, 10, 0, kFlagStepped, 3.3, 3.3}),
    CaseName<ConstrainCase>);

// A maximum less than one step above the minimum is replaced by minimum plus step: 5 to 2 with
// step 0.5 becomes 5 to 5.5. This keeps the width from being zero or negative.
TEST(InitDouble, RangeSpansAtLeastOneStep)
{
  IParam param;
  param.InitDouble("p", 0, 0, 0, 1);
  EXPECT_EQ(param.GetMax(), 1);
  param.InitDouble("p", 0, 5, 2, 0.5);
  EXPECT_EQ(param.GetMin(), 5);
  EXPECT_EQ(param.GetMax(), 5.5);
}

TEST(InitDouble, DefaultOutsideRangeIsKeptButValueIsClamped)
{
  IParam param;
  param.InitDouble("p", 150, 0, 100, 1);
  EXPECT_EQ(param.GetDefault(), 150);
  EXPECT_EQ(param.Value(), 100);
  EXPECT_EQ(param.GetDefault(true), 1);
  param.Set(20);
  // SetToDefault stores the default as it was given, without the clamp that Set and the initial
  // value go through, so Value returns 150 although the maximum is 100.
  param.SetToDefault();
  EXPECT_EQ(param.Value(), 150);
}

// NaN reaches parameters from hosts, typed text and corrupt state; it must never be stored.
struct NaNCase
{
  const char* what;
  friend void PrintTo(const NaNCase& c, std::ostream* os) { *os << c.what; }
  double defaultVal, minVal, maxVal, step;
  int flags;
  double expected;
};

class NaNInput : public testing::TestWithParam<NaNCase>
{
};

TEST_P(NaNInput, BecomesTheConstrainedDefault)
{
  const NaNCase& c = GetParam();
  SCOPED_TRACE(c.what);
  IParam param;
  param.InitDouble("p", c.defaultVal, c.minVal, c.maxVal, c.step, "", c.flags);
  EXPECT_EQ(param.Value(), c.expected) << "initial value";
  EXPECT_EQ(param.Constrain(kNaN), c.expected);
  EXPECT_EQ(param.FromNormalized(kNaN), c.expected);

  // Starting from the maximum shows that NaN replaces the old value instead of being ignored, in
  // the rows that expect something other than the maximum.
  param.Set(c.maxVal);
  param.Set(kNaN);
  EXPECT_EQ(param.Value(), c.expected) << "Set";
  param.Set(c.maxVal);
  param.SetNormalized(kNaN);
  EXPECT_EQ(param.Value(), c.expected) << "SetNormalized";

  // Both comparisons are false for NaN, so they demand a real number from 0 to 1 without fixing
  // which one.
  const double normalized = param.ToNormalized(kNaN);
  EXPECT_GE(normalized, 0.0);
  EXPECT_LE(normalized, 1.0);

  // Only NaN is ruled out here, because a default outside the range, such as 150, comes back
  // unclamped.
  param.SetToDefault();
  EXPECT_FALSE(std::isnan(param.Value())) << "SetToDefault";
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, NaNInput,
    testing::Values(NaNCase{"default in range", 40, 0, 100, 0.01, 0, 40},
                    NaNCase{"stepped default is rounded", 2.6, 0, 10, 1, kFlagStepped, 3},
                    NaNCase{"default above the range", 150, 0, 100, 1, 0, 100},
                    NaNCase{"default below the range", -5, 0, 100, 1, 0, 0},
                    NaNCase{"NaN default gives the minimum", kNaN, 10, 20, 1, 0, 10}),
    CaseName<NaNCase>);

TEST(Normalisation, ToNormalizedClampsOutsideTheRange)
{
  IParam param;
  param.InitDouble("p", 0, 10, 20, 0.1);
  EXPECT_EQ(param.ToNormalized(25), 1);
  EXPECT_EQ(param.ToNormalized(5), 0);
  EXPECT_EQ(param.ToNormalized(kInf), 1);
  EXPECT_EQ(param.ToNormalized(-kInf), 0);
  // (12.5 - 10) / (20 - 10) = 0.25.
  EXPECT_DOUBLE_EQ(param.ToNormalized(12.5), 0.25);
}

TEST(Normalisation, FromNormalizedConstrainsOutOfRangeInput)
{
  IParam param;
  param.InitDouble("p", 0, 0, 10, 1, "", kFlagStepped);
  EXPECT_EQ(param.FromNormalized(1.5), 10);
  EXPECT_EQ(param.FromNormalized(-0.5), 0);
  EXPECT_EQ(param.FromNormalized(0.25), 3); // 2.5 rounds away from zero
  // 0.44 maps to 4.4 and is rounded to 4 before it is stored, so reading back gives 0.4 and not
  // the 0.44 that was set.
  param.SetNormalized(0.44);
  EXPECT_EQ(param.Value(), 4);
  EXPECT_DOUBLE_EQ(param.GetNormalized(), 0.4);
}

struct PrecisionCase
{
  double step;
  int precision;
};

class PrecisionFromStep : public testing::TestWithParam<PrecisionCase>
{
};

// InitDouble derives the number of decimals from the step: 0.25 gives 2, since 0.25 * 100 is whole
// and 0.25 * 10 is not. The result stops at 6, as the step 1e-7 shows.
TEST_P(PrecisionFromStep, CountsDecimals)
{
  IParam param;
  param.InitDouble("p", 0, 0, 100, GetParam().step);
  EXPECT_EQ(param.GetDisplayPrecision(), GetParam().precision);
}

// 0.07 * 100 is not exactly 7 in double precision, so it falls through to 6.
INSTANTIATE_TEST_SUITE_P(Steps, PrecisionFromStep,
                         testing::Values(PrecisionCase{1, 0}, PrecisionCase{5, 0},
                                         PrecisionCase{0.5, 1}, PrecisionCase{0.1, 1},
                                         PrecisionCase{0.01, 2}, PrecisionCase{0.25, 2},
                                         PrecisionCase{0.001, 3}, PrecisionCase{0.00001, 5},
                                         PrecisionCase{0.07, 6}, PrecisionCase{1e-7, 6}));

// The writer alternates between 10 and 90.25, and the initial value is also 10, so a read before
// the first Set passes too.
TEST(Value, ConcurrentSetsAreNeverTorn)
{
  IParam param;
  param.InitDouble("p", 10, 0, 100, 0.01);
  std::atomic<bool> stop{false};
  std::atomic<bool> reading{false};
  std::thread writer(
      [&]
      {
        // Holds the writer back until the main thread is about to read; otherwise it could finish
        // all its sets first and leave seen at 0.
        while (!reading)
          std::this_thread::yield();
        for (int i = 0; i < 200000; ++i)
          param.Set(i % 2 ? 90.25 : 10);
        stop = true;
      });
  int seen = 0;
  reading = true;
  while (!stop)
  {
    const double value = param.Value();
    ASSERT_TRUE(value == 10 || value == 90.25) << value;
    ++seen;
  }
  writer.join();
  // Guards against a run in which the loop body was not entered and nothing was checked.
  EXPECT_GT(seen, 0);
}
} // namespace
