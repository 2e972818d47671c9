#pragma once

#include "ComponentHandler.h"
#include "HostApplication.h"
#include "Module.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vst3host
{
struct ParameterInfo
{
  Steinberg::Vst::ParamID id = 0;
  std::string title;
  std::string shortTitle;
  std::string units;
  Steinberg::int32 stepCount = 0;
  double defaultNormalized = 0.0;
  Steinberg::int32 flags = 0;
};

// One plug-in instance as a host holds it: the component initialised with the host
// context, its audio processor, and its edit controller, which is either the same object
// (single component) or a second one created from the controller class ID, initialised,
// connected to the component and given the component's state. The destructor stops
// processing and takes everything down in the reverse order.
class PluginInstance
{
public:
  static std::unique_ptr<PluginInstance> Create(const Module& module, const ClassInfo& info,
                                                HostApplication& host, std::string& error);
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  Steinberg::Vst::IComponent* Component() const { return mComponent; }
  Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
  Steinberg::Vst::IEditController* Controller() const { return mController; }
  ComponentHandler& Handler() { return mHandler; }
  bool SingleObject() const { return mSingleObject; }

  // Activates every main audio bus, both directions.
  void ActivateMainBuses();
  Steinberg::int32 AudioBusChannels(Steinberg::Vst::BusDirection direction,
                                    Steinberg::int32 index) const;
  // Asks for `inputChannels` in and `outputChannels` out on the first bus of each side
  // (further buses keep their arrangement).
  Steinberg::tresult SetMainArrangement(int inputChannels, int outputChannels);

  Steinberg::tresult Setup(double sampleRate, Steinberg::int32 maxBlock,
                           Steinberg::int32 symbolicSampleSize,
                           Steinberg::int32 processMode = Steinberg::Vst::kRealtime);
  // setActive(true) and setProcessing(true), or the reverse; result of the failing call.
  Steinberg::tresult Start();
  void Stop();
  bool Active() const { return mActive; }

  std::vector<ParameterInfo> Parameters() const;
  // By title or short title, ignoring letter case.
  std::optional<ParameterInfo> FindParameter(const std::string& name) const;
  std::optional<ParameterInfo> BypassParameter() const;
  double ToPlain(Steinberg::Vst::ParamID id, double normalized) const;
  double ToNormalized(Steinberg::Vst::ParamID id, double plain) const;
  std::string ValueText(Steinberg::Vst::ParamID id, double normalized) const;
  // Sets the controller's value, as a host does before sending the change to the processor.
  void SetControllerValue(Steinberg::Vst::ParamID id, double normalized);

  // Component state to bytes, and back (also handed to a separate controller).
  bool SaveState(std::vector<char>& bytes) const;
  Steinberg::tresult LoadState(const std::vector<char>& bytes);

private:
  PluginInstance() = default;
  Steinberg::Vst::IComponent* mComponent = nullptr;
  Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
  Steinberg::Vst::IEditController* mController = nullptr;
  Steinberg::Vst::IConnectionPoint* mComponentPoint = nullptr;
  Steinberg::Vst::IConnectionPoint* mControllerPoint = nullptr;
  bool mSingleObject = false;
  bool mComponentInitialized = false;
  bool mControllerInitialized = false;
  bool mActive = false;
  bool mProcessing = false;
  ComponentHandler mHandler;
};
} // namespace vst3host
