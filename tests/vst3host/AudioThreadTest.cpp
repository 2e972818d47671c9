// The audio path allocates nothing, locks nothing and makes no system call: every process()
// of the harness runs on a probed thread, in both precisions, with parameter changes,
// bypass, odd block sizes and missing lists.
#include "HostRig.h"
#include "RealtimeThread.h"

#include "pluginterfaces/vst/ivstcomponent.h"

#include <algorithm>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace
{
TEST(AudioThreadProbe, SeesAllocationsInsideTheModule)
{
  // Creating an instance allocates inside the dlopened module: the probe must see those,
  // or its zero counts around process() would prove nothing.
  void* object = nullptr;
  IPluginFactory* factory = TheModule().Factory(); // loads the module outside the probe
  const vst3host::ClassInfo& info = TheClass();
  RealtimeCounts counts;
  {
    RealtimeProbe probe;
    factory->createInstance(info.cid, IComponent::iid, &object);
    counts = probe.Stop();
  }
  ASSERT_NE(object, nullptr);
  static_cast<IComponent*>(object)->release();
  EXPECT_GE(counts.allocations, 1);
  const std::string module = TheModule().LibraryPath();
  const std::string leaf = module.substr(module.find_last_of('/') + 1);
  std::string callers;
  bool fromModule = false;
  for (long i = 0; i < std::min<long>(counts.allocations, RealtimeCounts::kCallers); ++i)
  {
    const std::string caller = DescribeCaller(counts.allocationCallers[i]);
    fromModule = fromModule || caller.find(leaf) != std::string::npos;
    callers += caller + "\n";
  }
  EXPECT_TRUE(fromModule) << "no allocation seen from " << leaf << "; callers:\n" << callers;
  // BRACKLE constructs instances under its creation mutex: the lock probe sees it.
  if (IsBrackle())
  {
    EXPECT_GE(counts.locks, 1) << "the creation mutex was not seen";
  }
}

class AudioThread : public testing::TestWithParam<int32>
{
protected:
  void SetUp() override
  {
    if (GetParam() == kSample64 &&
        NewInstance()->Processor()->canProcessSampleSize(kSample64) != kResultOk)
      GTEST_SKIP() << "no 64-bit processing";
  }

  // Runs one block on a probed thread and accumulates its counts.
  void Block(Rig& rig, int frames)
  {
    rig.FeedSine(frames);
    tresult result = kResultFalse;
    const RealtimeCounts counts = RunWithoutSystemCalls([&] { result = rig.Process(frames); });
    ASSERT_EQ(result, kResultOk);
    if (counts.allocations && !mTotal.allocations)
      mFirstAllocation = DescribeCaller(counts.firstAllocationCaller);
    if (counts.locks && !mTotal.locks) mFirstLock = DescribeCaller(counts.firstLockCaller);
    if (counts.systemCalls && !mTotal.systemCalls)
      mFirstSystemCall = NoSystemCalls(counts).message();
    mTotal.allocations += counts.allocations;
    mTotal.locks += counts.locks;
    mTotal.systemCalls += counts.systemCalls;
  }

  void ExpectClean()
  {
    EXPECT_EQ(mTotal.allocations, 0) << "first allocation from " << mFirstAllocation;
    EXPECT_EQ(mTotal.locks, 0) << "first lock from " << mFirstLock;
    EXPECT_EQ(mTotal.systemCalls, 0) << mFirstSystemCall;
  }

  RealtimeCounts mTotal;
  std::string mFirstAllocation;
  std::string mFirstLock;
  std::string mFirstSystemCall;
};

TEST_P(AudioThread, ProcessAllocatesNothingLocksNothingAndCallsNoSystem)
{
  Rig rig;
  ASSERT_TRUE(rig.Start(GetParam(), 512, 48000.0, 4096));
  const auto params = rig.plug->Parameters();
  // Warm-up block: first-time lazy work of the plug-in is allowed to happen here.
  Block(rig, 512);
  mTotal = {};
  for (int round = 0; round < 4; ++round)
    for (int frames : {512, 1, 7, 256, 4096, 0, 512})
    {
      int index = 0;
      for (const auto& p : params)
        if (!(p.flags & ParameterInfo::kIsReadOnly))
          rig.buffers.InputChanges().Add(p.id, frames ? (index++ * 13) % frames : 0,
                                         (round % 2) ? 0.2 : 0.8);
      Block(rig, frames);
    }
  ExpectClean();
}

TEST_P(AudioThread, BypassedAndListlessBlocksAllocateNothing)
{
  Rig rig;
  ASSERT_TRUE(rig.Start(GetParam()));
  Block(rig, 512);
  mTotal = {};
  if (const auto bypass = rig.plug->BypassParameter())
  {
    rig.buffers.InputChanges().Add(bypass->id, 0, 1.0);
    Block(rig, 512);
    Block(rig, 100);
    rig.buffers.InputChanges().Add(bypass->id, 0, 0.0);
    Block(rig, 512);
  }
  ProcessData& data = rig.buffers.Data();
  data.inputParameterChanges = nullptr;
  data.outputParameterChanges = nullptr;
  data.processContext = nullptr;
  Block(rig, 512);
  Block(rig, 3);
  ExpectClean();
}

INSTANTIATE_TEST_SUITE_P(Vst3, AudioThread, testing::Values(kSample32, kSample64), PrecisionName);
} // namespace
