/*
 * Declares a base class in which several interface bases resolve to one object with one reference
 * count. The bus lists and process setup are protected, so a derived class can use them directly
 * while the host reaches them through the virtual calls. Overrides of initialize and terminate
 * need to call these versions, because the controller base is started and shut down through them.
 */
#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/vst/vstbus.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

// One object that is component, audio processor and edit controller at once, so the host
// talks to processor and controller through the same instance. Holds the bus lists and the
// last process setup; processing itself is left to the derived class.
class SingleComponentEffect : public Steinberg::Vst::EditControllerEx1,
                              public Steinberg::Vst::IComponent,
                              public Steinberg::Vst::IAudioProcessor,
                              public Steinberg::Vst::IProcessContextRequirements
{
public:
  using TChar = Steinberg::Vst::TChar;
  using tresult = Steinberg::tresult;
  using int32 = Steinberg::int32;
  using uint32 = Steinberg::uint32;
  using TBool = Steinberg::TBool;
  using MediaType = Steinberg::Vst::MediaType;
  using BusDirection = Steinberg::Vst::BusDirection;
  using SpeakerArrangement = Steinberg::Vst::SpeakerArrangement;

  SingleComponentEffect();
  ~SingleComponentEffect() override;

  // IPluginBase
  tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  tresult PLUGIN_API terminate() override;

  // IComponent
  tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
  tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  // Gives 0, not an error, for a media type or direction that has no list.
  int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override;
  // Valid indexes run from 0 to getBusCount - 1. Any other index gives kInvalidArgument and leaves
  // info untouched.
  tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index,
                                Steinberg::Vst::BusInfo& info) override;
  tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                    Steinberg::Vst::RoutingInfo& outInfo) override;
  // Only passes the state on to the bus object; a derived class that reacts to activation has to
  // override this and still call it.
  tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index,
                                 TBool state) override;
  tresult PLUGIN_API setActive(TBool state) override;
  // IComponent and IEditController share these two.
  tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

  // IAudioProcessor
  tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                        SpeakerArrangement* outputs, int32 numOuts) override;
  // Audio buses only. arr is written just when the result is kResultTrue.
  tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index,
                                       SpeakerArrangement& arr) override;
  // setupProcessing asks this method, so an override that accepts another sample size changes what
  // setups are stored.
  tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
  // Reports no delay to the host; a derived class that delays its output has to override this for
  // the host to compensate.
  uint32 PLUGIN_API getLatencySamples() override { return 0; }
  // On kResultFalse the earlier setup stays in processSetup.
  tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  tresult PLUGIN_API setProcessing(TBool state) override;
  tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  // Tells the host that the output ends with the input, so an effect that rings on has to override
  // this.
  uint32 PLUGIN_API getTailSamples() override { return Steinberg::Vst::kNoTail; }

  // IProcessContextRequirements
  uint32 PLUGIN_API getProcessContextRequirements() override { return 0; }

  // Bus creation, main thread only, never while processing. The lists own the buses.
  Steinberg::Vst::AudioBus* addAudioInput(const TChar* name, SpeakerArrangement arr,
                                          Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                                          int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
  // The order of calls fixes the index: the first output added is bus 0 to the host. The default
  // flag marks the bus as active by default.
  Steinberg::Vst::AudioBus* addAudioOutput(const TChar* name, SpeakerArrangement arr,
                                           Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                                           int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
  // channels is the number of event channels in this one bus, not a number of buses.
  Steinberg::Vst::EventBus* addEventInput(const TChar* name, int32 channels = 16,
                                          Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                                          int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
  Steinberg::Vst::EventBus* addEventOutput(const TChar* name, int32 channels = 16,
                                           Steinberg::Vst::BusType busType = Steinberg::Vst::kMain,
                                           int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
  // Removes the audio buses only; event buses stay.
  tresult removeAudioBusses();
  tresult removeEventBusses();
  // Also called by terminate, so it has to work on lists that are already empty.
  tresult removeAllBusses();

  // nullptr for an unknown media type or direction.
  Steinberg::Vst::BusList* getBusList(MediaType type, BusDirection dir);

  // Supplies the run-time class information used by FCast and names EditControllerEx1 as the
  // parent class.
  OBJ_METHODS(SingleComponentEffect, EditControllerEx1)
  tresult PLUGIN_API queryInterface(const Steinberg::TUID queriedIid, void** obj) override;
  // Every interface base brings its own addRef and release. This forwards them all to the
  // controller base, so a reference taken through any interface counts toward the same lifetime.
  REFCOUNT_METHODS(EditControllerEx1)

protected:
  // A bus's position in its list is the index the host uses, so removing or reordering entries
  // changes what the host's indexes mean.
  Steinberg::Vst::BusList audioInputs;
  Steinberg::Vst::BusList audioOutputs;
  Steinberg::Vst::BusList eventInputs;
  Steinberg::Vst::BusList eventOutputs;
  // Zeroed here, then given usable start values by the constructor.
  Steinberg::Vst::ProcessSetup processSetup{};
};
