/*
 * Runs the audio side of the plug-in: it declares buses, then turns each host block into core
 * calls and the core's MIDI back into host events. Initialize and SetBusArrangements shape the
 * buses through CreateAudioBuses, and Process then handles one block in a fixed order: transport,
 * parameters, incoming MIDI, audio, outgoing MIDI. Channel connections and the bypass state are
 * shared between these steps, so parameter changes take effect before the audio of the same block
 * is rendered. MIDI sent by the core collects in mMidiOutputQueue until the end of the block.
 */
#include "IPlugVST3ProcessorBase.h"

#include "IOConfig.h"
#include "IPlugAPIBase.h"
#include "SingleComponentEffect.h"
#include "SpeakerArrangements.h"
#include "VST3Strings.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <bit>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr int kPlugTypeInstrument = 1;
constexpr int kPlugTypeMidiEffect = 2;

int Clamp(int value, int lo, int hi)
{
  return std::min(std::max(value, lo), hi);
}

// Integer part of value * 127, kept within a data byte.
uint8_t SevenBit(double value)
{
  // Truncates rather than rounds: 0.5 gives 63.5 and so 63, and only 1.0 reaches 127.
  return static_cast<uint8_t>(Clamp(static_cast<int>(value * 127.0), 0, 127));
}

// Rebuilds the MIDI message behind a controller parameter. The channel is added to the status
// nibble, so the caller must keep it within 0 to 15.
IMidiMsg MidiMsgForControllerParam(int channel, int controller, double value, int offset)
{
  IMidiMsg msg;
  msg.mOffset = offset;
  if (controller == kPitchBend)
  {
    int bend = static_cast<int>((value * 2.0 - 1.0) * 8192.0);
    // Shifts the signed bend to the 14-bit range. A value of 0.5 gives 8192, sent as bytes 0 and
    // 64; 1.0 would give 16384, one too many, and is held at 16383, sent as 127 and 127.
    bend = std::min(std::max(bend, -8192) + 8192, 16383);
    msg.mStatus = static_cast<uint8_t>(0xE0 + channel);
    msg.mData1 = static_cast<uint8_t>(bend % 128);
    msg.mData2 = static_cast<uint8_t>(bend / 128);
  }
  else if (controller == kAfterTouch)
  {
    msg.mStatus = static_cast<uint8_t>(0xD0 + channel);
    msg.mData1 = SevenBit(value);
  }
  else
  {
    msg.mStatus = static_cast<uint8_t>(0xB0 + channel);
    msg.mData1 = static_cast<uint8_t>(controller);
    msg.mData2 = SevenBit(value);
  }
  return msg;
}

// Builds the SDK's event for MIDI messages that aren't notes. The casts to int8 keep data bytes of
// 0 to 127 unchanged.
Event LegacyCCOut(int offset, int channel, uint8 controlNumber, uint8_t value, uint8_t value2)
{
  Event event{};
  event.busIndex = 0;
  event.sampleOffset = offset;
  event.type = Event::kLegacyMIDICCOutEvent;
  event.midiCCOut.controlNumber = controlNumber;
  event.midiCCOut.channel = static_cast<int8>(channel);
  event.midiCCOut.value = static_cast<int8>(value);
  event.midiCCOut.value2 = static_cast<int8>(value2);
  return event;
}

