// Value access runs on the audio thread, where nothing may allocate.
#include <IParam.h>
#include <ShapeExp.h>
#include <ShapePowCurve.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <new>
#include <string>

namespace
{
thread_local bool gCounting = false;
thread_local int gAllocations = 0;

class AllocationCounter
{
public:
  AllocationCounter()
  {
    gAllocations = 0;
    gCounting = true;
  }
  ~AllocationCounter() { gCounting = false; }
  int Count() const { return gAllocations; }
};
} // namespace

void* operator new(std::size_t size)
{
  if (gCounting) ++gAllocations;
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept
{
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
  std::free(memory);
}

namespace
{
TEST(AudioThreadAccess, CounterSeesAllocations)
{
  AllocationCounter counter;
  const std::string text(100, 'x');
  EXPECT_GT(counter.Count(), 0) << text;
}

TEST(AudioThreadAccess, ValueOperationsDoNotAllocate)
{
  IParam linear, stepped, curve, exponential;
  linear.InitDouble("Mix", 50, 0, 100, 0.01, "%");
  stepped.InitInt("Steps", 2, 0, 8);
  curve.InitDouble("Curve", 10, 0, 100, 0.01, "", 0, "", ShapePowCurve{3});
  exponential.InitFrequency("Freq", 440, 20, 20000, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();

  AllocationCounter counter;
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
  EXPECT_EQ(counter.Count(), 0);
  EXPECT_FALSE(std::isnan(sum));
}
} // namespace
