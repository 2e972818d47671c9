/*
 * Routes parameter values and messages between the editor, the host and the audio thread. An
 * editor edit is applied to the parameter, reported to the host and then announced through the
 * OnParamChange hooks, all within the call. MIDI and system-exclusive messages from the editor are
 * queued for the audio thread instead, and those from the processor wait in queues until the idle
 * timer hands them on. SetHost records the host identity before it runs the hooks that may depend
 * on it.
 */
#include "IPlugAPIBase.h"

#include "IdleTick.h"
#include "IdleTimer.h"
#include "TextBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Null becomes an empty string, and longer text is cut to kMaxPluginNameLength bytes.
void AssignCut(std::string& field, const char* text)
{
  field.assign(text ? text : "");
  field.resize(std::min(field.size(), size_t{kMaxPluginNameLength}));
}
} // namespace

IPlugAPIBase::IPlugAPIBase(Config config, EAPI api)
    : IPluginBase(config.paramCount, config.presetCount)
{
  mUniqueID = config.uniqueID;
  mVendorID = config.vendorID;
  mVersion = config.vendorVersion;
  AssignCut(mPluginName, config.pluginName);
  AssignCut(mProductName, config.productName);
  AssignCut(mVendorName, config.vendorName);
  mHasUI = config.hasUI;
  mHostResize = config.hostResize;
  SetEditorSize(config.width, config.height);
  SetSizeConstraints(config.minWidth, config.maxWidth, config.minHeight, config.maxHeight);
  mStateChunks = config.stateChunks;
  mAPI = api;
  mBundleID = config.bundleID ? config.bundleID : "";
  mAppGroupID = config.appGroupID ? config.appGroupID : "";
}

IPlugAPIBase::~IPlugAPIBase()
{
  // The timer callback holds this object's address and uses its queues, so it must stop before the
  // members are destroyed. The pointer is null if CreateTimer was never called.
  if (mTimer) mTimer->Stop();
}

bool IPlugAPIBase::CompareState(const uint8_t* data, int firstValue) const
{
  const int n = NParams();
  // Without parameters there is nothing to compare, so even null data counts as equal.
  if (n == 0) return true;
  if (!data || firstValue < 0) return false;
  for (int i = 0; i < n; ++i)
  {
    double stored = 0.0;
    // The run of doubles need not be aligned inside a chunk.
    std::memcpy(&stored, data + (static_cast<size_t>(firstValue) + i) * sizeof(double),
                sizeof(double));
    const float current = static_cast<float>(GetParam(i)->Value());
    // Written as a negated "less than" so that a NaN on either side counts as a difference. The
    // tolerance is absolute: near 1000 neighbouring floats lie about 0.00006 apart, so there only
    // identical floats match.
    if (!(std::fabs(current - static_cast<float>(stored)) < 0.00001f)) return false;
  }
  return true;
}

void IPlugAPIBase::OnHostRequestingImportantParameters(int count, std::vector<int>& results)
{
  if (count < 1 || count >= NParams()) return;
  for (int i = 0; i < count; ++i)
    results.push_back(i);
}

bool IPlugAPIBase::GetMidiNoteText(int, TextBuffer& text) const
{
  text.Clear();
  return false;
}

void IPlugAPIBase::SendParameterValueFromAPI(int paramIdx, double value, bool normalized)
{
  const IParam* param = GetParam(paramIdx);
  if (!param) return;
  // The queue carries plain values only; a value that is already plain goes in unchanged.
  if (normalized) value = param->FromNormalized(value);
  mParamChangeFromProcessor.Push(ParamTuple{paramIdx, value});
}

void IPlugAPIBase::DirtyParametersFromUI()
{
  for (int i = 0; i < NParams(); ++i)
    InformHostOfParamChange(i, GetParam(i)->GetNormalized());
}

void IPlugAPIBase::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
  BeginInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  // SetParameterValue ignores a bad index by itself, but without this test OnParamChangeUI would
  // still be called with it.
  if (!GetParam(paramIdx)) return;
  SetParameterValue(paramIdx, normalizedValue);
  OnParamChangeUI(paramIdx, kParamSourceUI);
}

void IPlugAPIBase::EndInformHostOfParamChangeFromUI(int paramIdx)
{
  EndInformHostOfParamChange(paramIdx);
}

bool IPlugAPIBase::EditorResizeFromUI(int width, int height, bool needsPlatformResize)
{
  // When the platform window needs no change the request counts as done; otherwise the binding's
  // EditorResize decides.
  return needsPlatformResize ? EditorResize(width, height) : true;
}

void IPlugAPIBase::SendMidiMsgFromUI(const IMidiMsg& msg)
{
  DeferMidiMsg(msg);
}

void IPlugAPIBase::SendSysexMsgFromUI(const ISysEx& msg)
{
  DeferSysexMsg(msg);
}

void IPlugAPIBase::SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data)
{
  // Delivered at once on the calling thread, unlike the MIDI and system-exclusive messages, which
  // are queued.
  OnMessage(msgTag, ctrlTag, dataSize, data);
}

void IPlugAPIBase::DeferMidiMsg(const IMidiMsg& msg)
{
  mMidiMsgsFromEditor.Push(msg);
}

void IPlugAPIBase::DeferSysexMsg(const ISysEx& msg)
{
  if (msg.mSize < 0 || msg.mSize > SysExData::kMaxBytes) return;
  // The bytes are copied into the record, so the caller's buffer is needed only during this call.
  SysExData data{};
  data.mOffset = msg.mOffset;
  data.mSize = msg.mSize;
  if (msg.mData && msg.mSize > 0) std::memcpy(data.mData, msg.mData, msg.mSize);
  mSysExDataFromEditor.Push(data);
}

void IPlugAPIBase::SetParameterValue(int paramIdx, double value)
{
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  param->SetNormalized(value);
  // What the parameter took (range and step applied), so host and parameter agree.
  InformHostOfParamChange(paramIdx, param->GetNormalized());
  OnParamChange(paramIdx, kParamSourceUI, -1);
}

void IPlugAPIBase::SetHost(const char* hostName, int version)
{
  // An unrecognised name gives kHostUnknown, not kHostUninit, so HostNeedsIdentifying is false
  // from here on. Both fields are set before the hooks run, which lets them call GetHost.
  mHost = LookUpHost(hostName);
  mHostVersion = version;
  HostSpecificInit();
  OnHostIdentified();
}

void IPlugAPIBase::CreateTimer()
{
  CreateIdleTimer(mTimer, [this](Timer& timer) { OnTimer(timer); });
}

void IPlugAPIBase::OnTimer(Timer&)
{
  RunIdleTick(mMidiMsgsFromProcessor, mSysExDataFromProcessor, *this);
}