// False for "anything else": nothing is sent for such a message.
bool EventForMidiMsg(const IMidiMsg& msg, Event& event)
{
  const int channel = msg.mStatus & 0x0F;
  // The caller's event is cleared first, so fields that a case doesn't set are zero and not left
  // over.
  event = Event{};
  event.busIndex = 0;
  event.sampleOffset = msg.mOffset;
  switch (msg.mStatus & 0xF0)
  {
  case 0x80:
    event.type = Event::kNoteOffEvent;
    event.noteOff.channel = static_cast<int16>(channel);
    event.noteOff.pitch = msg.mData1;
    // Scales a data byte to the SDK's 0 to 1 range: 127 gives 1.0 and 64 gives about 0.504.
    event.noteOff.velocity = static_cast<float>(msg.mData2) * (1.0f / 127.0f);
    return true;
  case 0x90:
    event.type = Event::kNoteOnEvent;
    event.noteOn.channel = static_cast<int16>(channel);
    event.noteOn.pitch = msg.mData1;
    event.noteOn.tuning = 0.0f;
    event.noteOn.velocity = static_cast<float>(msg.mData2) * (1.0f / 127.0f);
    return true;
  case 0xA0:
    // Poly pressure needs two values: the note goes in value and the pressure in value2.
    event = LegacyCCOut(msg.mOffset, channel, kCtrlPolyPressure, msg.mData1, msg.mData2);
    return true;
  case 0xB0:
    event = LegacyCCOut(msg.mOffset, channel, msg.mData1, msg.mData2, 0);
    return true;
  case 0xC0:
    event = LegacyCCOut(msg.mOffset, channel, kCtrlProgramChange, msg.mData1, 0);
    return true;
  case 0xD0:
    event = LegacyCCOut(msg.mOffset, channel, kAfterTouch, msg.mData1, msg.mData2);
    return true;
  case 0xE0:
    // The low seven bits travel in value and the high seven in value2, the same byte order as in
    // the MIDI message.
    event = LegacyCCOut(msg.mOffset, channel, kPitchBend, msg.mData1, msg.mData2);
    return true;
  default:
    return false;
  }
}

// The two pointers share a union in AudioBusBuffers, so the one read must match the block's sample
// size. The specializations tie that choice to the sample type.
template <typename Sample> Sample** ChannelBuffers(AudioBusBuffers& bus);
template <> float** ChannelBuffers<float>(AudioBusBuffers& bus)
{
  return bus.channelBuffers32;
}
template <> double** ChannelBuffers<double>(AudioBusBuffers& bus)
{
  return bus.channelBuffers64;
}

// The host may pass more buses than were declared, so an index outside the list counts as
// inactive.
bool BusIsActive(BusList& buses, int idx)
{
  return idx >= 0 && idx < static_cast<int>(buses.size()) &&
         buses.at(static_cast<size_t>(idx))->isActive();
}
} // namespace

IPlugVST3ProcessorBase::IPlugVST3ProcessorBase(const Config& config, IPlugAPIBase& plug)
    : IPlugProcessor(config), mPlug(plug)
{
  // All channels start out connected; each block that brings buffers then sets the connections
  // from what the host supplies.
  SetChannelConnections(ERoute::kInput, 0, MaxNChannels(ERoute::kInput), true);
  SetChannelConnections(ERoute::kOutput, 0, MaxNChannels(ERoute::kOutput), true);
  // Keeps the main input bus's largest channel count. AttachAndProcess uses it as the index of the
  // first sidechain channel.
  mMaxNInChans = MaxNChannelsForBus(ERoute::kInput, 0);
  InitLatencyDelay();
  SetBlockSize(512);
}

void IPlugVST3ProcessorBase::CreateAudioBuses(SingleComponentEffect& effect, int inConfigIdx,
                                              int outConfigIdx)
{
  // Inputs and outputs can come from different configurations, so each direction looks up its own
  // index. An index without a configuration adds no buses for that direction.
  for (const ERoute direction : {ERoute::kInput, ERoute::kOutput})
  {
    const int configIdx = direction == ERoute::kInput ? inConfigIdx : outConfigIdx;
    const IOConfig* config = GetIOConfig(configIdx);
    if (!config) continue;
    const int nBuses = config->NBuses(direction);
    for (int busIdx = 0; busIdx < nBuses; ++busIdx)
    {
      TextBuffer name;
      GetBusName(direction, busIdx, nBuses, name);
      String128 name16{};
      UTF8ToUTF16(name.Get(), name16, 128);
      const SpeakerArrangement arrangement =
          GetAPIBusTypeForChannelIOConfig(configIdx, direction, busIdx, config);
      // The first bus of a direction is the main one and starts active. Others, such as a
      // sidechain, stay inactive until the host switches them on, which is why the block code
      // checks activation before using them.
      const BusType busType = busIdx == 0 ? kMain : kAux;
      const int32 flags = busIdx == 0 ? BusInfo::kDefaultActive : 0;
      if (direction == ERoute::kInput)
        effect.addAudioInput(name16, arrangement, busType, flags);
      else
        effect.addAudioOutput(name16, arrangement, busType, flags);
    }
  }
}

