/*
 * Builds a plug-in instance from a module's factory, drives its setup, activation, parameters and
 * state, and dismantles it. Create fills the members step by step, with flags for what has been
 * initialised, so that on failure the destructor takes down just what exists. Setup comes before
 * Start, which activates the component and then starts processing; Stop reverses that. Parameter
 * calls go to the controller and state calls to the component, whose state is passed on to a
 * separate controller so that the two agree.
 */
#include "PluginInstance.h"

#include "Strings.h"

#include "public.sdk/source/common/memorystream.h"

#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace vst3host
{
namespace
{
// A non-null result carries its own reference, which the destructor releases; null when the object
// is null or lacks the interface.
template <typename I> I* Query(FUnknown* object)
{
  void* out = nullptr;
  if (object && object->queryInterface(I::iid, &out) == kResultOk) return static_cast<I*>(out);
  return nullptr;
}
} // namespace

std::unique_ptr<PluginInstance> PluginInstance::Create(const Module& module, const ClassInfo& info,
                                                       HostApplication& host, std::string& error)
{
  std::unique_ptr<PluginInstance> plug(new PluginInstance);
  void* object = nullptr;
  if (module.Factory()->createInstance(info.cid, IComponent::iid, &object) != kResultOk || !object)
  {
    error = "the factory could not create " + info.name;
    return nullptr;
  }
  plug->mComponent = static_cast<IComponent*>(object);
  if (plug->mComponent->initialize(&host) != kResultOk)
  {
    error = "initialize of " + info.name + " failed";
    return nullptr;
  }
  plug->mComponentInitialized = true;
  plug->mProcessor = Query<IAudioProcessor>(plug->mComponent);
  if (!plug->mProcessor)
  {
    error = info.name + " has no audio processor";
    return nullptr;
  }

  // A component that also answers for IEditController is a single object: it is already
  // initialised, so mControllerInitialized stays false and terminate runs once, through the
  // component.
  plug->mController = Query<IEditController>(plug->mComponent);
  plug->mSingleObject = plug->mController != nullptr;
  if (!plug->mController)
  {
    TUID controllerId{};
    // When no controller class is named or it cannot be created, mController stays null and Create
    // still succeeds; only a failing initialize is an error.
    if (plug->mComponent->getControllerClassId(controllerId) == kResultOk &&
        module.Factory()->createInstance(controllerId, IEditController::iid, &object) ==
            kResultOk &&
        object)
    {
      plug->mController = static_cast<IEditController*>(object);
      if (plug->mController->initialize(&host) != kResultOk)
      {
        error = "initialize of the controller of " + info.name + " failed";
        return nullptr;
      }
      plug->mControllerInitialized = true;
      plug->mComponentPoint = Query<IConnectionPoint>(plug->mComponent);
      plug->mControllerPoint = Query<IConnectionPoint>(plug->mController);
      // Connected only if both sides offer a connection point, and then in both directions, so
      // that either can notify the other.
      if (plug->mComponentPoint && plug->mControllerPoint)
      {
        plug->mComponentPoint->connect(plug->mControllerPoint);
        plug->mControllerPoint->connect(plug->mComponentPoint);
      }
    }
  }
  if (plug->mController)
  {
    plug->mController->setComponentHandler(&plug->mHandler);
    if (!plug->mSingleObject)
    {
      // A newly created controller does not know the component's values, so it is given them
      // before first use. If the state cannot be read, this step is skipped.
      std::vector<char> state;
      if (plug->SaveState(state))
      {
        MemoryStream stream(state.data(), static_cast<TSize>(state.size()));
        plug->mController->setComponentState(&stream);
      }
    }
  }
  return plug;
}

PluginInstance::~PluginInstance()
{
  // Processing must end before the connections and interfaces go away.
  Stop();
  if (mComponentPoint && mControllerPoint)
  {
    mComponentPoint->disconnect(mControllerPoint);
    mControllerPoint->disconnect(mComponentPoint);
  }
  if (mComponentPoint) mComponentPoint->release();
  if (mControllerPoint) mControllerPoint->release();
  if (mController)
  {
    // mHandler dies with this instance, so the controller must forget it first, even if other
    // references keep the controller alive.
    mController->setComponentHandler(nullptr);
    if (mControllerInitialized) mController->terminate();
    mController->release();
  }
  if (mProcessor) mProcessor->release();
  if (mComponent)
  {
    if (mComponentInitialized) mComponent->terminate();
    mComponent->release();
  }
}

void PluginInstance::ActivateMainBuses()
{
  for (BusDirection direction : {kInput, kOutput})
  {
    const int32 count = mComponent->getBusCount(kAudio, direction);
    for (int32 i = 0; i < count; ++i)
    {
      BusInfo bus{};
      if (mComponent->getBusInfo(kAudio, direction, i, bus) == kResultOk && bus.busType == kMain)
        mComponent->activateBus(kAudio, direction, i, true);
    }
  }
}

int32 PluginInstance::AudioBusChannels(BusDirection direction, int32 index) const
{
  BusInfo bus{};
  if (mComponent->getBusInfo(kAudio, direction, index, bus) != kResultOk) return 0;
  return bus.channelCount;
}

// setBusArrangements takes the arrangements of all buses at once, so the current ones are read
// first and only bus 0 of each side is replaced. For example, (1, 2) with two stereo inputs and
// one output asks for mono and stereo in, stereo out. Counts other than 1 and 2 ask for kEmpty.
tresult PluginInstance::SetMainArrangement(int inputChannels, int outputChannels)
{
  const auto arrangementFor = [](int channels) -> SpeakerArrangement
  {
    switch (channels)
    {
    case 1:
      return SpeakerArr::kMono;
    case 2:
      return SpeakerArr::kStereo;
    default:
      return SpeakerArr::kEmpty;
    }
  };
  std::vector<SpeakerArrangement> ins(static_cast<size_t>(mComponent->getBusCount(kAudio, kInput)));
  std::vector<SpeakerArrangement> outs(
      static_cast<size_t>(mComponent->getBusCount(kAudio, kOutput)));
  for (size_t i = 0; i < ins.size(); ++i)
    mProcessor->getBusArrangement(kInput, static_cast<int32>(i), ins[i]);
  for (size_t i = 0; i < outs.size(); ++i)
    mProcessor->getBusArrangement(kOutput, static_cast<int32>(i), outs[i]);
  if (!ins.empty()) ins[0] = arrangementFor(inputChannels);
  if (!outs.empty()) outs[0] = arrangementFor(outputChannels);
  return mProcessor->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                        static_cast<int32>(outs.size()));
}

