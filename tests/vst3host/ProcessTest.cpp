// The process call at 32 and 64 bits: block sizes, missing lists and context, silence,
// parameter changes and bypass.
#include "HostRig.h"

#include <cmath>
#include <cstring>
#include <memory>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace
{
class Process : public testing::TestWithParam<int32>
{
protected:
  void SetUp() override
  {
    if (GetParam() == kSample64 &&
        NewInstance()->Processor()->canProcessSampleSize(kSample64) != kResultOk)
      GTEST_SKIP() << "no 64-bit processing";
  }
  Rig rig;
};

TEST_P(Process, VariableBlockSizesUpToAndBeyondTheAnnouncedMaximum)
{
  // Hosts announce a maximum and then send any size, some (wrongly) larger ones.
  ASSERT_TRUE(rig.Start(GetParam(), 512, 48000.0, 4096));
  for (int frames : {1, 7, 512, 0, 64, 513, 2048, 4096, 1, 333})
  {
    rig.FeedSine(frames);
    rig.buffers.FillOutputs(1e9);
    ASSERT_EQ(rig.Process(frames), kResultOk) << frames << " frames";
    const double peak = rig.OutputPeak(frames);
    EXPECT_LE(peak, 1.0) << frames << " frames: output not written or not finite";
  }
}

TEST_P(Process, ZeroFramesWithNullBuffersAndLists)
{
  ASSERT_TRUE(rig.Start(GetParam()));
  ProcessData& data = rig.buffers.Data();
  data.numSamples = 0;
  // Hosts flush parameters with a zero-frame call that carries no audio at all.
  ProcessData flush = data;
  flush.numInputs = 0;
  flush.numOutputs = 0;
  flush.inputs = nullptr;
  flush.outputs = nullptr;
  rig.buffers.InputChanges().Add(0, 0, 0.25);
  flush.inputParameterChanges = &rig.buffers.InputChanges();
  EXPECT_EQ(rig.plug->Processor()->process(flush), kResultOk);
  flush.inputParameterChanges = nullptr;
  flush.outputParameterChanges = nullptr;
  flush.processContext = nullptr;
  EXPECT_EQ(rig.plug->Processor()->process(flush), kResultOk);
  // Normal blocks still work after it.
  rig.FeedSine(256);
  EXPECT_EQ(rig.Process(256), kResultOk);
  EXPECT_LE(rig.OutputPeak(256), 1.0);
}

TEST_P(Process, NullParameterChangesAndContext)
{
  ASSERT_TRUE(rig.Start(GetParam()));
  ProcessData& data = rig.buffers.Data();
  data.inputParameterChanges = nullptr;
  data.outputParameterChanges = nullptr;
  data.processContext = nullptr;
  for (int block = 0; block < 4; ++block)
  {
    rig.FeedSine(512);
    EXPECT_EQ(rig.Process(512), kResultOk);
    EXPECT_LE(rig.OutputPeak(512), 1.0);
  }
}

TEST_P(Process, SilentInputGivesFiniteOutput)
{
  ASSERT_TRUE(rig.Start(GetParam()));
  rig.buffers.FillInputs(0.0);
  for (int block = 0; block < 20; ++block)
  {
    rig.buffers.FillOutputs(1e9);
    ASSERT_EQ(rig.Process(512), kResultOk);
    EXPECT_LE(rig.OutputPeak(512), 1.0);
  }
}

TEST_P(Process, InputAfterABlockWithoutInputBuffersIsNotReadFromTheOldBuffers)
{
  // A block with numInputs 0 must not read the previous block's buffers: the host may
  // have freed them (AddressSanitizer reports the read).
  ASSERT_TRUE(rig.Start(GetParam()));
  auto old = std::make_unique<vst3host::ProcessBuffers>();
  old->Prepare(rig.plug->Component(), GetParam(), 512, 48000.0);
  old->FillInputs(0.5);
  ASSERT_EQ(old->Process(rig.plug->Processor(), 512), kResultOk);
  old.reset();
  ProcessData& data = rig.buffers.Data();
  const int32 inputs = data.numInputs;
  data.numInputs = 0;
  data.inputs = nullptr;
  EXPECT_EQ(rig.Process(512), kResultOk);
  EXPECT_LE(rig.OutputPeak(512), 1.0);
  data.numInputs = inputs;
}

// --- BRACKLE's parameters and bypass through the process call ---------------------------

// Mix 100 % wet, full volume, no downsampling: the crusher output follows the input.
void SetPlain(Rig& rig, ParamID id, double plain, int32 offset = 0)
{
  rig.buffers.InputChanges().Add(id, offset, rig.plug->ToNormalized(id, plain));
}

TEST_P(Process, BrackleVolumeChangeTakesTheLastPointOfTheQueue)
{
  REQUIRE_BRACKLE();
  ASSERT_TRUE(rig.Start(GetParam()));
  auto& changes = rig.buffers.InputChanges();
  // Volume: 1 at offset 0, then 0 at offset 100; only the final value counts.
  changes.Add(4, 0, 1.0);
  changes.Add(4, 100, 0.0);
  for (int block = 0; block < 40; ++block)
  {
    rig.FeedSine(512);
    ASSERT_EQ(rig.Process(512), kResultOk);
  }
  EXPECT_LT(rig.OutputPeak(512), 1e-6) << "volume 0 did not silence the output";
  changes.Add(4, 0, 1.0);
  for (int block = 0; block < 40; ++block)
  {
    rig.FeedSine(512);
    ASSERT_EQ(rig.Process(512), kResultOk);
  }
  EXPECT_GT(rig.OutputPeak(512), 0.1);
}

TEST_P(Process, BrackleBypassPassesTheInputThrough)
{
  REQUIRE_BRACKLE();
  ASSERT_TRUE(rig.Start(GetParam()));
  SetPlain(rig, 0, 10.0); // coarse resolution: the effect audibly changes the input
  rig.FeedSine(512, 0.3);
  ASSERT_EQ(rig.Process(512), kResultOk);

  const auto bypassedBlockMatchesInput = [&](double bypassValue)
  {
    rig.buffers.InputChanges().Add(kBypassId, 0, bypassValue);
    rig.FeedSine(512, 0.3);
    EXPECT_EQ(rig.Process(512), kResultOk);
    double worst = 0.0;
    for (int c = 0; c < rig.buffers.OutputChannels(0); ++c)
      for (int i = 0; i < 512; ++i)
        worst = std::max(
            worst, std::fabs(rig.buffers.Output(0, c, i) -
                             (rig.buffers.Is64()
                                  ? rig.scratch[static_cast<size_t>(i)]
                                  : static_cast<float>(rig.scratch[static_cast<size_t>(i)]))));
    return worst;
  };
  EXPECT_EQ(bypassedBlockMatchesInput(1.0), 0.0) << "bypass must copy the input exactly";
  EXPECT_EQ(bypassedBlockMatchesInput(0.51), 0.0);
  EXPECT_GT(bypassedBlockMatchesInput(0.5), 1e-3) << "0.5 means not bypassed";
  // Bypass stays on without new changes.
  EXPECT_EQ(bypassedBlockMatchesInput(0.9), 0.0);
  rig.FeedSine(512, 0.3);
  ASSERT_EQ(rig.Process(512), kResultOk);
  double worst = 0.0;
  for (int i = 0; i < 512; ++i)
    worst = std::max(worst,
                     std::fabs(rig.buffers.Output(0, 0, i) - rig.scratch[static_cast<size_t>(i)]));
  EXPECT_LT(worst, 1e-6);
}

TEST_P(Process, BrackleIgnoresUnknownParameterIds)
{
  REQUIRE_BRACKLE();
  ASSERT_TRUE(rig.Start(GetParam()));
  auto& changes = rig.buffers.InputChanges();
  for (ParamID id : {5u, 999u, 65537u, 0x80000000u, 0xFFFFFFFFu})
    changes.Add(id, 0, 1.0);
  rig.FeedSine(512);
  EXPECT_EQ(rig.Process(512), kResultOk);
  EXPECT_LE(rig.OutputPeak(512), 1.0);
  // The saved state still holds the defaults.
  std::vector<char> state;
  ASSERT_TRUE(rig.plug->SaveState(state));
  const double defaults[5] = {50, 50, 0, 50, 100};
  ASSERT_EQ(state.size(), 44u);
  for (size_t i = 0; i < 5; ++i)
  {
    double v = 0.0;
    std::memcpy(&v, state.data() + i * 8, sizeof v);
    EXPECT_EQ(v, defaults[i]) << "parameter " << i;
  }
}

TEST_P(Process, BracklePrecisionsAgree)
{
  REQUIRE_BRACKLE();
  // The effect runs in double precision either way: 32-bit output is the 64-bit output
  // rounded to float, within float rounding of the input.
  Rig other;
  ASSERT_TRUE(other.Start(GetParam() == kSample64 ? kSample32 : kSample64));
  ASSERT_TRUE(rig.Start(GetParam()));
  double worst = 0.0;
  for (int block = 0; block < 8; ++block)
  {
    rig.FeedSine(512, 0.4);
    other.FeedSine(512, 0.4);
    ASSERT_EQ(rig.Process(512), kResultOk);
    ASSERT_EQ(other.Process(512), kResultOk);
    for (int i = 0; i < 512; ++i)
      worst =
          std::max(worst, std::fabs(rig.buffers.Output(0, 0, i) - other.buffers.Output(0, 0, i)));
  }
  EXPECT_LT(worst, 0.02) << "32- and 64-bit renders differ by more than a quantiser step";
}

INSTANTIATE_TEST_SUITE_P(Vst3, Process, testing::Values(kSample32, kSample64), PrecisionName);
} // namespace