void IPlugVST3ProcessorBase::Initialize(SingleComponentEffect& effect)
{
  int inConfigIdx = 0;
  int outConfigIdx = 0;
  // MaxNBuses also reports which configuration it chose through the pointer. The two searches are
  // separate, so the indices may differ.
  MaxNBuses(ERoute::kInput, &inConfigIdx);
  const int maxNOutBuses = MaxNBuses(ERoute::kOutput, &outConfigIdx);
  CreateAudioBuses(effect, inConfigIdx, outConfigIdx);

  // A MIDI effect without outputs still gets one output bus, with the empty speaker arrangement
  // and therefore no channels.
  if (GetPlugType() == kPlugTypeMidiEffect && maxNOutBuses == 0)
  {
    String128 name{};
    UTF8ToUTF16("Dummy Output", name, 128);
    effect.addAudioOutput(name, SpeakerArr::kEmpty, kMain, 0);
  }
  // Event buses are separate from audio buses, so removeAudioBusses in SetBusArrangements leaves
  // them in place.
  if (DoesMIDIIn())
  {
    String128 name{};
    UTF8ToUTF16("MIDI Input", name, 128);
    effect.addEventInput(name, 1, kMain, BusInfo::kDefaultActive);
  }
  if (DoesMIDIOut())
  {
    String128 name{};
    UTF8ToUTF16("MIDI Output", name, 128);
    effect.addEventOutput(name, 1, kMain, BusInfo::kDefaultActive);
  }
}

bool IPlugVST3ProcessorBase::SetBusArrangements(SingleComponentEffect& effect,
                                                bool acceptsEveryArrangement,
                                                const SpeakerArrangement* inputs, int numIns,
                                                const SpeakerArrangement* outputs, int numOuts)
{
  // A plug-in that takes every arrangement returns before connections or buses are touched, so its
  // existing buses remain.
  if (acceptsEveryArrangement) return true;

  // This happens ahead of the checks, so a refused proposal clears the connections too. The bus
  // list itself changes only once a configuration has matched.
  SetChannelConnections(ERoute::kInput, 0, MaxNChannels(ERoute::kInput), false);
  SetChannelConnections(ERoute::kOutput, 0, MaxNChannels(ERoute::kOutput), false);

  if (numIns < 0 || numOuts < 0 || numIns > MaxNBuses(ERoute::kInput) ||
      numOuts > MaxNBuses(ERoute::kOutput))
    return false;
  if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return false;

  std::vector<int> inputCounts;
  std::vector<int> outputCounts;
  // Each bit of an arrangement stands for one speaker, so the number of set bits is the channel
  // count: stereo is 0x3 and gives 2. Which speakers are meant plays no part in the match.
  for (int i = 0; i < numIns; ++i)
    inputCounts.push_back(std::popcount(static_cast<uint64>(inputs[i])));
  for (int i = 0; i < numOuts; ++i)
    outputCounts.push_back(std::popcount(static_cast<uint64>(outputs[i])));

  const int configIdx = GetIOConfigWithChanCounts(inputCounts, outputCounts);
  if (configIdx < 0) return false;

  // The new buses keep the activation the host gave the old ones: a bus re-created for an
  // accepted proposal must not fall silent until the host activates it again.
  std::vector<bool> wasActive[2];
  for (const ERoute direction : {ERoute::kInput, ERoute::kOutput})
  {
    // Activation has to be read before removeAudioBusses, which discards the bus objects. The
    // route doubles as an index into the two-element array.
    BusList* buses = effect.getBusList(
        kAudio, direction == ERoute::kInput ? BusDirections::kInput : BusDirections::kOutput);
    for (size_t i = 0; buses && i < buses->size(); ++i)
      wasActive[direction].push_back(buses->at(i)->isActive());
  }
  effect.removeAudioBusses();
  // One configuration matched both directions, so its index is passed twice, unlike in Initialize.
  CreateAudioBuses(effect, configIdx, configIdx);
  for (const ERoute direction : {ERoute::kInput, ERoute::kOutput})
  {
    BusList* buses = effect.getBusList(
        kAudio, direction == ERoute::kInput ? BusDirections::kInput : BusDirections::kOutput);
    // Stops at the shorter list: if one bus becomes two, the first gets its old state back and the
    // second keeps the default from CreateAudioBuses.
    for (size_t i = 0; buses && i < buses->size() && i < wasActive[direction].size(); ++i)
      buses->at(i)->setActive(wasActive[direction][i]);
  }
  return true;
}

