// Value access runs on the audio thread, where nothing may allocate.
#include <IParam.h>
#include <ShapeExp.h>
#include <ShapePowCurve.h>

#include "RealtimeProbe.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
// Control for the test below: if the probe could not see an allocation, the zero counts expected
// there would prove nothing.
TEST(AudioThreadAccess, CounterSeesAllocations)
{
  RealtimeProbe probe;
  // A hundred characters exceed the in-place buffer of common standard libraries, so building the
  // string needs the heap.
  const std::string text(100, 'x');
  EXPECT_GT(probe.Stop().allocations, 0) << text;
}

TEST(AudioThreadAccess, ValueOperationsDoNotAllocate)
{
  IParam linear, stepped, curve, exponential;
  linear.InitDouble("Mix", 50, 0, 100, 0.01, "%");
  stepped.InitInt("Steps", 2, 0, 8);
  curve.InitDouble("Curve", 10, 0, 100, 0.01, "", 0, "", ShapePowCurve{3});
  exponential.InitFrequency("Freq", 440, 20, 20000, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();

  // Started after the Init calls, so anything set-up allocates stays out of the counts.
  RealtimeProbe probe;
  double sum = 0;
  for (IParam* param : {&linear, &stepped, &curve, &exponential})
  {
    for (double input : {-1.0, 0.0, 0.3, 0.5, 1.0, 1e9, nan})
    {
      param->Set(input);
      param->SetNormalized(input);
      sum += param->Value() + param->GetNormalized() + param->ToNormalized(input) +
             param->FromNormalized(input) + param->Constrain(input) + param->GetDefault(true);
    }
    param->SetToDefault();
  }
  const RealtimeCounts counts = probe.Stop();
  EXPECT_EQ(counts.allocations, 0);
  EXPECT_EQ(counts.locks, 0);
  // A NaN among the added results would survive every later addition, so one check of the sum
  // covers them all.
  EXPECT_FALSE(std::isnan(sum));
}
} // namespace
