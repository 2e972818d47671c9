/*
 * Runs single blocks through process and checks what the plug takes from the host's data:
 * parameter queues, bypass, transport, render mode, sample size and bus activation. The fixture
 * tests use a started RecordingPlug, whose recorded fields tell what last reached the effect. A
 * plug lives for one whole test, so values kept from an earlier block are part of what is checked.
 * The last two tests build their own instances, because they need the real product or another
 * channel layout, and must therefore call setupProcessing themselves before the first block.
 */
#include "BrackleInstance.h"
#include "SetUpPlugTest.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace
{
class ProcessTest : public SetUpPlugTest
{
protected:
  ProcessTest() : SetUpPlugTest({}, true) {}
};
} // namespace

TEST_F(ProcessTest, OnlyTheLastPointOfEachQueueCounts)
{
  TestParamChanges changes;
  // Two points for one parameter in one block. Only 0.8 at sample 100 may take effect, which on
  // this parameter's scale is 80; the 0.2 at sample 0 is skipped.
  changes.Add(1, 0, 0.2);
  changes.Add(1, 100, 0.8);
  TestBlock<float> block(128);
  block.data.inputParameterChanges = &changes;
  EXPECT_EQ(plug->process(block.data), kResultOk);
  EXPECT_DOUBLE_EQ(plug->GetParam(1)->Value(), 80.0);
  EXPECT_EQ(plug->lastHostParam, 1);
  EXPECT_EQ(plug->lastHostOffset, 100);
  // The value is in place before the block's audio runs.
  EXPECT_DOUBLE_EQ(plug->lastHostValue, 80.0);
  EXPECT_EQ(plug->blocks, 1);
}

TEST_F(ProcessTest, BypassAboveHalfPassesTheInputThrough)
{
  struct Case
  {
    double value;
    bool bypassed;
  };
  // The limit is strict: exactly 0.5 is still off and 0.51 is on. The order matters too, since the
  // same plug is switched on, off and on again.
  for (const Case c : {Case{0.5, false}, Case{0.51, true}, Case{0.0, false}, Case{1.0, true}})
  {
    TestParamChanges changes;
    // The point sits at sample 3, but the switch holds for the whole block: the effect is not run
    // at all while bypassed.
    changes.Add(IPlugVST3ProcessorBase::kBypassParamID, 3, c.value);
    TestBlock<float> block(64);
    block.data.inputParameterChanges = &changes;
    // The counter runs on through all four cases, so each one compares against its value just
    // before the block.
    const int blocksBefore = plug->blocks;
    plug->process(block.data);
    EXPECT_EQ(plug->GetBypassed(), c.bypassed) << c.value;
    EXPECT_EQ(plug->GetBypassedShared(), c.bypassed) << c.value;
    EXPECT_EQ(plug->blocks, blocksBefore + (c.bypassed ? 0 : 1)) << c.value;
    if (c.bypassed)
    {
      EXPECT_EQ(block.out[0], block.in[0]);
      EXPECT_EQ(block.out[1], block.in[1]);
    }
  }
}