void IPlugVST3ProcessorBase::Process(ProcessData& data, const ProcessSetup& setup,
                                     BusList& audioInputBuses, BusList& audioOutputBuses,
                                     IPlugQueue<IMidiMsg>& midiFromEditor,
                                     IPlugQueue<IMidiMsg>& midiFromProcessor,
                                     IPlugQueue<SysExData>& sysexFromEditor,
                                     SysExData& sysexScratch)
{
  // The order matters. Transport and parameter values must be current before MIDI handlers and
  // audio code read them, and outgoing MIDI is collected last so that messages sent during any
  // earlier step leave with this block.
  PrepareProcessContext(data, setup);
  ProcessParameterChanges(data, midiFromProcessor);
  if (DoesMIDIIn()) ProcessMidiIn(data.inputEvents, midiFromEditor, midiFromProcessor);
  ProcessAudio(data, setup, audioInputBuses, audioOutputBuses);
  // Without a MIDI output the queue is still emptied, since the core may have queued messages that
  // would otherwise pile up block after block.
  if (DoesMIDIOut())
    ProcessMidiOut(sysexFromEditor, sysexScratch, data.outputEvents, data.numSamples);
  else
    mMidiOutputQueue.Clear();
}

void IPlugVST3ProcessorBase::PrepareProcessContext(ProcessData& data, const ProcessSetup& setup)
{
  // Set before the early return below, so the offline state follows the setup even in blocks
  // without a context.
  SetRenderingOffline(setup.processMode == kOffline);
  // Without a new context the transport derived from the last one still stands.
  if (data.processContext)
    mProcessContext = *data.processContext;
  else if (mTransportDerived)
    return;
  // If the very first block has no context, the initial contents of mProcessContext are converted
  // once; later blocks without one return early.
  mTransportDerived = true;

  // Read from the host's copy: loading the just-stored one would stall on store forwarding.
  const ProcessContext& context = data.processContext ? *data.processContext : mProcessContext;
  ITransportInfo info;
  info.mSamplePos = (context.state & ProcessContext::kProjectTimeMusicValid)
                        ? static_cast<double>(context.projectTimeSamples)
                        : -1.0;
  info.mTempo = context.tempo;
  info.mPPQPos = context.projectTimeMusic;
  info.mLastBar = context.barPositionMusic;
  info.mCycleStart = context.cycleStartMusic;
  info.mCycleEnd = context.cycleEndMusic;
  info.mNumerator = context.timeSigNumerator;
  info.mDenominator = context.timeSigDenominator;
  info.mTransportIsRunning = (context.state & ProcessContext::kPlaying) != 0;
  info.mTransportLoopEnabled = (context.state & ProcessContext::kCycleActive) != 0;
  SetTransportInfo(info);
}

