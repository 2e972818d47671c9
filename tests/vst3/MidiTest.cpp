// The MIDI paths, built and driven with a configuration that takes MIDI in and sends it out
// (the product itself has neither).
#include "CCNames.h"
#include "IMidiQueueBase.h"
#include "SetUpPlugTest.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace
{
TestPlugOptions MidiOptions()
{
  TestPlugOptions options;
  options.midiIn = true;
  options.midiOut = true;
  return options;
}

class MidiTest : public SetUpPlugTest
{
protected:
  // Passing false leaves the plug initialised and set up but without the setActive and
  // setProcessing calls, so these tests run process on an instance that was never started.
  MidiTest() : SetUpPlugTest(MidiOptions(), false) {}

  // Each pointer may be null, which stands for a host that passes no such list. The block is new
  // on every call, so whatever carries over from one call to the next is held by the plug itself.
  // Keep nFrames within the 256 that SetUp announces.
  void Process(IParameterChanges* changes, IEventList* in, IEventList* out, int nFrames = 64)
  {
    TestBlock<float> block(nFrames);
    block.data.inputParameterChanges = changes;
    block.data.inputEvents = in;
    block.data.outputEvents = out;
    plug->process(block.data);
  }
};

// The channel is fixed at 2 so that it shows up in the status byte: a note on must arrive as 0x90
// | 2 = 0x92.
Event NoteOn(int offset, int16 pitch, float velocity)
{
  Event e{};
  e.type = Event::kNoteOnEvent;
  e.sampleOffset = offset;
  e.noteOn.channel = 2;
  e.noteOn.pitch = pitch;
  e.noteOn.velocity = velocity;
  return e;
}
} // namespace

TEST_F(MidiTest, EventBusesUnitsAndControllerParametersExist)
{
  EXPECT_EQ(plug->getBusCount(kEvent, BusDirections::kInput), 1);
  EXPECT_EQ(plug->getBusCount(kEvent, BusDirections::kOutput), 1);
  BusInfo info{};
  ASSERT_EQ(plug->getBusInfo(kEvent, BusDirections::kInput, 0, info), kResultOk);
  EXPECT_EQ(std::u16string(info.name), u"MIDI Input");
  EXPECT_EQ(info.channelCount, 1);

  ASSERT_EQ(plug->getUnitCount(), 3);
  UnitInfo unit{};
  // Index and ID differ by one here: index 1 holds unit 2 and index 2 holds unit 3. The channel
  // unit hangs below the CC unit, not below the root.
  ASSERT_EQ(plug->getUnitInfo(1, unit), kResultOk);
  EXPECT_EQ(std::u16string(unit.name), u"MIDI CCs");
  EXPECT_EQ(unit.id, 2);
  EXPECT_EQ(unit.parentUnitId, kRootUnitId);
  ASSERT_EQ(plug->getUnitInfo(2, unit), kResultOk);
  EXPECT_EQ(std::u16string(unit.name), u"CH1");
  EXPECT_EQ(unit.id, 3);
  EXPECT_EQ(unit.parentUnitId, 2);

  // Bypass, three parameters, 130 controllers.
  EXPECT_EQ(plug->getParameterCount(), 134);
  ParameterInfo param{};
  // A controller's ID is 65538 (0x10002) plus its number. Volume is 7, giving 65545; aftertouch is
  // 128, giving 0x10082; pitch bend is 129, giving 0x10083. Numbers 0 to 129 make up the 130
  // controllers counted above.
  ASSERT_EQ(plug->getParameterInfoByTag(65538 + 7, param), kResultOk);
  EXPECT_EQ(std::u16string(param.title), u"MainVolume");
  EXPECT_EQ(param.flags, 0);
  EXPECT_EQ(param.unitId, 3);
  ASSERT_EQ(plug->getParameterInfoByTag(0x10083, param), kResultOk);
  EXPECT_EQ(std::u16string(param.title), u"Pitch Bend");
  EXPECT_EQ(param.defaultNormalizedValue, 0.5);
  ASSERT_EQ(plug->getParameterInfoByTag(0x10082, param), kResultOk);
  EXPECT_EQ(std::u16string(param.title), u"Channel Aftertouch");

  EXPECT_STREQ(CCNameStr(3), "Contr. 3");
  // The comparison is exact, so the trailing space is part of the expected name.
  EXPECT_STREQ(CCNameStr(66), "Sostenuto ");
  EXPECT_STREQ(CCNameStr(79), "SoundCont 10");
  EXPECT_STREQ(CCNameStr(127), "PolyModeOn");
}

TEST_F(MidiTest, ControllerAssignmentIgnoresWhetherParametersExist)
{
  ParamID id = 0;
  EXPECT_EQ(plug->getMidiControllerAssignment(0, 0, 7, id), kResultOk);
  EXPECT_EQ(id, 65545u);
  EXPECT_EQ(plug->getMidiControllerAssignment(0, 0, kPitchBend, id), kResultOk);
  EXPECT_EQ(id, 0x10083u);
  // The arguments are bus, channel, controller. Only bus 0 with channel 0 maps here, so moving
  // either one to 1 is refused for a controller that was accepted above.
  EXPECT_EQ(plug->getMidiControllerAssignment(1, 0, 7, id), kResultFalse);
  EXPECT_EQ(plug->getMidiControllerAssignment(0, 1, 7, id), kResultFalse);
}

