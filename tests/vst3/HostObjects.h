/*
 * Implements the host's half of the VST3 interfaces on plain strings and vectors. TestParamChanges
 * keeps one TestParamQueue per parameter ID, TestEventList keeps a flat list, and TestBlock links
 * buffers, channel pointers and buses into the ProcessData that process takes. The interface
 * classes get their FUnknown methods from one macro. Pointers they hand out lead into their own
 * storage, so an object has to outlive the calls that use it.
 */
#pragma once

// Small host-side objects for driving an instance in-process: a host application with a
// chosen name, parameter changes, event lists and a block of audio buffers. They live on
// the test's stack; their reference counts are not used for lifetime.

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Defines the three FUnknown methods for a class with a single interface. queryInterface answers
// for that interface and for FUnknown, and sets obj to null for others, as callers expect on
// failure. Both counts are fixed at 1, so release never deletes the object, which a stack object
// could not bear.
#define BRACKLE_TEST_UNKNOWN(Interface)                                                            \
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override \
  {                                                                                                \
    if (Steinberg::FUnknownPrivate::iidEqual(queried, Interface::iid) ||                           \
        Steinberg::FUnknownPrivate::iidEqual(queried, Steinberg::FUnknown::iid))                   \
    {                                                                                              \
      *obj = static_cast<Interface*>(this);                                                        \
      return Steinberg::kResultOk;                                                                 \
    }                                                                                              \
    *obj = nullptr;                                                                                \
    return Steinberg::kNoInterface;                                                                \
  }                                                                                                \
  Steinberg::uint32 PLUGIN_API addRef() override                                                   \
  {                                                                                                \
    return 1;                                                                                      \
  }                                                                                                \
  Steinberg::uint32 PLUGIN_API release() override                                                  \
  {                                                                                                \
    return 1;                                                                                      \
  }

// Gives the plug-in a host name to recognise. Requests to create host objects, such as messages,
// are refused with a null pointer.
class TestHostApplication : public Steinberg::Vst::IHostApplication
{
public:
  explicit TestHostApplication(std::u16string name) : mName(std::move(name)) {}

  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override
  {
    // Zeroing all 128 characters and copying at most 127 keeps the name terminated: one of 200
    // characters is cut to its first 127. The count is multiplied by the character size because
    // memcpy works in bytes.
    std::memset(name, 0, sizeof(Steinberg::Vst::String128));
    std::memcpy(name, mName.c_str(), std::min<size_t>(mName.size(), 127) * sizeof(char16_t));
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID,
                                               void** obj) override
  {
    *obj = nullptr;
    return Steinberg::kResultFalse;
  }
  BRACKLE_TEST_UNKNOWN(Steinberg::Vst::IHostApplication)

private:
  std::u16string mName;
};

// The changes of one parameter within a block, as pairs of sample offset and normalised value.
// Points stay in the order they were added and are not sorted, so a test has to add them by rising
// offset if the reader relies on that.
class TestParamQueue : public Steinberg::Vst::IParamValueQueue
{
public:
  explicit TestParamQueue(Steinberg::Vst::ParamID id) : mID(id) {}

  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mID; }
  Steinberg::int32 PLUGIN_API getPointCount() override
  {
    return static_cast<Steinberg::int32>(mPoints.size());
  }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                         Steinberg::Vst::ParamValue& value) override
  {
    // Tested while the index is still signed, since the cast to size_t would turn -1 into a huge
    // number.
    if (index < 0 || index >= getPointCount()) return Steinberg::kResultFalse;
    offset = mPoints[static_cast<size_t>(index)].first;
    value = mPoints[static_cast<size_t>(index)].second;
    return Steinberg::kResultTrue;
  }
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override
  {
    // Read before the point is appended, so it is the position of the new point: 0 for the first.
    index = getPointCount();
    mPoints.emplace_back(offset, value);
    return Steinberg::kResultTrue;
  }
  BRACKLE_TEST_UNKNOWN(Steinberg::Vst::IParamValueQueue)

private:
  Steinberg::Vst::ParamID mID;
  std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> mPoints;
};

class TestParamChanges : public Steinberg::Vst::IParameterChanges
{
public:
  // Storage is reserved up front so queue pointers stay valid while points are added.
  TestParamChanges() { mQueues.reserve(64); }

  // Add(3, 0, 0.25) finds or creates the queue for ID 3 and appends a point at sample 0.
  void Add(Steinberg::Vst::ParamID id, Steinberg::int32 offset, double value)
  {
    Steinberg::int32 index = 0;
    // index takes the queue's position first and then the point's, and neither is used afterwards.
    addParameterData(id, index)->addPoint(offset, value, index);
  }