void IPlugVST3ProcessorBase::SetBypassedFromHost(bool bypassed)
{
  // Returns early when nothing changes, so SetBypassed runs only on a real switch.
  if (bypassed == GetBypassed()) return;
  SetBypassed(bypassed);
  // Relaxed order is enough because the flag stands alone: no other data is published with it.
  mBypassedShared.store(bypassed, std::memory_order_relaxed);
}

void IPlugVST3ProcessorBase::ProcessParameterChanges(ProcessData& data,
                                                     IPlugQueue<IMidiMsg>& midiFromProcessor)
{
  IParameterChanges* changes = data.inputParameterChanges;
  if (!changes) return;
  const int32 nChanged = changes->getParameterCount();
  for (int32 i = 0; i < nChanged; ++i)
  {
    IParamValueQueue* queue = changes->getParameterData(i);
    if (!queue) continue;
    int32 offset = 0;
    ParamValue value = 0.0;
    // Only the last point of each queue is used. With points at samples 0, 64 and 128, the
    // parameter takes the third value, reported with offset 128. A queue whose point can't be read
    // is skipped.
    if (queue->getPoint(queue->getPointCount() - 1, offset, value) != kResultTrue) continue;

    const ParamID id = queue->getParameterId();
    // Bypass is tested first and never reaches the core's parameter list. A value of exactly 0.5
    // counts as not bypassed.
    if (id == kBypassParamID)
    {
      SetBypassedFromHost(value > 0.5);
    }
    else if (id < static_cast<ParamID>(mPlug.NParams()))
    {
      const int paramIdx = static_cast<int>(id);
      // The value is stored before OnParamChange, so the handler already reads the new one.
      mPlug.GetParam(paramIdx)->SetNormalized(value);
      mPlug.OnParamChange(paramIdx, kParamSourceHost, offset);
    }
    else if (id >= kMIDICCParamStartID && id < 0x80000000u)
    {
      const int k = static_cast<int>(id - kMIDICCParamStartID);
      // Splits the ID into channel and controller by division and remainder, the reverse of
      // getMidiControllerAssignment. MIDI has 16 channels, so a larger number would spill into the
      // status nibble and is skipped.
      const int channel = k / kMIDICCsPerChannel;
      if (channel > 15) continue;
      const IMidiMsg msg =
          MidiMsgForControllerParam(channel, k % kMIDICCsPerChannel, value, offset);
      // The message goes both to the queue for the editor and to the core, as ProcessMidiIn does
      // with the host's notes.
      midiFromProcessor.Push(msg);
      ProcessMidiMsg(msg);
    }
  }
}

// Handles the host's events first, in list order, and then drains what the editor queued. Runs
// even without an event list, so editor messages aren't held up by it.
void IPlugVST3ProcessorBase::ProcessMidiIn(IEventList* eventList,
                                           IPlugQueue<IMidiMsg>& midiFromEditor,
                                           IPlugQueue<IMidiMsg>& midiFromProcessor)
{
  if (eventList)
  {
    const int32 nEvents = eventList->getEventCount();
    for (int32 i = 0; i < nEvents; ++i)
    {
      Event event{};
      if (eventList->getEvent(i, event) != kResultOk) continue;
      IMidiMsg msg;
      msg.mOffset = event.sampleOffset;
      switch (event.type)
      {
      case Event::kNoteOnEvent:
        // The masks keep channel and pitch inside their MIDI fields, so a channel number above 15
        // can't change the message type.
        msg.mStatus = static_cast<uint8_t>(0x90 + (event.noteOn.channel & 0x0F));
        msg.mData1 = static_cast<uint8_t>(event.noteOn.pitch & 0x7F);
        msg.mData2 =
            static_cast<uint8_t>(Clamp(static_cast<int>(event.noteOn.velocity * 127.0f), 0, 127));
        break;
      case Event::kNoteOffEvent:
        msg.mStatus = static_cast<uint8_t>(0x80 + (event.noteOff.channel & 0x0F));
        msg.mData1 = static_cast<uint8_t>(event.noteOff.pitch & 0x7F);
        // The release velocity is dropped: each note-off goes to the core with velocity 0.
        msg.mData2 = 0;
        break;
      case Event::kPolyPressureEvent:
        msg.mStatus = static_cast<uint8_t>(0xA0 + (event.polyPressure.channel & 0x0F));
        msg.mData1 = static_cast<uint8_t>(event.polyPressure.pitch & 0x7F);
        msg.mData2 = SevenBit(static_cast<double>(event.polyPressure.pressure));
        break;
      case Event::kDataEvent:
      {
        ISysEx sysex;
        sysex.mOffset = event.sampleOffset;
        sysex.mSize = static_cast<int>(event.data.size);
        // Points straight at the host's bytes without copying, so a handler that needs them after
        // this call must make its own copy.
        sysex.mData = event.data.bytes;
        ProcessSysEx(sysex);
        // Skips the two calls after the switch: the bytes have already gone to ProcessSysEx and
        // don't fit the short message form.
        continue;
      }
      default:
        continue;
      }
      ProcessMidiMsg(msg);
      midiFromProcessor.Push(msg);
    }
  }

  IMidiMsg msg;
  // These messages came from the editor, so they aren't pushed back to it through
  // midiFromProcessor.
  while (midiFromEditor.Pop(msg))
    ProcessMidiMsg(msg);
}

