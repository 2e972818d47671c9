/*
 * Exercises the component and processor side of the plug-in through its VST3 interfaces: buses,
 * speaker arrangements, processing setup, sample sizes, tail and resets. Tests of the real product
 * go through BrackleInstance, which handles creation and shutdown. Tests that count resets or need
 * another host context own a RecordingPlug and call initialize and terminate themselves. The
 * arrangement and setup tests also check what a refused call leaves in place.
 */
#include "BrackleInstance.h"
#include "SpeakerArrangements.h"
#include "TestPlugs.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

TEST(Component, InitializeCreatesStereoBusesAndIdentifiesTheHost)
{
  BrackleInstance instance(u"Bitwig Studio");
  ASSERT_EQ(instance.initialized, kResultOk);
  IComponent* component = instance.component;
  EXPECT_EQ(component->getBusCount(kAudio, BusDirections::kInput), 1);
  EXPECT_EQ(component->getBusCount(kAudio, BusDirections::kOutput), 1);
  EXPECT_EQ(component->getBusCount(kEvent, BusDirections::kInput), 0);
  EXPECT_EQ(component->getBusCount(kEvent, BusDirections::kOutput), 0);

  BusInfo info{};
  ASSERT_EQ(component->getBusInfo(kAudio, BusDirections::kInput, 0, info), kResultOk);
  EXPECT_EQ(std::u16string(info.name), u"Input");
  EXPECT_EQ(info.channelCount, 2);
  EXPECT_EQ(info.busType, kMain);
  EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
  ASSERT_EQ(component->getBusInfo(kAudio, BusDirections::kOutput, 0, info), kResultOk);
  EXPECT_EQ(std::u16string(info.name), u"Output");

  // The test host gives out its name through IHostApplication::getName, and "Bitwig Studio" has to
  // be recognised as kHostBitwig.
  EXPECT_EQ(instance.plug->GetHost(), kHostBitwig);
  // A second initialise while the host context is held is refused.
  EXPECT_EQ(component->initialize(&instance.host), kResultFalse);
}

TEST(Component, TerminateAndInitializeAgainRebuildBusesAndParameters)
{
  BrackleInstance instance;
  // One object is both component and controller, so a cast reaches the other interface. The count
  // of 6 is five parameters plus bypass.
  auto* controller = static_cast<IEditController*>(instance.plug);
  EXPECT_EQ(controller->getParameterCount(), 6);
  ASSERT_EQ(instance.component->terminate(), kResultOk);
  // Terminate has to drop buses and parameters. If they stayed, an initialise that adds its own
  // would end with 2 buses and 12 parameters.
  EXPECT_EQ(instance.component->getBusCount(kAudio, BusDirections::kInput), 0);
  EXPECT_EQ(controller->getParameterCount(), 0);
  ASSERT_EQ(instance.component->initialize(&instance.host), kResultOk);
  EXPECT_EQ(instance.component->getBusCount(kAudio, BusDirections::kOutput), 1);
  EXPECT_EQ(controller->getParameterCount(), 6);
}

TEST(Component, SpeakerArrangementFollowsTheChannelCount)
{
  // Channel counts with the speaker mask expected for each. A nonzero mask has one bit per
  // channel: 0x37 is binary 110111, five bits for five channels. Counts without an arrangement,
  // here 0, 11, 15 and 17, give 0.
  const std::pair<int, uint64> table[] = {{0, 0},          {1, 0x80000},
                                          {2, 0x3},        {3, 0x7},
                                          {4, 0xF00000},   {5, 0x37},
                                          {6, 0x3F},       {7, 0xF7},
                                          {8, 0x63F},      {9, 0x7C000F00000},
                                          {10, 0x300063F}, {11, 0},
                                          {15, 0},         {16, 0x3FFC000F00000},
                                          {17, 0}};
  for (const auto& [channels, mask] : table)
    EXPECT_EQ(static_cast<uint64>(SpeakerArrangementForChannelCount(channels)), mask) << channels;
}