TEST_F(MidiTest, ControllerParametersBecomeMidiMessages)
{
  struct Case
  {
    ParamID id;
    double value;
    uint8_t status, data1, data2;
  };
  // Pitch bend spreads over 14 bits, low seven first: 0.5 is 8192, or 64 * 128 + 0, hence 0 and
  // 64, while 1.0 stops at 16383, hence 127 and 127. Controllers truncate: 0.5 * 127 = 63.5
  // becomes 63. Aftertouch has a single data byte, so its value sits in data1.
  const Case cases[] = {
      {0x10083, 0.5, 0xE0, 0, 64},   {0x10083, 1.0, 0xE0, 127, 127},
      {0x10083, 0.0, 0xE0, 0, 0},    {0x10082, 1.0, 0xD0, 127, 0},
      {65538 + 7, 0.5, 0xB0, 7, 63}, {65538 + 64, 1.0, 0xB0, 64, 127},
  };
  for (const Case& c : cases)
  {
    // One plug serves the whole table, so the count restarts for each case; the check for exactly
    // one message depends on it.
    plug->nMidi = 0;
    TestParamChanges changes;
    changes.Add(c.id, 17, c.value);
    Process(&changes, nullptr, nullptr);
    ASSERT_EQ(plug->nMidi, 1u) << c.id;
    const IMidiMsg& msg = plug->midi[0];
    EXPECT_EQ(msg.mOffset, 17);
    EXPECT_EQ(msg.mStatus, c.status) << c.id << " " << c.value;
    EXPECT_EQ(msg.mData1, c.data1) << c.id << " " << c.value;
    EXPECT_EQ(msg.mData2, c.data2) << c.id << " " << c.value;
  }
}

TEST_F(MidiTest, HostEventsReachTheEffectAndEditorMessagesFollow)
{
  TestEventList in;
  in.mEvents.push_back(NoteOn(5, 60, 1.0f));
  in.mEvents.push_back(NoteOn(6, 61, 0.5f));
  Event off{};
  off.type = Event::kNoteOffEvent;
  // The channel stays 0 from the zeroed event, so this one arrives as 0x80. Its release velocity
  // of 1.0 is not passed on: the message carries 0.
  off.noteOff.pitch = 60;
  off.noteOff.velocity = 1.0f;
  in.mEvents.push_back(off);
  Event sysex{};
  sysex.type = Event::kDataEvent;
  // The event holds only a pointer to these bytes, so the array has to outlive the Process call.
  const uint8 bytes[] = {0xF0, 0x01, 0xF7};
  sysex.data.size = 3;
  sysex.data.bytes = bytes;
  in.mEvents.push_back(sysex);
  Event chord{};
  chord.type = Event::kChordEvent;
  in.mEvents.push_back(chord);

  // Sent before the block runs and with offset 0, yet it is expected at index 3, behind the host's
  // notes.
  plug->SendMidiMsgFromUI(IMidiMsg{0, 0xB0, 1, 2});
  Process(nullptr, &in, nullptr);

  // Five events and one editor message give four: three notes and the editor's controller. The
  // SysEx is recorded separately through lastSysExSize, and the chord event produces nothing.
  ASSERT_EQ(plug->nMidi, 4u);
  EXPECT_EQ(plug->midi[0].mStatus, 0x92);
  EXPECT_EQ(plug->midi[0].mData2, 127);
  // Velocity 0.5 * 127 = 63.5 is truncated to 63, not rounded to 64.
  EXPECT_EQ(plug->midi[1].mData2, 63);
  EXPECT_EQ(plug->midi[2].mStatus, 0x80);
  EXPECT_EQ(plug->midi[2].mData2, 0);
  EXPECT_EQ(plug->midi[3].mStatus, 0xB0);
  EXPECT_EQ(plug->lastSysExSize, 3);
}