// Connects the host's buffers to the core's channel records and renders the block, for either
// sample type. Connections are rebuilt from the buffers first, because the processing call at the
// end works on whatever is attached by then.
template <typename Sample>
static void AttachAndProcess(IPlugVST3ProcessorBase& processor, ProcessData& data,
                             BusList& audioInputBuses, BusList& audioOutputBuses, int mainInChans,
                             bool& sidechainActive)
{
  // A negative sample count is treated as an empty block.
  const int nFrames = std::max(data.numSamples, 0);
  // The value is never used; its type selects the float or double overload of the processing
  // calls.
  const Sample tag = 0;
  auto attach = [&](ERoute direction, int idx, int n, AudioBusBuffers& bus)
  {
    if constexpr (std::is_same_v<Sample, float>)
      processor.AttachBuffers(direction, idx, n, ChannelBuffers<float>(bus), nFrames);
    else
      processor.AttachBuffers(direction, idx, n, ChannelBuffers<double>(bus));
  };

  if (data.numInputs > 0 && data.inputs)
  {
    AudioBusBuffers& main = data.inputs[0];
    const bool hasAuxBus = audioInputBuses.size() >= 2;
    // Everything is disconnected before the supplied channels are marked, so a channel the host no
    // longer provides doesn't stay connected from an earlier block.
    processor.ClearChannelConnections(ERoute::kInput);
    processor.MarkChannelsConnected(ERoute::kInput, 0, main.numChannels);
    // The sidechain must be declared, active and present in this block's data. Testing the list
    // alone would let the second element of data.inputs be read when the host passed just one.
    if (hasAuxBus && BusIsActive(audioInputBuses, 1) && data.numInputs >= 2)
    {
      AudioBusBuffers& side = data.inputs[1];
      sidechainActive = true;
      // The offset is the main bus's maximum, not its current width, so the sidechain keeps its
      // position. With a maximum of 2 and a mono main input, the sidechain still starts at channel
      // 2 and channel 1 stays disconnected.
      processor.MarkChannelsConnected(ERoute::kInput, mainInChans, side.numChannels);
      attach(ERoute::kInput, 0, main.numChannels, main);
      attach(ERoute::kInput, mainInChans, side.numChannels, side);
    }
    else
    {
      // No stale sidechain audio once the bus goes quiet: the scratch buffers are cleared on
      // the first inactive block only.
      if (hasAuxBus && sidechainActive)
      {
        processor.ZeroScratchBuffers();
        // Clearing the flag keeps later inactive blocks from zeroing the buffers again.
        sidechainActive = false;
      }
      attach(ERoute::kInput, 0, main.numChannels, main);
    }
  }

  // Each active bus connects its share of the output records; records past the host's
  // buses stay disconnected. Without output buses the connections stay as they were.
  if (data.outputs && data.numOutputs > 0)
  {
    processor.ClearChannelConnections(ERoute::kOutput);
    int offset = 0;
    const int maxOutChans = processor.MaxNChannels(ERoute::kOutput);
    for (int i = 0; i < data.numOutputs; ++i)
    {
      AudioBusBuffers& bus = data.outputs[i];
      // Limits a bus to the channels that are left. With 4 output channels and three stereo buses,
      // the offsets are 0, 2 and 4, and the third bus gets none. The inner max keeps the upper
      // limit from going negative.
      const int n = Clamp(bus.numChannels, 0, std::max(maxOutChans - offset, 0));
      if (BusIsActive(audioOutputBuses, i))
      {
        processor.MarkChannelsConnected(ERoute::kOutput, offset, n);
        attach(ERoute::kOutput, offset, n, bus);
      }
      // Inactive buses advance the offset too, so switching one off doesn't move the channels of
      // the buses after it.
      offset += n;
    }
  }

  // Bypass still needs the buffers attached above, because the input is passed through them to the
  // output.
  if (processor.GetBypassed())
    processor.PassThroughBuffers(tag, nFrames);
  else
    processor.ProcessBuffers(tag, nFrames);
}

