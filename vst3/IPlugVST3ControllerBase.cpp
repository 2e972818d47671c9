/*
 * Builds the host's view of the plug-in's parameters and keeps it in step with the core.
 * Initialize fills the SDK container in a fixed scheme: core parameters use their index as ID,
 * while bypass and MIDI controllers use reserved IDs. SetParamNormalized carries a host edit from
 * the container into the core, and UpdateParams copies the other way. SetChannelContextInfos
 * separately stores the track details that the getters return. Initialize must run before the
 * parameter methods have anything to find.
 */
#include "IPlugVST3ControllerBase.h"

#include "CCNames.h"
#include "IPlugAPIBase.h"
#include "IPlugVST3Parameter.h"
#include "IPlugVST3ProcessorBase.h"
#include "TextBuffer.h"
#include "VST3Strings.h"

#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <algorithm>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// The controller takes ownership of the new Unit. kNoProgramListId marks it as having no program
// list of its own.
void AddUnit(EditControllerEx1& controller, UnitID id, UnitID parent, const char* name)
{
  UnitInfo info{};
  info.id = id;
  info.parentUnitId = parent;
  UTF8ToUTF16(name, info.name, 128);
  info.programListId = kNoProgramListId;
  controller.addUnit(new Unit(info));
}

// A string attribute whose length attribute says how many characters it holds.
bool ReadString(IAttributeList* list, IAttributeList::AttrID lengthKey, IAttributeList::AttrID key,
                std::string& result)
{
  // On failure result keeps its old text. A negative length becomes 0 and one of 10000 becomes
  // 4096, which bounds the allocation below.
  int64 length = 0;
  if (list->getInt(lengthKey, length) != kResultTrue) return false;
  length = std::clamp<int64>(length, 0, 4096);
  // The size is given in bytes, but some hosts (Ardour 7) read it as a count of characters:
  // the buffer holds that many characters, so neither reading can write past its end.
  const size_t sizeInBytes = (static_cast<size_t>(length) + 1) * sizeof(TChar);
  std::vector<TChar> text(sizeInBytes, 0);
  if (list->getString(key, text.data(), static_cast<uint32>(sizeInBytes)) != kResultTrue)
    return false;
  // Ends the text at the announced length whatever the host wrote after it. For length 5 the
  // buffer has 12 characters and the terminator goes to index 5.
  text[static_cast<size_t>(length)] = 0;
  result = UTF16ToUTF8(text.data(), static_cast<int>(length));
  return true;
}

bool ReadInt(IAttributeList* list, IAttributeList::AttrID key, int64& value)
{
  return list->getInt(key, value) == kResultTrue;
}
} // namespace

void IPlugVST3ControllerBase::Initialize(IPlugAPIBase* plug, EditControllerEx1& controller,
                                         ParameterContainer& parameters, bool plugIsInstrument,
                                         bool midiIn)
{
  // The container owns the bypass object and mBypassParameter only borrows it, hence the reset in
  // Terminate. For an instrument the pointer stays null, which UpdateParams checks.
  if (!plugIsInstrument)
  {
    mBypassParameter = new IPlugVST3BypassParameter();
    parameters.addParameter(mBypassParameter);
  }

  AddUnit(controller, kRootUnitId, kNoParentUnitId, "Root");

  for (int i = 0; i < plug->NParams(); ++i)
  {
    IParam* param = plug->GetParam(i);
    UnitID unitId = kRootUnitId;
    const std::string group = param->GetGroup();
    if (!group.empty())
    {
      const auto found = std::find(mParamGroups.begin(), mParamGroups.end(), group);
      if (found != mParamGroups.end())
      {
        // Adding 1 keeps group IDs clear of the root unit's 0. Parameters grouped "Osc", "Filter",
        // "Osc" get units 1, 2 and 1.
        unitId = static_cast<UnitID>(found - mParamGroups.begin()) + 1;
      }
      else
      {
        mParamGroups.push_back(group);
        unitId = static_cast<UnitID>(mParamGroups.size());
      }
      // Units go away with every terminate; the group list stays.
      bool unitExists = false;
      for (int32 u = 0; u < controller.getUnitCount(); ++u)
      {
        UnitInfo info{};
        if (controller.getUnitInfo(u, info) == kResultTrue && info.id == unitId) unitExists = true;
      }
      if (!unitExists) AddUnit(controller, unitId, kRootUnitId, group.c_str());
    }
    // The loop index becomes the parameter ID, and the other methods cast between the two freely,
    // so this must stay one to one.
    parameters.addParameter(new IPlugVST3Parameter(param, static_cast<ParamID>(i), unitId));
  }

  if (midiIn)
  {
    // The count includes the root, so with two groups it is 3 and this unit gets ID 4, past group
    // IDs 1 and 2. The count is read again below, after the unit is added, which gives the channel
    // unit 5.
    const UnitID midiUnit = controller.getUnitCount() + 1;
    AddUnit(controller, midiUnit, kRootUnitId, "MIDI CCs");
    TextBuffer channelName;
    channelName.SetFormatted(128, "CH%i", 1);
    const UnitID channelUnit = controller.getUnitCount() + 1;
    AddUnit(controller, channelUnit, midiUnit, channelName.Get());

    String128 name{};
    for (int n = 0; n < 128; ++n)
    {
      // The flags argument is 0, so the host doesn't offer these parameters for automation. They
      // exist as targets for getMidiControllerAssignment.
      UTF8ToUTF16(CCNameStr(n), name, 128);
      parameters.addParameter(name, nullptr, 0, 0.0, 0,
                              static_cast<int32>(IPlugVST3ProcessorBase::kMIDICCParamStartID) + n,
                              channelUnit, nullptr);
    }
    UTF8ToUTF16("Channel Aftertouch", name, 128);
    parameters.addParameter(name, nullptr, 0, 0.0, 0,
                            static_cast<int32>(IPlugVST3ProcessorBase::kMIDICCParamStartID) +
                                kAfterTouch,
                            channelUnit, nullptr);
    UTF8ToUTF16("Pitch Bend", name, 128);
    // The default is 0.5 because a bend rests at its centre; the processor turns 0.5 into the
    // 14-bit value 8192.
    parameters.addParameter(name, nullptr, 0, 0.5, 0,
                            static_cast<int32>(IPlugVST3ProcessorBase::kMIDICCParamStartID) +
                                kPitchBend,
                            channelUnit, nullptr);
  }
}