// VST 3 permits setupProcessing only while the component is inactive, so call this before Start or
// after Stop.
tresult PluginInstance::Setup(double sampleRate, int32 maxBlock, int32 symbolicSampleSize,
                              int32 processMode)
{
  ProcessSetup setup{processMode, symbolicSampleSize, maxBlock, sampleRate};
  return mProcessor->setupProcessing(setup);
}

tresult PluginInstance::Start()
{
  // Each flag is set once its call has succeeded, so a repeated Start does nothing and one after a
  // failure resumes at the failed step. If setProcessing fails, the component stays active until
  // Stop.
  if (!mActive)
  {
    if (const tresult result = mComponent->setActive(true); result != kResultOk) return result;
    mActive = true;
  }
  if (!mProcessing)
  {
    // Plug-ins may answer kNotImplemented; processing goes on regardless.
    const tresult result = mProcessor->setProcessing(true);
    if (result != kResultOk && result != kNotImplemented) return result;
    mProcessing = true;
  }
  return kResultOk;
}

// Undoes only what Start completed, in reverse, so a second call does nothing; the plug-in's
// results are ignored.
void PluginInstance::Stop()
{
  if (mProcessing) mProcessor->setProcessing(false);
  mProcessing = false;
  if (mActive) mComponent->setActive(false);
  mActive = false;
}

std::vector<ParameterInfo> PluginInstance::Parameters() const
{
  std::vector<ParameterInfo> params;
  if (!mController) return params;
  const int32 count = mController->getParameterCount();
  for (int32 i = 0; i < count; ++i)
  {
    Vst::ParameterInfo info{};
    if (mController->getParameterInfo(i, info) != kResultOk) continue;
    params.push_back({info.id, ToUtf8(info.title), ToUtf8(info.shortTitle), ToUtf8(info.units),
                      info.stepCount, info.defaultNormalizedValue, info.flags});
  }
  return params;
}

std::optional<ParameterInfo> PluginInstance::FindParameter(const std::string& name) const
{
  // The first match in controller order wins. A missing short title is not compared, so an empty
  // name cannot match it.
  for (const ParameterInfo& info : Parameters())
    if (EqualsIgnoringCase(info.title, name) ||
        (!info.shortTitle.empty() && EqualsIgnoringCase(info.shortTitle, name)))
      return info;
  return std::nullopt;
}

std::optional<ParameterInfo> PluginInstance::BypassParameter() const
{
  for (const ParameterInfo& info : Parameters())
    if (info.flags & Vst::ParameterInfo::kIsBypass) return info;
  return std::nullopt;
}

double PluginInstance::ToPlain(ParamID id, double normalized) const
{
  return mController->normalizedParamToPlain(id, normalized);
}

double PluginInstance::ToNormalized(ParamID id, double plain) const
{
  return mController->plainParamToNormalized(id, plain);
}

// Empty when the controller cannot format the value.
std::string PluginInstance::ValueText(ParamID id, double normalized) const
{
  String128 text{};
  if (mController->getParamStringByValue(id, normalized, text) != kResultOk) return "";
  return ToUtf8(text);
}

void PluginInstance::SetControllerValue(ParamID id, double normalized)
{
  if (mController) mController->setParamNormalized(id, normalized);
}

bool PluginInstance::SaveState(std::vector<char>& bytes) const
{
  MemoryStream stream;
  if (mComponent->getState(&stream) != kResultOk) return false;
  bytes.assign(stream.getData(), stream.getData() + stream.getSize());
  return true;
}

tresult PluginInstance::LoadState(const std::vector<char>& bytes)
{
  // MemoryStream takes a writable buffer, so the const bytes are copied; the copy must outlive the
  // stream.
  std::vector<char> copy = bytes;
  MemoryStream stream(copy.data(), static_cast<TSize>(copy.size()));
  const tresult result = mComponent->setState(&stream);
  if (result == kResultOk && !mSingleObject && mController)
  {
    // The component has moved the read position; without the rewind the controller would start
    // reading where it stopped.
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    mController->setComponentState(&stream);
  }
  return result;
}
} // namespace vst3host
