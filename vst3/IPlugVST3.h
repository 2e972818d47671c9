#pragma once

#include "IPlugAPIBase.h"
#include "IPlugVST3ControllerBase.h"
#include "IPlugVST3ProcessorBase.h"
#include "InstanceInfo.h"
#include "RunLoopRegistry.h"
#include "SingleComponentEffect.h"
#include "VST3RunLoop.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <memory>

// One VST 3 instance: component, audio processor and edit controller in one object, joined
// to the plug-in core (parameters, presets, routing, idle timer) and the processor core.
// Every interface shares the SDK base's reference count; the last release deletes the
// whole instance. No exception leaves any of the host's calls.
class IPlugVST3 : public IPlugAPIBase,
                  public IPlugVST3ProcessorBase,
                  public IPlugVST3ControllerBase,
                  public SingleComponentEffect,
                  public Steinberg::Vst::IMidiMapping,
                  public Steinberg::Vst::ChannelContext::IInfoListener
{
public:
  using ParamID = Steinberg::Vst::ParamID;
  using ParamValue = Steinberg::Vst::ParamValue;

  IPlugVST3(const InstanceInfo& info, const Config& config);
  ~IPlugVST3() override;

  // Plug-in core hooks, UI thread.
  void DirtyParametersFromUI() override;
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  virtual void InformHostOfParameterDetailsChange();
  void InformHostOfPresetChange() override {}
  void GetTrackColor(int& red, int& green, int& blue) override;
  void GetTrackName(TextBuffer& name) override;
  int GetTrackIndex() override { return GetTrackIndexValue(); }
  void GetTrackNamespace(TextBuffer& name) override;
  int GetTrackNamespaceIndex() override { return GetTrackNamespaceIndexValue(); }
  bool EditorResize(int width, int height) override;
  void BeginInformHostOfParamChange(int paramIdx) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void SetLatency(int samples) override;

  // IPluginBase
  tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  tresult PLUGIN_API terminate() override;

  // IAudioProcessor and IComponent
  tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                        SpeakerArrangement* outputs, int32 numOuts) override;
  tresult PLUGIN_API setActive(TBool state) override;
  tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  tresult PLUGIN_API setProcessing(TBool state) override;
  tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
  uint32 PLUGIN_API getLatencySamples() override;
  uint32 PLUGIN_API getTailSamples() override;
  tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

  // IEditController
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
  // Nothing is kept for the editor: both do nothing.
  tresult setEditorState(Steinberg::IBStream* state);
  tresult getEditorState(Steinberg::IBStream* state);
  tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;

  // SDK methods the host reaches, guarded so that no exception (an index the SDK looks up
  // with at(), a failed allocation) leaves the module: failures become result codes.
  tresult PLUGIN_API getParameterInfo(int32 paramIndex,
                                      Steinberg::Vst::ParameterInfo& info) override;
  tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                           Steinberg::Vst::String128 string) override;
  tresult PLUGIN_API getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                           ParamValue& valueNormalized) override;
  ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
  ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override;
  tresult PLUGIN_API getUnitInfo(int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
  tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                    Steinberg::Vst::CString attributeId,
                                    Steinberg::Vst::String128 attributeValue) override;
  tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId,
                                          int32 programIndex) override;
  tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                         Steinberg::int16 midiPitch,
                                         Steinberg::Vst::String128 name) override;
  tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

  // IMidiMapping
  tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, Steinberg::int16 channel,
                                                 Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                 ParamID& id) override;

  // IUnitInfo
  tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                    Steinberg::Vst::String128 name) override;
  int32 PLUGIN_API getProgramListCount() override { return 0; }
  tresult PLUGIN_API getProgramListInfo(int32 listIndex,
                                        Steinberg::Vst::ProgramListInfo& info) override;

  // ChannelContext::IInfoListener
  tresult PLUGIN_API setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;

  OBJ_METHODS(IPlugVST3, SingleComponentEffect)
  tresult PLUGIN_API queryInterface(const Steinberg::TUID queriedIid, void** obj) override;
  REFCOUNT_METHODS(SingleComponentEffect)

  // The editor view announces itself (and its host frame whenever that changes) and is
  // forgotten before it goes away; ForgetEditorView leaves a newer view in place.
  void SetEditorView(Steinberg::IPlugView* view, Steinberg::IPlugFrame* frame);
  void ForgetEditorView(Steinberg::IPlugView* view)
  {
    if (mView == view) SetEditorView(nullptr, nullptr);
  }
  Steinberg::IPlugView* GetEditorView() const { return mView; }

  Steinberg::Vst::ParameterContainer& GetParameters() { return parameters; }
  const Steinberg::Vst::ProcessSetup& GetProcessSetup() const { return processSetup; }

private:
  void OfferHostRunLoop(Steinberg::FUnknown* context);

  Steinberg::IPlugView* mView = nullptr;
  Steinberg::IPlugFrame* mViewFrame = nullptr;
  // Declared before the offer: the offer is withdrawn while the loop still exists.
  std::unique_ptr<VST3RunLoop> mHostRunLoop;
  RunLoopOffer mRunLoopOffer;
};
