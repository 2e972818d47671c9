// run() allocates nothing, locks nothing and makes no system call, across every path the
// conformance scripts take: control changes, hostile values, bypass, in place, cycles above the
// maximum.
#include "RealtimeThread.h"
#include "Script.h"

#include <limits>
#include <string>
#include <utility>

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
  // With the inline display's queue_draw too: run() feeds its throttle and calls the host.
  QueueDrawCounter draws;
  for (const auto& [inPlace, queueDraw] : {std::pair{false, false}, std::pair{true, false},
                                           std::pair{false, true}, std::pair{true, true}})
  {
    Instance instance(48000.0, {true, 512, queueDraw ? &draws.feature : nullptr}, 4096);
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
    EXPECT_EQ(counts.allocations, 0)
        << (inPlace ? "in place" : "separate") << (queueDraw ? ", queue_draw" : "")
        << ", first from " << DescribeCaller(counts.firstAllocationCaller);
    EXPECT_EQ(counts.deallocations, 0);
    EXPECT_EQ(counts.locks, 0) << DescribeCaller(counts.firstLockCaller);
    EXPECT_TRUE(NoSystemCalls(counts)) << (inPlace ? "in place" : "separate");
  }
  EXPECT_GT(draws.calls.load(), 0) << "the cycles must ask for pictures, or this proves nothing";
}
TEST(RealtimeRun, NoAllocationOrLockAnsweringScopeRequests)
{
  Instance instance(48000.0, {true, 512}, 4096);
  ASSERT_NE(instance.Get(), nullptr);
  instance.Activate();
  const LV2_URID request = Map((std::string(kPluginURI) + "#ScopeRequest").c_str());
  Signal signal;
  std::vector<float> left, right, silence(4096, 0.0f);
  signal.Next(4096, left, right);
  instance.Run(16);

  // Answered, several at once, held through silence, answered when sound returns, and
  // waiting on a notify buffer too small for the reply.
  const struct
  {
    int frames;
    int requests;
    bool silent;
    size_t notifyBytes;
  } cycles[] = {{512, 1, false, Instance::kAtomBytes},
                {513, 3, false, Instance::kAtomBytes},
                {4096, 1, true, Instance::kAtomBytes},
                {512, 1, true, Instance::kAtomBytes},
                {512, 1, true, Instance::kAtomBytes},
                {7, 0, false, Instance::kAtomBytes},
                {512, 1, false, 64},
                {0, 0, false, Instance::kAtomBytes}};
  RealtimeCounts counts;
  uint32_t notified = 0;
  {
    RealtimeProbe probe;
    for (const auto& cycle : cycles)
    {
      for (int r = 0; r < cycle.requests; ++r)
        instance.SendObject(request);
      instance.SetNotifyCapacity(cycle.notifyBytes);
      const std::vector<float>& l = cycle.silent ? silence : left;
      const std::vector<float>& r = cycle.silent ? silence : right;
      instance.FillInputs(l.data(), r.data(), cycle.frames);
      instance.Run(cycle.frames);
      notified += instance.Notify().atom.size > sizeof(LV2_Atom_Sequence_Body) ? 1 : 0;
    }
    counts = probe.Stop();
  }
  instance.Deactivate();
  EXPECT_EQ(notified, 6u) << "the cycles must answer requests, or this proves nothing";
  EXPECT_EQ(counts.allocations, 0) << DescribeCaller(counts.firstAllocationCaller);
  EXPECT_EQ(counts.deallocations, 0);
  EXPECT_EQ(counts.locks, 0) << DescribeCaller(counts.firstLockCaller);
}
} // namespace
} // namespace lv2test
