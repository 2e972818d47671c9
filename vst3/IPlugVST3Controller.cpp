// Controller methods of IPlugVST3 and the plug-in core's notifications to the host.
#include "IPlugVST3.h"

#include "TextBuffer.h"
#include "VST3Strings.h"

using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::tresult;
namespace Vst = Steinberg::Vst;

// Looks the value up in the SDK parameter container rather than in the plug-in core. An ID the
// container doesn't hold reads as 0.0, which a caller can't tell from a parameter at its minimum.
Vst::ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID id)
{
  const Vst::Parameter* parameter = parameters.getParameter(id);
  return parameter ? parameter->getNormalized() : 0.0;
}

// The work is done by SetParamNormalized of the controller base, which also passes the value on to
// the plug-in core. An unknown ID and an exception both come back as kResultFalse, so nothing
// thrown by a parameter callback crosses into the host.
tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value)
{
  try
  {
    return SetParamNormalized(this, parameters, id, value) ? kResultOk : kResultFalse;
  }
  catch (...)
  {
    return kResultFalse;
  }
}

tresult IPlugVST3::setEditorState(Steinberg::IBStream*)
{
  return kResultOk;
}

tresult IPlugVST3::getEditorState(Steinberg::IBStream*)
{
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setComponentState(Steinberg::IBStream*)
{
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getMidiControllerAssignment(int32 busIndex, Steinberg::int16 channel,
                                                          Vst::CtrlNumber midiControllerNumber,
                                                          ParamID& id)
{
  // Initialize creates controller parameters for one channel, so the second channel and up are
  // refused here.
  if (busIndex != 0 || channel > 0) return kResultFalse;
  // ProcessParameterChanges reverses this sum, so both must keep the same layout. On channel 0,
  // controller 74 becomes kMIDICCParamStartID + 74.
  id = kMIDICCParamStartID + static_cast<ParamID>(channel * kMIDICCsPerChannel) +
       static_cast<ParamID>(midiControllerNumber);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramName(Vst::ProgramListID listId, int32 programIndex,
                                             Vst::String128 name)
{
  // The program list shares its ID with the preset parameter; other list IDs are refused, as are
  // an empty preset bank and a null buffer.
  if (listId != static_cast<Vst::ProgramListID>(kPresetParamID) || NPresets() < 1 || !name)
    return kResultFalse;
  UTF8ToUTF16(GetPresetName(programIndex), name, 128);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramListInfo(int32, Vst::ProgramListInfo&)
{
  return kResultFalse;
}

tresult PLUGIN_API IPlugVST3::setChannelContextInfos(Vst::IAttributeList* list)
{
  try
  {
    return SetChannelContextInfos(list) ? kResultOk : kResultFalse;
  }
  catch (...)
  {
    return kResultFalse;
  }
}

void IPlugVST3::GetTrackColor(int& red, int& green, int& blue)
{
  // The cast to unsigned keeps the right shifts free of sign extension when the top bit is set. A
  // stored 0xFF336699 gives red 51, green 102 and blue 153; the top byte is ignored.
  const auto color = static_cast<uint32_t>(GetTrackColorValue());
  red = static_cast<int>((color >> 16) & 0xFF);
  green = static_cast<int>((color >> 8) & 0xFF);
  blue = static_cast<int>(color & 0xFF);
}

void IPlugVST3::GetTrackName(TextBuffer& name)
{
  name.Set(GetTrackNameStr().c_str());
}

void IPlugVST3::GetTrackNamespace(TextBuffer& name)
{
  name.Set(GetTrackNamespaceStr().c_str());
}

// The SDK expects beginEdit, then performEdit calls, then endEdit for one gesture, so these three
// notifications must be called in that order. The parameter index serves directly as the ID, as
// Initialize registers it.
void IPlugVST3::BeginInformHostOfParamChange(int paramIdx)
{
  beginEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx)
{
  endEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  performEdit(static_cast<ParamID>(paramIdx), normalizedValue);
}

void IPlugVST3::InformHostOfParameterDetailsChange()
{
  if (Vst::IComponentHandler* handler = getComponentHandler())
    handler->restartComponent(Vst::kParamTitlesChanged);
}

void IPlugVST3::SetLatency(int samples)
{
  // The new latency is stored before the restart request, because the host may ask for it while
  // still inside restartComponent.
  IPlugVST3ProcessorBase::SetLatency(samples);
  if (Vst::IComponentHandler* handler = getComponentHandler())
    handler->restartComponent(Vst::kLatencyChanged);
}

void IPlugVST3::SetEditorView(Steinberg::IPlugView* view, Steinberg::IPlugFrame* frame)
{
  mView = view;
  // A frame is kept only together with a view, so detaching the view also drops the frame.
  mViewFrame = view ? frame : nullptr;
}

bool IPlugVST3::EditorResize(int width, int height)
{
  if (!HasUI()) return true;
  // The host is asked to resize only for a real change and with a view attached. The comparison
  // needs the old size, so SetEditorSize comes after it.
  if ((width != GetEditorWidth() || height != GetEditorHeight()) && mView && mViewFrame)
  {
    Steinberg::ViewRect rect(0, 0, width, height);
    mViewFrame->resizeView(mView, &rect);
  }
  SetEditorSize(width, height);
  return true;
}

void IPlugVST3::DirtyParametersFromUI()
{
  // The SDK objects are brought up to date first, so a host that reads values back during the
  // group edit sees the new ones. A parameter missing from the container is skipped.
  for (int i = 0; i < NParams(); ++i)
    if (Vst::Parameter* parameter = parameters.getParameter(static_cast<ParamID>(i)))
      parameter->setNormalized(GetParam(i)->GetNormalized());
  startGroupEdit();
  IPlugAPIBase::DirtyParametersFromUI();
  finishGroupEdit();
}

void IPlugVST3::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  // A negative index would turn into a huge unsigned ID, so it skips the container and goes to the
  // base call alone.
  if (paramIdx >= 0)
    if (Vst::Parameter* parameter = parameters.getParameter(static_cast<ParamID>(paramIdx)))
      parameter->setNormalized(normalizedValue);
  IPlugAPIBase::SendParameterValueFromUI(paramIdx, normalizedValue);
}