TEST(Component, BusArrangementsMustMatchALayout)
{
  BrackleInstance instance;
  auto* processor = static_cast<IAudioProcessor*>(instance.plug);
  SpeakerArrangement stereo = SpeakerArr::kStereo;
  SpeakerArrangement mono = SpeakerArr::kMono;
  SpeakerArrangement twoStereo[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};

  EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
  // Each refused call departs from the accepted one in a single respect: a mono input, two input
  // buses in place of one, and a null array with a count of 1.
  EXPECT_EQ(processor->setBusArrangements(&mono, 1, &stereo, 1), kResultFalse);
  EXPECT_EQ(processor->setBusArrangements(twoStereo, 2, &stereo, 1), kResultFalse);
  EXPECT_EQ(processor->setBusArrangements(nullptr, 1, &stereo, 1), kResultFalse);

  // A refused proposal leaves the buses and disconnects every channel until the next block.
  SpeakerArrangement arrangement = 0;
  ASSERT_EQ(processor->getBusArrangement(BusDirections::kInput, 0, arrangement), kResultOk);
  EXPECT_EQ(arrangement, SpeakerArr::kStereo);
  EXPECT_FALSE(instance.plug->IsChannelConnected(ERoute::kInput, 0));
  EXPECT_FALSE(instance.plug->IsChannelConnected(ERoute::kOutput, 1));

  // One processed block connects the channels again: output 1 read false above and has to read
  // true after it.
  ProcessSetup setup = MakeSetup();
  ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
  TestBlock<float> block(64);
  processor->process(block.data);
  EXPECT_TRUE(instance.plug->IsChannelConnected(ERoute::kInput, 1));
  EXPECT_TRUE(instance.plug->IsChannelConnected(ERoute::kOutput, 1));
}

TEST(Component, ArdourAndMixbusProposalsAreTakenAsTheyStand)
{
  // Under these two host names a mono input with five output buses is answered with kResultOk,
  // although mono alone was refused in the test before. The bus still reports stereo and stays
  // connected, so the proposal is accepted without being applied.
  for (const char16_t* name : {u"Ardour", u"Mixbus"})
  {
    BrackleInstance instance(name);
    auto* processor = static_cast<IAudioProcessor*>(instance.plug);
    SpeakerArrangement mono = SpeakerArr::kMono;
    SpeakerArrangement five[5] = {SpeakerArr::k51, SpeakerArr::k51, SpeakerArr::k51,
                                  SpeakerArr::k51, SpeakerArr::k51};
    EXPECT_EQ(processor->setBusArrangements(&mono, 1, five, 5), kResultOk);
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ(processor->getBusArrangement(BusDirections::kOutput, 0, arrangement), kResultOk);
    EXPECT_EQ(arrangement, SpeakerArr::kStereo);
    EXPECT_TRUE(instance.plug->IsChannelConnected(ERoute::kInput, 1));
  }
}

