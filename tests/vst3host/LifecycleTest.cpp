// Initialise and terminate, buses and arrangements, processing setup, activation and the
// invalid orders of calls a careless host makes.
#include "HostRig.h"

#include <cmath>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace
{
// The same component object must survive a full terminate and initialize cycle and have its output
// bus again, as when a host reuses an instance instead of creating a new one.
TEST(Lifecycle, TerminateThenInitializeAgain)
{
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  EXPECT_EQ(plug->Component()->terminate(), kResultOk);
  EXPECT_EQ(plug->Component()->initialize(&TheHost()), kResultOk);
  EXPECT_GT(plug->Component()->getBusCount(kAudio, kOutput), 0);
  EXPECT_FALSE(plug->Parameters().empty());
}

// NewInstance hands out a component that is already initialised, so this call is the second one.
// It must be refused without registering the parameters again, so the count stays at six.
TEST(Lifecycle, BrackleRefusesASecondInitialize)
{
  REQUIRE_BRACKLE();
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  EXPECT_EQ(plug->Component()->initialize(&TheHost()), kResultFalse);
  EXPECT_EQ(plug->Parameters().size(), 6u);
}

TEST(Lifecycle, MainBusesHaveChannels)
{
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  ASSERT_GT(plug->Component()->getBusCount(kAudio, kOutput), 0);
  EXPECT_GT(plug->AudioBusChannels(kOutput, 0), 0);
}

TEST(Lifecycle, BrackleBuses)
{
  REQUIRE_BRACKLE();
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  IComponent* c = plug->Component();
  ASSERT_EQ(c->getBusCount(kAudio, kInput), 1);
  ASSERT_EQ(c->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
  EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);
  // Each direction has one audio bus, so index 0 is the only valid one; 99 and -1 probe both sides
  // of the range.
  BusInfo none{};
  EXPECT_NE(c->getBusInfo(kAudio, kOutput, 99, none), kResultOk);
  EXPECT_NE(c->getBusInfo(kAudio, kInput, -1, none), kResultOk);
  for (BusDirection d : {kInput, kOutput})
  {
    BusInfo info{};
    ASSERT_EQ(c->getBusInfo(kAudio, d, 0, info), kResultOk);
    EXPECT_EQ(vst3host::ToUtf8(info.name), d == kInput ? "Input" : "Output");
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.busType, kMain);
    // The mask isolates one bit, so other flags may be set without failing the test.
    EXPECT_EQ(info.flags & BusInfo::kDefaultActive, BusInfo::kDefaultActive);
    SpeakerArrangement arrangement = 0;
    EXPECT_EQ(plug->Processor()->getBusArrangement(d, 0, arrangement), kResultOk);
    EXPECT_EQ(arrangement, SpeakerArr::kStereo);
  }
  EXPECT_EQ(plug->Processor()->getLatencySamples(), 0u);
  EXPECT_EQ(plug->Processor()->getTailSamples(), 0u);
}

