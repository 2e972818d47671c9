#pragma once

#include "pluginterfaces/vst/ivstattributes.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <string>
#include <vector>

class IPlugAPIBase;
class IPlugVST3BypassParameter;

// Controller side of the VST 3 instance: the parameter objects the host lists and edits,
// the units that group them, the bypass and MIDI controller parameters, and the track
// information the host pushes. UI thread only.
class IPlugVST3ControllerBase
{
public:
  IPlugVST3ControllerBase() = default;

  // controller is the SDK base holding the container and the units.
  void Initialize(IPlugAPIBase* plug, Steinberg::Vst::EditControllerEx1& controller,
                  Steinberg::Vst::ParameterContainer& parameters, bool plugIsInstrument,
                  bool midiIn);
  // Forgets the parameter objects the SDK base has just released.
  void Terminate() { mBypassParameter = nullptr; }

  bool SetParamNormalized(IPlugAPIBase* plug, Steinberg::Vst::ParameterContainer& parameters,
                          Steinberg::Vst::ParamID id, double value);
  void UpdateParams(IPlugAPIBase* plug, Steinberg::Vst::ParameterContainer& parameters, int bypass);
  bool SetChannelContextInfos(Steinberg::Vst::IAttributeList* list);

  IPlugVST3BypassParameter* GetBypassParameter() const { return mBypassParameter; }
  const std::string& GetTrackNameStr() const { return mTrackName; }
  const std::string& GetTrackNamespaceStr() const { return mTrackNamespace; }
  const std::string& GetTrackUIDStr() const { return mTrackUID; }
  int GetTrackNamespaceIndexValue() const { return mTrackNamespaceIndex; }
  int GetTrackIndexValue() const { return mTrackIndex; }
  int32_t GetTrackColorValue() const { return mTrackColor; }

private:
  IPlugVST3BypassParameter* mBypassParameter = nullptr;
  std::string mTrackName;
  std::string mTrackNamespace;
  std::string mTrackUID;
  int mTrackNamespaceIndex = 0;
  int mTrackIndex = 0;
  int32_t mTrackColor = 0;
  // Group names in order of first appearance; a group's unit ID is its 1-based position.
  // Kept across terminate, so a second initialise reuses the unit IDs.
  std::vector<std::string> mParamGroups;
};