TEST(Component, SetupProcessingRefusesWhatTheEffectCannotRunWith)
{
  Owned<RecordingPlug> plug(new RecordingPlug());
  ASSERT_EQ(plug->initialize(nullptr), kResultOk);
  ProcessSetup first = MakeSetup(44100.0, 256);
  ASSERT_EQ(plug->setupProcessing(first), kResultOk);
  // Taken after the first setup, so that resets made by that setup do not count against the
  // refused ones.
  const int resetsBefore = plug->resets;

  const double inf = std::numeric_limits<double>::infinity();
  // Each entry breaks one condition: a sample size that is neither kSample32 nor kSample64, a rate
  // that is zero, negative, NaN or infinite, or a block length that is zero, negative or the int32
  // maximum.
  const ProcessSetup refused[] = {
      MakeSetup(48000.0, 512, 2),
      MakeSetup(0.0),
      MakeSetup(-48000.0),
      MakeSetup(std::nan("")),
      MakeSetup(inf),
      MakeSetup(48000.0, 0),
      MakeSetup(48000.0, -1),
      MakeSetup(48000.0, std::numeric_limits<int32>::max()),
  };
  // Iterates by value because setupProcessing takes a non-const reference and the table is const.
  for (ProcessSetup setup : refused)
  {
    EXPECT_EQ(plug->setupProcessing(setup), kResultFalse)
        << setup.sampleRate << " " << setup.maxSamplesPerBlock << " " << setup.symbolicSampleSize;
  }
  // A refusal must come before any change: no reset, and the rate, block size and stored setup
  // remain those accepted first, 44100 Hz and 256 frames.
  EXPECT_EQ(plug->resets, resetsBefore);
  EXPECT_EQ(plug->GetSampleRate(), 44100.0);
  EXPECT_EQ(plug->GetBlockSize(), 256);
  EXPECT_EQ(plug->GetProcessSetup().sampleRate, 44100.0);

  ProcessSetup doubles = MakeSetup(96000.0, 1024, kSample64);
  EXPECT_EQ(plug->setupProcessing(doubles), kResultOk);
  EXPECT_EQ(plug->resets, resetsBefore + 1);
  EXPECT_EQ(plug->GetSampleRate(), 96000.0);
  EXPECT_EQ(plug->GetBlockSize(), 1024);
  plug->terminate();
}

TEST(Component, SampleSizesLatencyAndTail)
{
  Owned<RecordingPlug> plug(new RecordingPlug());
  EXPECT_EQ(plug->canProcessSampleSize(kSample32), kResultOk);
  EXPECT_EQ(plug->canProcessSampleSize(kSample64), kResultOk);
  EXPECT_EQ(plug->canProcessSampleSize(2), kResultFalse);
  EXPECT_EQ(plug->getLatencySamples(), 0u);
  EXPECT_EQ(plug->getTailSamples(), 0u);
  // VST3 marks an endless tail with the largest uint32, so the plug-in's own constant has to come
  // out as 0xFFFFFFFF. A finite tail such as 100 passes through unchanged.
  plug->SetTailSize(IPlugProcessor::kInfiniteTail);
  EXPECT_EQ(plug->getTailSamples(), 0xFFFFFFFFu);
  plug->SetTailSize(100);
  EXPECT_EQ(plug->getTailSamples(), 100u);
}

TEST(Component, StoppingProcessingResetsTheEffect)
{
  Owned<RecordingPlug> plug(new RecordingPlug());
  ASSERT_EQ(plug->initialize(nullptr), kResultOk);
  ProcessSetup setup = MakeSetup();
  ASSERT_EQ(plug->setupProcessing(setup), kResultOk);
  const int resets = plug->resets;
  EXPECT_EQ(plug->setActive(true), kResultOk);
  EXPECT_EQ(plug->setProcessing(true), kResultOk);
  // Activating and starting must not reset. The single extra reset belongs to
  // setProcessing(false), and it keeps the sample rate.
  EXPECT_EQ(plug->resets, resets);
  EXPECT_EQ(plug->setProcessing(false), kResultOk);
  EXPECT_EQ(plug->resets, resets + 1);
  EXPECT_EQ(plug->GetSampleRate(), 48000.0);
  EXPECT_EQ(plug->setActive(false), kResultOk);
  plug->terminate();
}

TEST(Component, ContextWithoutHostApplicationLeavesTheHostUnknown)
{
  Owned<RecordingPlug> plug(new RecordingPlug());
  // Serves as a context that is not a host: it answers queryInterface for IParameterChanges and
  // FUnknown alone, so the request for IHostApplication fails while the initialise still succeeds.
  TestParamChanges notAHost;
  ASSERT_EQ(plug->initialize(&notAHost), kResultOk);
  EXPECT_EQ(plug->GetHost(), kHostUninit);
  plug->terminate();
}