TEST_F(MidiTest, OutputIsSortedByOffsetAndCarriedIntoTheNextBlock)
{
  // Sent out of order on purpose. The two messages at offset 10 must come out first and in the
  // order they were sent, then the note at 40. The 0xF8 message yields no event, so three of the
  // four remain.
  plug->SendMidiMsg(IMidiMsg{40, 0x90, 60, 127});
  plug->SendMidiMsg(IMidiMsg{10, 0xB0, 7, 100});
  plug->SendMidiMsg(IMidiMsg{10, 0xE3, 0, 64});
  plug->SendMidiMsg(IMidiMsg{20, 0xF8, 0, 0});
  TestEventList out;
  Process(nullptr, nullptr, &out);

  ASSERT_EQ(out.mEvents.size(), 3u);
  EXPECT_EQ(out.mEvents[0].type, Event::kLegacyMIDICCOutEvent);
  EXPECT_EQ(out.mEvents[0].sampleOffset, 10);
  EXPECT_EQ(out.mEvents[0].midiCCOut.controlNumber, 7);
  EXPECT_EQ(out.mEvents[0].midiCCOut.value, 100);
  // Pitch bend leaves as a controller event numbered kPitchBend, with the channel 3 taken from the
  // low half of 0xE3 and the high data byte in value2.
  EXPECT_EQ(out.mEvents[1].midiCCOut.controlNumber, kPitchBend);
  EXPECT_EQ(out.mEvents[1].midiCCOut.channel, 3);
  EXPECT_EQ(out.mEvents[1].midiCCOut.value2, 64);
  EXPECT_EQ(out.mEvents[2].type, Event::kNoteOnEvent);
  EXPECT_EQ(out.mEvents[2].sampleOffset, 40);
  EXPECT_FLOAT_EQ(out.mEvents[2].noteOn.velocity, 1.0f);

  // Sent in a block without an output list, a message is due one block later.
  plug->SendMidiMsg(IMidiMsg{100, 0x80, 60, 0});
  Process(nullptr, nullptr, nullptr, 64);
  TestEventList next;
  Process(nullptr, nullptr, &next, 64);
  ASSERT_EQ(next.mEvents.size(), 1u);
  EXPECT_EQ(next.mEvents[0].type, Event::kNoteOffEvent);
  // Offset 100 lies beyond the first block's 64 frames. That block still uses up its length, so
  // 100 - 64 = 36 is left for the second.
  EXPECT_EQ(next.mEvents[0].sampleOffset, 36);
}

TEST_F(MidiTest, SysExFromTheEditorGoesOutOnePerBlock)
{
  const uint8_t first[] = {0xF0, 0x7E, 0xF7};
  const uint8_t second[] = {0xF0, 0x01, 0x02, 0xF7};
  plug->SendSysexMsgFromUI(ISysEx{4, 3, first});
  plug->SendSysexMsgFromUI(ISysEx{5, 4, second});
  TestEventList out;
  Process(nullptr, nullptr, &out);
  // Both offsets fall inside this block, but only the first message leaves; the second waits for
  // the next call and keeps its place in the order.
  ASSERT_EQ(out.mEvents.size(), 1u);
  EXPECT_EQ(out.mEvents[0].type, Event::kDataEvent);
  EXPECT_EQ(out.mEvents[0].data.size, 3u);
  EXPECT_EQ(out.mEvents[0].data.bytes[1], 0x7E);
  TestEventList later;
  Process(nullptr, nullptr, &later);
  ASSERT_EQ(later.mEvents.size(), 1u);
  EXPECT_EQ(later.mEvents[0].data.size, 4u);
}

TEST(MidiOutputQueue, KeepsArrivalOrderForEqualOffsetsAndSizesByBlock)
{
  IMidiQueueBase queue(4);
  // The status bytes 1 to 5 serve as arrival numbers. Sorted by offset with ties in arrival order,
  // the four that fit read 2, 4, 1, 3. The fifth has offset 0 and would come out first if a full
  // queue made room for it.
  queue.Add(IMidiMsg{5, 1, 0, 0});
  queue.Add(IMidiMsg{2, 2, 0, 0});
  queue.Add(IMidiMsg{5, 3, 0, 0});
  queue.Add(IMidiMsg{2, 4, 0, 0});
  queue.Add(IMidiMsg{0, 5, 0, 0}); // full: dropped
  const uint8_t expected[] = {2, 4, 1, 3};
  for (uint8_t status : expected)
  {
    ASSERT_FALSE(queue.Empty());
    EXPECT_EQ(queue.Peek().mStatus, status);
    queue.Remove();
  }
  EXPECT_TRUE(queue.Empty());

  EXPECT_EQ(IMidiQueueBase::Granulize(100), 512);
  EXPECT_EQ(IMidiQueueBase::Granulize(512), 512);
  EXPECT_EQ(IMidiQueueBase::Granulize(1000), 1024);
  // The constructor took 4 as it was, as the dropped fifth message shows, whereas Resize goes
  // through the rounding and turns 1000 into 1024.
  queue.Resize(1000);
  EXPECT_EQ(queue.GetCapacity(), 1024);
}

// Without MIDI and without bypass only the three plain parameters are left, and a write to the
// bypass ID must be refused instead of landing on another parameter.
TEST(MidiConfig, InstrumentHasNoBypassParameter)
{
  TestPlugOptions options;
  options.plugType = 1;
  Owned<RecordingPlug> plug(new RecordingPlug(options));
  ASSERT_EQ(plug->initialize(nullptr), kResultOk);
  EXPECT_EQ(plug->getParameterCount(), 3);
  EXPECT_EQ(plug->setParamNormalized(IPlugVST3ProcessorBase::kBypassParamID, 1.0), kResultFalse);
  plug->terminate();
}
