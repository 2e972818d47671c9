/*
 * Implements the component and processor half of a combined VST 3 object on top of the SDK's edit
 * controller. The add methods fill four bus lists, and the host then reads and changes those buses
 * by media type, direction and index, with getBusList picking the list. setupProcessing keeps the
 * last setup that was accepted. State, process and several other calls answer kNotImplemented
 * here, so a derived class has to override the ones it needs. terminate empties the lists before
 * the controller base shuts down.
 */
#include "SingleComponentEffect.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

SingleComponentEffect::SingleComponentEffect()
    : audioInputs(kAudio, kInput), audioOutputs(kAudio, kOutput), eventInputs(kEvent, kInput),
      eventOutputs(kEvent, kOutput)
{
  // Start values, so that processSetup can be read before the host has called setupProcessing,
  // which replaces all of them at once.
  processSetup.processMode = kRealtime;
  processSetup.symbolicSampleSize = kSample32;
  processSetup.maxSamplesPerBlock = 1024;
  processSetup.sampleRate = 44100.0;
}

SingleComponentEffect::~SingleComponentEffect() = default;

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
  return EditControllerEx1::initialize(context);
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
  // Drops the lists' references to the buses before the base shuts down. The bus counts are 0
  // afterwards, so a later initialize has to add the buses again.
  removeAllBusses();
  return EditControllerEx1::terminate();
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode)
{
  return kNotImplemented;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection dir)
{
  const BusList* list = getBusList(type, dir);
  return list ? static_cast<int32>(list->size()) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index,
                                                     BusInfo& info)
{
  BusList* list = getBusList(type, dir);
  // The sign test comes before the conversion to size_t below, where -1 would turn into a huge
  // index. With two buses, 0 and 1 pass and 2 is refused.
  if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
  Bus* bus = list->at(static_cast<size_t>(index));
  // The bus object is not asked for its media type or direction; both come from the request, and
  // getInfo supplies the rest.
  info.mediaType = type;
  info.direction = dir;
  return bus->getInfo(info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index,
                                                      TBool state)
{
  BusList* list = getBusList(type, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
  list->at(static_cast<size_t>(index))->setActive(state);
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::setActive(TBool)
{
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement* inputs,
                                                             int32 numIns,
                                                             SpeakerArrangement* outputs,
                                                             int32 numOuts)
{
  // Every check runs before the first bus is changed, so a refused request leaves the current
  // layout as it was. Asking for two inputs when one bus exists fails, while a count of 0 is
  // accepted even with a null array.
  if (numIns < 0 || numOuts < 0 || static_cast<size_t>(numIns) > audioInputs.size() ||
      static_cast<size_t>(numOuts) > audioOutputs.size() || (numIns > 0 && !inputs) ||
      (numOuts > 0 && !outputs))
    return kResultFalse;
  // Buses beyond numIns keep their arrangement, and an entry that is not an AudioBus is skipped
  // without failing the call.
  for (int32 i = 0; i < numIns; ++i)
    if (auto* bus = FCast<AudioBus>(audioInputs.at(static_cast<size_t>(i)).get()))
      bus->setArrangement(inputs[i]);
  for (int32 i = 0; i < numOuts; ++i)
    if (auto* bus = FCast<AudioBus>(audioOutputs.at(static_cast<size_t>(i)).get()))
      bus->setArrangement(outputs[i]);
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index,
                                                            SpeakerArrangement& arr)
{
  BusList* list = getBusList(kAudio, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
  auto* bus = FCast<AudioBus>(list->at(static_cast<size_t>(index)).get());
  if (!bus) return kResultFalse;
  arr = bus->getArrangement();
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
  // Only 32-bit float processing is accepted, which matches the start value set in the
  // constructor.
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
  // Goes through the virtual method, so a derived class that widens the accepted sample sizes
  // needs no change here.
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kResultFalse;
  processSetup = setup;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing(TBool)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::process(ProcessData&)
{
  return kNotImplemented;
}

AudioBus* SingleComponentEffect::addAudioInput(const TChar* name, SpeakerArrangement arr,
                                               BusType busType, int32 flags)
{
  auto* bus = new AudioBus(name, busType, flags, arr);
  // owned takes over the reference the new object starts with instead of adding one, so the list's
  // entry is the one that frees the bus. The raw pointer returned is borrowed and dangles once the
  // bus is removed.
  audioInputs.emplace_back(owned(bus));
  return bus;
}

AudioBus* SingleComponentEffect::addAudioOutput(const TChar* name, SpeakerArrangement arr,
                                                BusType busType, int32 flags)
{
  auto* bus = new AudioBus(name, busType, flags, arr);
  audioOutputs.emplace_back(owned(bus));
  return bus;
}

EventBus* SingleComponentEffect::addEventInput(const TChar* name, int32 channels, BusType busType,
                                               int32 flags)
{
  auto* bus = new EventBus(name, busType, flags, channels);
  eventInputs.emplace_back(owned(bus));
  return bus;
}

EventBus* SingleComponentEffect::addEventOutput(const TChar* name, int32 channels, BusType busType,
                                                int32 flags)
{
  auto* bus = new EventBus(name, busType, flags, channels);
  eventOutputs.emplace_back(owned(bus));
  return bus;
}

tresult SingleComponentEffect::removeAudioBusses()
{
  // Releases the buses, so pointers obtained earlier from addAudioInput or addAudioOutput must not
  // be used after this.
  audioInputs.clear();
  audioOutputs.clear();
  return kResultOk;
}

tresult SingleComponentEffect::removeEventBusses()
{
  eventInputs.clear();
  eventOutputs.clear();
  return kResultOk;
}

tresult SingleComponentEffect::removeAllBusses()
{
  removeAudioBusses();
  removeEventBusses();
  return kResultOk;
}

BusList* SingleComponentEffect::getBusList(MediaType type, BusDirection dir)
{
  // A direction is tested against both known values rather than treated as a two-way choice, so an
  // unexpected number gives nullptr and the callers report it.
  if (type == kAudio)
    return dir == kInput ? &audioInputs : dir == kOutput ? &audioOutputs : nullptr;
  if (type == kEvent)
    return dir == kInput ? &eventInputs : dir == kOutput ? &eventOutputs : nullptr;
  return nullptr;
}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID queriedIid, void** obj)
{
  // Each macro returns at once on a match, with a pointer to the matching base subobject and a
  // reference added for the caller. Everything else, FUnknown included, is left to the controller
  // base, so the object has one identity whichever interface is asked.
  QUERY_INTERFACE(queriedIid, obj, IComponent::iid, IComponent)
  QUERY_INTERFACE(queriedIid, obj, IAudioProcessor::iid, IAudioProcessor)
  QUERY_INTERFACE(queriedIid, obj, IProcessContextRequirements::iid, IProcessContextRequirements)
  return EditControllerEx1::queryInterface(queriedIid, obj);
}