  Steinberg::int32 PLUGIN_API getParameterCount() override
  {
    return static_cast<Steinberg::int32>(mQueues.size());
  }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override
  {
    return index >= 0 && index < getParameterCount() ? &mQueues[static_cast<size_t>(index)]
                                                     : nullptr;
  }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override
  {
    // An ID already present gets its existing queue back, so repeated changes to one parameter
    // gather in a single queue, as VST3 expects.
    for (size_t i = 0; i < mQueues.size(); ++i)
      if (mQueues[i].getParameterId() == id)
      {
        index = static_cast<Steinberg::int32>(i);
        return &mQueues[i];
      }
    index = getParameterCount();
    // The vector may hold 64 queues before it reallocates, so pointers returned earlier stay valid
    // up to 64 different IDs.
    mQueues.emplace_back(id);
    return &mQueues.back();
  }
  BRACKLE_TEST_UNKNOWN(Steinberg::Vst::IParameterChanges)

private:
  std::vector<TestParamQueue> mQueues;
};

// Keeps events in the order they were added, without sorting them by sample offset. Each is copied
// as a plain struct, so data that an event merely points to must stay alive as long as the list is
// read.
class TestEventList : public Steinberg::Vst::IEventList
{
public:
  // Up to 256 events can be added without another allocation.
  TestEventList() { mEvents.reserve(256); }

  Steinberg::int32 PLUGIN_API getEventCount() override
  {
    return static_cast<Steinberg::int32>(mEvents.size());
  }
  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override
  {
    if (index < 0 || index >= getEventCount()) return Steinberg::kResultFalse;
    e = mEvents[static_cast<size_t>(index)];
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override
  {
    mEvents.push_back(e);
    return Steinberg::kResultOk;
  }
  BRACKLE_TEST_UNKNOWN(Steinberg::Vst::IEventList)

  std::vector<Steinberg::Vst::Event> mEvents;
};

// Stereo in and out of one sample type, nFrames long; inputs hold a ramp.
template <typename Sample> struct TestBlock
{
  explicit TestBlock(int frames, int nIn = 2, int nOut = 2)
      : nFrames(frames),
        in(static_cast<size_t>(nIn), std::vector<Sample>(static_cast<size_t>(frames))),
        out(static_cast<size_t>(nOut), std::vector<Sample>(static_cast<size_t>(frames)))
  {
    // Channel 0 ramps from 0 towards 0.5 and the others towards -0.25, starting again every 64
    // frames. At frame 32 channel 0 holds 0.25 and channel 1 holds -0.125, so swapped channels can
    // be told apart.
    for (size_t c = 0; c < in.size(); ++c)
      for (int i = 0; i < frames; ++i)
        in[c][static_cast<size_t>(i)] =
            static_cast<Sample>((c == 0 ? 0.5 : -0.25) * (i % 64) / 64.0);
    // The pointers are collected once the channel vectors have their final size. Resizing a
    // channel later would leave its pointer dangling.
    for (auto& channel : in)
      inPtrs.push_back(channel.data());
    for (auto& channel : out)
      outPtrs.push_back(channel.data());
    inBus.numChannels = nIn;
    outBus.numChannels = nOut;
    // The 32-bit and 64-bit pointers share a union in AudioBusBuffers, so just the one that fits
    // the sample type is set.
    if constexpr (sizeof(Sample) == 4)
    {
      inBus.channelBuffers32 = reinterpret_cast<Steinberg::Vst::Sample32**>(inPtrs.data());
      outBus.channelBuffers32 = reinterpret_cast<Steinberg::Vst::Sample32**>(outPtrs.data());
    }
    else
    {
      inBus.channelBuffers64 = reinterpret_cast<Steinberg::Vst::Sample64**>(inPtrs.data());
      outBus.channelBuffers64 = reinterpret_cast<Steinberg::Vst::Sample64**>(outPtrs.data());
    }
    data.processMode = Steinberg::Vst::kRealtime;
    // Has to agree with the union member chosen above, because process uses it to decide how to
    // read the buffers.
    data.symbolicSampleSize =
        sizeof(Sample) == 4 ? Steinberg::Vst::kSample32 : Steinberg::Vst::kSample64;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
  }
  // data, the buses and the pointer lists refer to this object's own members, so a copy would
  // still point into the original.
  TestBlock(const TestBlock&) = delete;
  TestBlock& operator=(const TestBlock&) = delete;

  int nFrames;
  std::vector<std::vector<Sample>> in;
  std::vector<std::vector<Sample>> out;
  std::vector<Sample*> inPtrs;
  std::vector<Sample*> outPtrs;
  Steinberg::Vst::AudioBusBuffers inBus{};
  Steinberg::Vst::AudioBusBuffers outBus{};
  // Parameter changes, events and process context start out null, and a test attaches those it
  // needs.
  Steinberg::Vst::ProcessData data{};
};