bool IPlugVST3ControllerBase::SetParamNormalized(IPlugAPIBase* plug, ParameterContainer& parameters,
                                                 ParamID id, double value)
{
  Parameter* parameter = parameters.getParameter(id);
  if (!parameter) return false;
  parameter->setNormalized(value);
  // Bypass and MIDI controller IDs stop at the container; the processor picks those up from its
  // own parameter changes. For a core parameter the value is stored before OnParamChangeUI runs,
  // so the callback reads the new one.
  if (id < IPlugVST3ProcessorBase::kBypassParamID && static_cast<int>(id) < plug->NParams())
  {
    const int paramIdx = static_cast<int>(id);
    plug->GetParam(paramIdx)->SetNormalized(value);
    plug->OnParamChangeUI(paramIdx, kParamSourceHost);
    plug->SendParameterValueFromDelegate(paramIdx, value, true);
  }
  return true;
}

// Overwrites the container's values with the core's, without notifying the host. The bypass list
// has two entries, so 0 and 1 are already its normalized values.
void IPlugVST3ControllerBase::UpdateParams(IPlugAPIBase* plug, ParameterContainer& parameters,
                                           int bypass)
{
  for (int i = 0; i < plug->NParams(); ++i)
    if (Parameter* parameter = parameters.getParameter(static_cast<ParamID>(i)))
      parameter->setNormalized(plug->GetParam(i)->GetNormalized());
  if (mBypassParameter) mBypassParameter->setNormalized(static_cast<double>(bypass));
}

// Each attribute is optional: one the host leaves out keeps its earlier value. The result is true
// for any non-null list, even when nothing in it could be read.
bool IPlugVST3ControllerBase::SetChannelContextInfos(IAttributeList* list)
{
  if (!list) return false;
  ReadString(list, ChannelContext::kChannelNameLengthKey, ChannelContext::kChannelNameKey,
             mTrackName);
  ReadString(list, ChannelContext::kChannelUIDLengthKey, ChannelContext::kChannelUIDKey, mTrackUID);
  int64 value = 0;
  if (ReadInt(list, ChannelContext::kChannelIndexKey, value)) mTrackIndex = static_cast<int>(value);
  // Narrowing through uint32_t keeps the colour's 32 bits as they are, although the stored number
  // may be negative. GetTrackColor casts back before it splits them.
  if (ReadInt(list, ChannelContext::kChannelColorKey, value))
    mTrackColor = static_cast<int32_t>(static_cast<uint32_t>(value));
  if (ReadInt(list, ChannelContext::kChannelIndexNamespaceOrderKey, value))
    mTrackNamespaceIndex = static_cast<int>(value);
  ReadString(list, ChannelContext::kChannelIndexNamespaceLengthKey,
             ChannelContext::kChannelIndexNamespaceKey, mTrackNamespace);
  return true;
}
