// run() allocates nothing, locks nothing and makes no system call, across every path the
// conformance scripts take: control changes, hostile values, bypass, in place, cycles above the
// maximum.
#include "RealtimeThread.h"
#include "Script.h"

#include <limits>
#include <string>

namespace lv2test
{
namespace
{
TEST(RealtimeRun, SeesAllocationsOfInstantiation)
{
  // The probe must see allocations inside the dlopened module, or zero counts around run()
  // would prove nothing.
  ASSERT_NE(ThePlugin(), nullptr);
  RealtimeCounts counts;
  {
    RealtimeProbe probe;
    Instance instance(48000.0, {true, 512});
    counts = probe.Stop();
    ASSERT_NE(instance.Get(), nullptr);
  }
  EXPECT_GE(counts.allocations, 1);
  EXPECT_GE(counts.locks, 1) << "instances are constructed under a mutex";
}

TEST(RealtimeRun, NoAllocationLockOrSystemCallInRun)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const bool inPlace : {false, true})
  {
    Instance instance(48000.0, {true, 512}, 4096);
    ASSERT_NE(instance.Get(), nullptr);
    instance.ConnectAudio(inPlace);
    instance.Activate();
    Signal signal;
    std::vector<float> left, right;
    signal.Next(4096, left, right);
    instance.Run(16); // first-call set-up of the rig itself

    const struct
    {
      int frames;
      const char* symbol;
      float value;
    } cycles[] = {{512, "resolution", 20.0f}, {513, "volume", 30.0f},
                  {4096, "downsample", nan},  {7, "mix", inf},
                  {1, "enabled", 0.0f},       {4096, "enabled", 1.0f},
                  {0, "gate_rate", 70.0f},    {512, "volume", -inf}};
    float* ports[std::size(cycles)];
    for (size_t i = 0; i < std::size(cycles); ++i)
      ports[i] = &instance.Control(cycles[i].symbol);
    const RealtimeCounts counts = RunWithoutSystemCalls(
        [&]
        {
          for (size_t i = 0; i < std::size(cycles); ++i)
          {
            const auto& cycle = cycles[i];
            *ports[i] = cycle.value;
            instance.FillInputs(left.data(), right.data(), cycle.frames);
            instance.Run(cycle.frames);
          }
        });
    instance.Deactivate();
    EXPECT_EQ(counts.allocations, 0) << (inPlace ? "in place" : "separate") << ", first from "
                                     << DescribeCaller(counts.firstAllocationCaller);
    EXPECT_EQ(counts.deallocations, 0);
    EXPECT_EQ(counts.locks, 0) << DescribeCaller(counts.firstLockCaller);
    EXPECT_TRUE(NoSystemCalls(counts)) << (inPlace ? "in place" : "separate");
  }
}
} // namespace
} // namespace lv2test
