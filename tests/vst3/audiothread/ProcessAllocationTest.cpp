// The process call on a real audio thread: no allocation, no lock and no system call, for the
// product and for the MIDI configuration, at both sample sizes, with automation, bypass and
// transport.
#include "BrackleInstance.h"
#include "RealtimeThread.h"
#include "TestPlugs.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace
{
// Everything the host prepares before the block; the audio thread only calls process.
template <typename Sample> struct PreparedBlock
{
  explicit PreparedBlock(int frames) : block(frames)
  {
    changes.Add(kResolution, 0, 0.2);
    changes.Add(kResolution, 30, 0.7);
    changes.Add(kMix, 10, 0.9);
    changes.Add(IPlugVST3ProcessorBase::kBypassParamID, 0, 0.0);
    context.state = ProcessContext::kPlaying | ProcessContext::kProjectTimeMusicValid;
    context.tempo = 120.0;
    block.data.inputParameterChanges = &changes;
    block.data.processContext = &context;
    block.data.inputEvents = &inEvents;
    block.data.outputEvents = &outEvents;
  }

  TestBlock<Sample> block;
  TestParamChanges changes;
  ProcessContext context{};
  TestEventList inEvents;
  TestEventList outEvents;
};

RealtimeCounts ProcessOnAudioThread(IAudioProcessor* processor, ProcessData& data, int nBlocks)
{
  return RunWithoutSystemCalls(
      [&]
      {
        for (int i = 0; i < nBlocks; ++i)
          processor->process(data);
      });
}
} // namespace

TEST(AudioThread, BrackleProcessesWithoutAllocatingLockingOrSystemCalls)
{
  for (int32 sampleSize : {kSample32, kSample64})
  {
    BrackleInstance instance;
    auto* processor = static_cast<IAudioProcessor*>(instance.plug);
    ProcessSetup setup = MakeSetup(48000.0, 512, sampleSize);
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    instance.component->setActive(true);
    processor->setProcessing(true);

    RealtimeCounts counts;
    if (sampleSize == kSample32)
    {
      PreparedBlock<float> prepared(512);
      counts = ProcessOnAudioThread(processor, prepared.block.data, 20);
    }
    else
    {
      PreparedBlock<double> prepared(512);
      // A block longer than the maximum is processed in pieces, still without allocating.
      PreparedBlock<double> longer(1500);
      counts = ProcessOnAudioThread(processor, prepared.block.data, 20);
      const RealtimeCounts more = ProcessOnAudioThread(processor, longer.block.data, 3);
      counts.allocations += more.allocations;
      counts.locks += more.locks;
      EXPECT_TRUE(NoSystemCalls(more)) << "longer than the maximum";
    }
    EXPECT_EQ(counts.allocations, 0) << sampleSize;
    EXPECT_EQ(counts.locks, 0) << sampleSize;
    EXPECT_TRUE(NoSystemCalls(counts)) << sampleSize;
    EXPECT_DOUBLE_EQ(instance.plug->GetParam(kResolution)->Value(), 70.0);

    // Bypassed blocks take the same care.
    PreparedBlock<float> bypassed(256);
    bypassed.changes.Add(IPlugVST3ProcessorBase::kBypassParamID, 0, 1.0);
    ProcessSetup single = MakeSetup(48000.0, 512, kSample32);
    ASSERT_EQ(processor->setupProcessing(single), kResultOk);
    const RealtimeCounts bypassCounts = ProcessOnAudioThread(processor, bypassed.block.data, 5);
    EXPECT_EQ(bypassCounts.allocations, 0);
    EXPECT_EQ(bypassCounts.locks, 0);
    EXPECT_TRUE(NoSystemCalls(bypassCounts));
    EXPECT_TRUE(instance.plug->GetBypassed());
    processor->setProcessing(false);
    instance.component->setActive(false);
  }
}

TEST(AudioThread, MidiPathsProcessWithoutAllocatingLockingOrSystemCalls)
{
  TestPlugOptions options;
  options.midiIn = true;
  options.midiOut = true;
  Owned<RecordingPlug> plug(new RecordingPlug(options));
  plug->midiThru = true;
  ASSERT_EQ(plug->initialize(nullptr), kResultOk);
  ActivateDefaultBuses(plug.ptr);
  ProcessSetup setup = MakeSetup(48000.0, 256);
  ASSERT_EQ(plug->setupProcessing(setup), kResultOk);

  PreparedBlock<float> prepared(256);
  prepared.changes.Add(0x10083, 5, 0.75);
  prepared.changes.Add(65538 + 1, 9, 0.5);
  for (int i = 0; i < 8; ++i)
  {
    Event e{};
    e.type = Event::kNoteOnEvent;
    e.sampleOffset = 200 - i * 20;
    e.noteOn.pitch = static_cast<int16>(60 + i);
    e.noteOn.velocity = 0.8f;
    prepared.inEvents.mEvents.push_back(e);
  }
  const uint8_t sysex[] = {0xF0, 0x42, 0xF7};
  plug->SendSysexMsgFromUI(ISysEx{0, 3, sysex});
  plug->SendMidiMsgFromUI(IMidiMsg{3, 0xC0, 5, 0});
  // The output list was reserved by the host before the block.
  const RealtimeCounts counts = ProcessOnAudioThread(plug.ptr, prepared.block.data, 1);
  EXPECT_EQ(counts.allocations, 0);
  EXPECT_EQ(counts.locks, 0);
  EXPECT_TRUE(NoSystemCalls(counts));
  // Two controller messages, eight notes and the editor's program change, all sent out
  // in offset order, and the editor's system-exclusive message.
  ASSERT_EQ(prepared.outEvents.mEvents.size(), 12u);
  for (size_t i = 1; i + 1 < prepared.outEvents.mEvents.size(); ++i)
    EXPECT_LE(prepared.outEvents.mEvents[i - 1].sampleOffset,
              prepared.outEvents.mEvents[i].sampleOffset);
  EXPECT_EQ(prepared.outEvents.mEvents.back().type, Event::kDataEvent);
  plug->terminate();
}