void IPlugVST3ProcessorBase::ProcessAudio(ProcessData& data, const ProcessSetup& setup,
                                          BusList& audioInputBuses, BusList& audioOutputBuses)
{
  // The host's sample size selects the buffer type for the whole block. Any other size renders
  // nothing.
  if (setup.symbolicSampleSize == kSample64)
    AttachAndProcess<double>(*this, data, audioInputBuses, audioOutputBuses, mMaxNInChans,
                             mSidechainActive);
  else if (setup.symbolicSampleSize == kSample32)
    AttachAndProcess<float>(*this, data, audioInputBuses, audioOutputBuses, mMaxNInChans,
                            mSidechainActive);
}

// Sends the queued short messages first and then at most one system-exclusive message. Without an
// event list that message isn't popped, so it stays queued for a block that has one.
void IPlugVST3ProcessorBase::ProcessMidiOut(IPlugQueue<SysExData>& sysexFromEditor,
                                            SysExData& sysexScratch, IEventList* outputEvents,
                                            int nFrames)
{
  if (outputEvents)
  {
    while (!mMidiOutputQueue.Empty())
    {
      Event event{};
      // A message with no event form is removed without being sent, so it can't block the ones
      // behind it.
      if (EventForMidiMsg(mMidiOutputQueue.Peek(), event)) outputEvents->addEvent(event);
      mMidiOutputQueue.Remove();
    }
  }
  mMidiOutputQueue.Flush(nFrames);

  // One system-exclusive message per block: its bytes live in the one scratch record and
  // must stay unchanged until the host has the block back. The rest wait for later blocks.
  if (outputEvents && sysexFromEditor.Pop(sysexScratch))
  {
    Event event{};
    event.busIndex = 0;
    event.sampleOffset = sysexScratch.mOffset;
    event.type = Event::kDataEvent;
    event.data.type = DataEvent::kMidiSysEx;
    // The size is held to the record's capacity, so the host is never told to read past the
    // scratch bytes.
    event.data.size = static_cast<uint32>(Clamp(sysexScratch.mSize, 0, SysExData::kMaxBytes));
    // Only the pointer goes into the event. Popping another message into sysexScratch in this
    // block would change the bytes under the event already added.
    event.data.bytes = sysexScratch.mData;
    outputEvents->addEvent(event);
  }
}

// Only queues the message; it leaves in ProcessMidiOut at the end of a block. The result is true
// even when the plug-in has no MIDI output and Process discards the queue.
bool IPlugVST3ProcessorBase::SendMidiMsg(const IMidiMsg& msg)
{
  mMidiOutputQueue.Add(msg);
  return true;
}