TEST(Lifecycle, BrackleBusArrangements)
{
  REQUIRE_BRACKLE();
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  EXPECT_EQ(plug->SetMainArrangement(2, 2), kResultOk);
  EXPECT_EQ(plug->SetMainArrangement(1, 2), kResultFalse);
  SpeakerArrangement two[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
  // The array has two entries, but the component has a single input bus; a proposal with too many
  // buses is refused even though each arrangement in it is stereo.
  EXPECT_EQ(plug->Processor()->setBusArrangements(two, 2, two, 1), kResultFalse);
  EXPECT_EQ(plug->AudioBusChannels(kInput, 0), 2);

  // A refused proposal leaves a working instance: the next block reconnects the buses.
  Rig rig;
  ASSERT_TRUE(rig.Start(kSample64));
  EXPECT_EQ(rig.plug->SetMainArrangement(1, 2), kResultFalse);
  rig.FeedSine(256);
  EXPECT_EQ(rig.Process(256), kResultOk);
  EXPECT_GT(rig.OutputPeak(256), 0.0);
}

// kSample32 is 0 and kSample64 is 1, so 2 and -1 lie just outside the valid values. Setup must
// refuse such a size too, because a host may skip the query. 64-bit support is optional and not
// checked here.
TEST(Lifecycle, SampleSizes)
{
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  EXPECT_EQ(plug->Processor()->canProcessSampleSize(kSample32), kResultOk);
  EXPECT_NE(plug->Processor()->canProcessSampleSize(2), kResultOk);
  EXPECT_NE(plug->Processor()->canProcessSampleSize(-1), kResultOk);
  EXPECT_NE(plug->Setup(48000.0, 512, 2), kResultOk);
}

TEST(Lifecycle, BrackleProcessesBothSampleSizes)
{
  REQUIRE_BRACKLE();
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  EXPECT_EQ(plug->Processor()->canProcessSampleSize(kSample64), kResultOk);
  EXPECT_EQ(plug->Setup(48000.0, 512, kSample64), kResultOk);
  // A second setup on an instance that is not active replaces the first, with a different rate,
  // block size and precision.
  EXPECT_EQ(plug->Setup(44100.0, 64, kSample32), kResultOk);
}

TEST(Lifecycle, BrackleRefusesBadSampleRatesAndBlockSizes)
{
  REQUIRE_BRACKLE();
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN and infinity need their own cases: a check such as rate <= 0 is false for both and would
  // let them through.
  for (double rate : {0.0, -48000.0, nan, inf})
    EXPECT_EQ(plug->Setup(rate, 512, kSample64), kResultFalse) << "sample rate " << rate;
  for (int32 block : {0, -1})
    EXPECT_EQ(plug->Setup(48000.0, block, kSample64), kResultFalse) << "block size " << block;
  // The instance still takes a good setup and processes with it.
  Rig rig;
  ASSERT_TRUE(rig.Start(kSample64));
  rig.FeedSine(512);
  EXPECT_EQ(rig.Process(512), kResultOk);
  EXPECT_LE(rig.OutputPeak(512), 1.0);
}

// Activation calls may be repeated or come without their partner. setActive must answer kResultOk
// each time, but setProcessing is only barred from kInternalError, since a plug-in may validly
// return kNotImplemented there. A block is processed after the doubled start and again after the
// doubled stop and restart, to show that the state is still usable.
TEST(Lifecycle, RepeatedAndUnbalancedActivation)
{
  Rig rig;
  ASSERT_TRUE(rig.Start(kSample32));
  IComponent* c = rig.plug->Component();
  IAudioProcessor* p = rig.plug->Processor();
  EXPECT_EQ(c->setActive(true), kResultOk);
  EXPECT_NE(p->setProcessing(true), kInternalError);
  rig.FeedSine(128);
  EXPECT_EQ(rig.Process(128), kResultOk);
  EXPECT_NE(p->setProcessing(false), kInternalError);
  EXPECT_NE(p->setProcessing(false), kInternalError);
  EXPECT_EQ(c->setActive(false), kResultOk);
  EXPECT_EQ(c->setActive(false), kResultOk);
  EXPECT_EQ(c->setActive(true), kResultOk);
  EXPECT_NE(p->setProcessing(true), kInternalError);
  rig.FeedSine(128);
  EXPECT_EQ(rig.Process(128), kResultOk);
  EXPECT_TRUE(std::isfinite(rig.OutputPeak(128)));
}

TEST(Lifecycle, SuspendAndResumeKeepsProcessing)
{
  Rig rig;
  ASSERT_TRUE(rig.Start(WidestSampleSize()));
  // The rate for the next cycle is set at the end of each one, so the blocks run at 48000, 96000
  // and 48000. The rig's own sampleRate stays 48000, so the 441 Hz sine is really 882 Hz in the
  // middle cycle; that doesn't matter, as only a non-zero peak is wanted.
  for (int cycle = 0; cycle < 3; ++cycle)
  {
    rig.FeedSine(512);
    EXPECT_EQ(rig.Process(512), kResultOk);
    EXPECT_GT(rig.OutputPeak(512), 0.0) << "cycle " << cycle;
    // VST 3 allows setupProcessing only while the component is inactive, so Stop has to come
    // before Setup and Start after it.
    rig.plug->Stop();
    // A suspended host may change the setup before it resumes.
    EXPECT_EQ(rig.plug->Setup(cycle % 2 ? 48000.0 : 96000.0, 512, rig.sampleSize), kResultOk);
    ASSERT_EQ(rig.plug->Start(), kResultOk);
  }
}

TEST(Lifecycle, BrackleProcessBeforeSetupOrActivationDoesNotCrash)
{
  REQUIRE_BRACKLE(); // zam-plugins crash here
  auto plug = NewInstance();
  ASSERT_TRUE(plug);
  plug->ActivateMainBuses();
  vst3host::ProcessBuffers buffers;
  // Only the host's buffers are prepared here; the plug-in has had neither Setup nor Start when
  // process is called.
  buffers.Prepare(plug->Component(), kSample32, 512, 48000.0);
  buffers.FillInputs(0.25);
  const tresult result = buffers.Process(plug->Processor(), 512);
  // Processing and refusing are both acceptable answers. Whichever is given, the output must hold
  // finite samples, so the loop below runs without looking at the result.
  EXPECT_TRUE(result == kResultOk || result == kResultFalse || result == kNotInitialized);
  for (int c = 0; c < buffers.OutputChannels(0); ++c)
    for (int i = 0; i < 512; ++i)
      EXPECT_TRUE(std::isfinite(buffers.Output(0, c, i)));
}
} // namespace