TEST_F(ProcessTest, ProgramListAndUnknownIDsAreIgnored)
{
  TestParamChanges changes;
  changes.Add(IPlugVST3ProcessorBase::kPresetParamID, 0, 1.0);
  // The plug's own parameters are 0 to 2, so 3 is the first number past the end. The next ID has
  // its top bit set and would turn negative as a signed 32-bit number, where a check of the upper
  // bound alone would let it pass.
  changes.Add(3, 0, 1.0);
  changes.Add(0x80000001u, 0, 1.0);
  TestBlock<double> block(32);
  block.data.inputParameterChanges = &changes;
  // The block holds doubles, so the plug has to be switched from the fixture's setup to 64-bit
  // samples before process sees it.
  ProcessSetup setup = MakeSetup(48000.0, 256, kSample64);
  ASSERT_EQ(plug->setupProcessing(setup), kResultOk);
  plug->process(block.data);
  // The value -1 means that no host parameter was reported to the effect.
  EXPECT_EQ(plug->lastHostParam, -1);
  EXPECT_FALSE(plug->GetBypassed());
  EXPECT_EQ(plug->nMidi, 0u);
  for (int i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(plug->GetParam(i)->Value(), 50.0);
}

TEST_F(ProcessTest, TransportComesFromTheLastContextSeen)
{
  TestBlock<float> block(16);
  // This block has no context yet, so the getters show their starting values: tempo 0, position -1
  // and a 0/0 time signature.
  plug->process(block.data);
  EXPECT_EQ(plug->GetTempo(), 0.0);
  EXPECT_EQ(plug->GetSamplePos(), -1.0);
  EXPECT_EQ(plug->GetTransportInfo().mNumerator, 0);
  EXPECT_EQ(plug->GetTransportInfo().mDenominator, 0);

  ProcessContext context{};
  // Neither the tempo nor the time signature is flagged as valid here, and the tempo of 133 is
  // still expected to come through.
  context.state = ProcessContext::kPlaying | ProcessContext::kProjectTimeMusicValid;
  context.tempo = 133.0;
  context.projectTimeSamples = 4800;
  context.projectTimeMusic = 2.5;
  context.timeSigNumerator = 7;
  context.timeSigDenominator = 8;
  block.data.processContext = &context;
  plug->process(block.data);
  EXPECT_EQ(plug->GetTempo(), 133.0);
  EXPECT_EQ(plug->GetSamplePos(), 4800.0);
  EXPECT_EQ(plug->GetPPQPos(), 2.5);
  EXPECT_TRUE(plug->GetTransportIsRunning());
  EXPECT_FALSE(plug->GetTransportInfo().mTransportLoopEnabled);

  // Without a context the previous one stays; without the valid flag the position is -1.
  block.data.processContext = nullptr;
  plug->process(block.data);
  EXPECT_EQ(plug->GetTempo(), 133.0);
  // The assignment replaces all the flags, so playing and the valid position are cleared in the
  // same step that turns the loop on. The position fields still hold 4800 and 2.5; only the
  // missing flag makes the position read -1.
  context.state = ProcessContext::kCycleActive;
  block.data.processContext = &context;
  plug->process(block.data);
  EXPECT_EQ(plug->GetSamplePos(), -1.0);
  EXPECT_FALSE(plug->GetTransportIsRunning());
  EXPECT_TRUE(plug->GetTransportInfo().mTransportLoopEnabled);
}

TEST_F(ProcessTest, OfflineModeComesFromTheStoredSetup)
{
  ProcessSetup setup = MakeSetup();
  setup.processMode = kOffline;
  ASSERT_EQ(plug->setupProcessing(setup), kResultOk);
  TestBlock<float> block(16);
  // The block contradicts the setup on purpose: the mode given to setupProcessing decides, and the
  // one in the block does not.
  block.data.processMode = kRealtime;
  plug->process(block.data);
  EXPECT_TRUE(plug->GetRenderingOffline());
}

// The product itself at both sample sizes: the same settings give the same samples, the
// single-precision block being the double one rounded to float.
TEST(BrackleProcess, SingleAndDoublePrecisionBlocksAgree)
{
  // Two instances, because the sample size belongs to an instance's setup and a second run on the
  // same one would start from whatever the first left behind.
  BrackleInstance single;
  BrackleInstance doubled;
  auto* p32 = static_cast<IAudioProcessor*>(single.plug);
  auto* p64 = static_cast<IAudioProcessor*>(doubled.plug);
  ProcessSetup setup32 = MakeSetup(48000.0, 512, kSample32);
  ProcessSetup setup64 = MakeSetup(48000.0, 512, kSample64);
  ASSERT_EQ(p32->setupProcessing(setup32), kResultOk);
  ASSERT_EQ(p64->setupProcessing(setup64), kResultOk);

  TestBlock<float> block32(512);
  TestBlock<double> block64(512);
  // Every float has an exact double, so both instances start from identical input and any
  // difference comes from the processing.
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < 512; ++i)
      block64.in[c][i] = static_cast<double>(block32.in[c][i]);
  p32->process(block32.data);
  p64->process(block64.data);

  // Two silent or untouched outputs would also agree, so the loop gathers proof that the effect
  // did something.
  bool changed = false;
  double energy = 0.0;
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < 512; ++i)
    {
      // No tolerance: the single-precision path must compute in double and round once at the end,
      // or the last bits would differ.
      EXPECT_EQ(block32.out[c][i], static_cast<float>(block64.out[c][i])) << c << " " << i;
      changed = changed || block64.out[c][i] != block64.in[c][i];
      energy += block64.out[c][i] * block64.out[c][i];
    }
  EXPECT_TRUE(changed) << "the effect left the signal untouched";
  EXPECT_GT(energy, 1.0) << "the effect's output is silent";
}

TEST(SidechainProcess, AuxInputConnectsOnlyWhileItsBusIsActive)
{
  TestPlugOptions options;
  // Two main and two sidechain input channels, then two outputs. Input channels 0 and 1 are the
  // main bus, 2 and 3 the sidechain.
  options.channelIO = "2.2-2";
  Owned<RecordingPlug> plug(new RecordingPlug(options));
  ASSERT_EQ(plug->initialize(nullptr), kResultOk);
  ActivateDefaultBuses(plug.ptr);
  ASSERT_EQ(plug->getBusCount(kAudio, BusDirections::kInput), 2);
  BusInfo aux{};
  ASSERT_EQ(plug->getBusInfo(kAudio, BusDirections::kInput, 1, aux), kResultOk);
  EXPECT_EQ(aux.busType, kAux);
  // No flags means the bus is not active by default, which is why the first block below finds it
  // unconnected.
  EXPECT_EQ(aux.flags, 0u);
  ProcessSetup setup = MakeSetup(48000.0, 64);
  ASSERT_EQ(plug->setupProcessing(setup), kResultOk);

  TestBlock<float> main(64);
  TestBlock<float> side(64);
  // These are copies of the bus structures, but their channel pointers still lead into main and
  // side, so both blocks must stay alive.
  AudioBusBuffers inputs[2] = {main.inBus, side.inBus};
  main.data.inputs = inputs;
  main.data.numInputs = 2;

  // Buffers for both buses are handed over in all three calls. Only activateBus changes between
  // them, so it alone decides the connection.
  plug->process(main.data);
  EXPECT_FALSE(plug->GetSidechainActive());
  EXPECT_FALSE(plug->IsChannelConnected(ERoute::kInput, 2));

  plug->activateBus(kAudio, BusDirections::kInput, 1, true);
  plug->process(main.data);
  EXPECT_TRUE(plug->GetSidechainActive());
  EXPECT_TRUE(plug->IsChannelConnected(ERoute::kInput, 2));
  EXPECT_TRUE(plug->IsChannelConnected(ERoute::kInput, 3));

  plug->activateBus(kAudio, BusDirections::kInput, 1, false);
  plug->process(main.data);
  EXPECT_FALSE(plug->GetSidechainActive());
  EXPECT_FALSE(plug->IsChannelConnected(ERoute::kInput, 2));
  // Switching the sidechain off must leave the main bus connected.
  EXPECT_TRUE(plug->IsChannelConnected(ERoute::kInput, 1));
  plug->terminate();
}
