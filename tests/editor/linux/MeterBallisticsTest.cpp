#include "MeterBallistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kFloor = -60, kFall = 20, kHold = 1500;

MeterBallistics Meter()
{
  MeterBallistics meter;
  meter.Configure({kFloor, kFall, kHold});
  return meter;
}

struct FallCase
{
  double peak;
  double afterMs;
  double levelDb; // expected
};

// Rises at once, falls by the fixed rate, disappears below the floor.
TEST(MeterBallistics, LevelRisesAtOnceAndFallsAtItsRate)
{
  const FallCase cases[] = {
      {1.0, 0, 0},      {1.0, 500, -10},     {0.5, 250, 20 * std::log10(0.5) - 5},
      {0.1, 1000, -40}, {1.0, 2999, -59.98}, {1.0, 3001, -INFINITY},
  };
  for (const FallCase& c : cases)
  {
    MeterBallistics meter = Meter();
    meter.Push(c.peak, 1000);
    meter.Advance(1000 + c.afterMs);
    if (std::isinf(c.levelDb))
    {
      EXPECT_LE(meter.LevelDb(), kFloor) << c.afterMs;
      EXPECT_EQ(meter.LevelFraction(), 0) << c.afterMs;
    }
    else
      EXPECT_NEAR(meter.LevelDb(), c.levelDb, 1e-9) << c.peak << " after " << c.afterMs;
  }
}

// The hold keeps the peak for its time, then falls, never below the level, and a louder
// peak replaces it at once.
TEST(MeterBallistics, HoldKeepsThePeakThenFalls)
{
  MeterBallistics meter = Meter();
  meter.Push(0.5, 0);
  const double peakDb = 20 * std::log10(0.5);
  for (double t = 100; t <= kHold; t += 100)
  {
    meter.Push(0.01, t);
    EXPECT_DOUBLE_EQ(meter.HoldDb(), peakDb) << t;
  }
  for (double t = kHold + 16; t < kHold + 3000; t += 16)
  {
    meter.Advance(t);
    EXPECT_LT(meter.HoldDb(), peakDb) << t;
    if (meter.LevelDb() > kFloor)
    {
      EXPECT_GE(meter.HoldDb(), meter.LevelDb()) << t;
    }
  }
  meter.Push(1.0, 5000);
  EXPECT_DOUBLE_EQ(meter.HoldDb(), 0);
}

// Advance says whether anything will still move; silence settles and stays settled.
TEST(MeterBallistics, SettlesAfterSilence)
{
  MeterBallistics meter = Meter();
  EXPECT_FALSE(meter.Advance(0));
  meter.Push(1.0, 0);
  EXPECT_TRUE(meter.Advance(1000));
  double t = 1000;
  while (meter.Advance(t) && t < 20000)
    t += 16;
  EXPECT_LT(t, kHold + (-kFloor / kFall) * 1000 + 100);
  EXPECT_EQ(meter.LevelFraction(), 0);
  EXPECT_EQ(meter.HoldFraction(), 0);
  meter.Push(0.0, t + 16);
  EXPECT_FALSE(meter.Advance(t + 32));
}

// Not-a-number readings are ignored; full scale or more latches the clip until it is taken.
TEST(MeterBallistics, ClipLatchesAndNaNIsIgnored)
{
  MeterBallistics meter = Meter();
  meter.Push(NAN, 0);
  EXPECT_FALSE(meter.TakeClipped());
  EXPECT_TRUE(std::isinf(meter.LevelDb()));
  meter.Push(0.99, 10);
  EXPECT_FALSE(meter.TakeClipped());
  meter.Push(-1.5, 20);
  meter.Push(0.1, 30);
  EXPECT_TRUE(meter.TakeClipped());
  EXPECT_FALSE(meter.TakeClipped());
  EXPECT_EQ(meter.LevelFraction(), 1);
}

// The bar's height on the track: linear in dB from the floor to 0 dBFS, in thousandths.
TEST(MeterBallistics, FractionIsLinearInDecibels)
{
  const std::pair<double, double> cases[] = {
      {1.0, 1},
      {std::pow(10, -30 / 20.0), 0.5},
      {std::pow(10, -15 / 20.0), 0.75},
      {std::pow(10, -59.99 / 20.0), 0},
      {std::pow(10, -70 / 20.0), 0},
      {0.0, 0},
      {std::pow(10, -20.0004 / 20.0), 0.667},
  };
  for (const auto& [peak, fraction] : cases)
  {
    MeterBallistics meter = Meter();
    meter.Push(peak, 0);
    EXPECT_DOUBLE_EQ(meter.LevelFraction(), fraction) << peak;
  }
}
} // namespace
