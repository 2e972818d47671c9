#include "IPlugLV2.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

IPlugLV2::IPlugLV2(const InstanceInfo&, const Config& config)
    : IPlugAPIBase(config, kAPILV2), IPlugProcessor(config)
{
  mPorts.nAudioIn = MaxNChannels(kInput);
  mPorts.nAudioOut = MaxNChannels(kOutput);
  mPorts.nParams = NParams();
  mAudio[kInput].assign(static_cast<size_t>(mPorts.nAudioIn), nullptr);
  mAudio[kOutput].assign(static_cast<size_t>(mPorts.nAudioOut), nullptr);
  mControls.assign(static_cast<size_t>(mPorts.nParams), nullptr);
  mControlBits.assign(static_cast<size_t>(mPorts.nParams), 0);
  mControlFresh.assign(static_cast<size_t>(mPorts.nParams), 1);
}

bool IPlugLV2::Setup(double sampleRate, int maxBlockLength, const LV2Urids& urids, int requestTag)
{
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return false;
  mUrids = urids;
  mRequestTag = requestTag;
  SetSampleRate(sampleRate);
  SetBlockSize(maxBlockLength > 0 ? std::min(maxBlockLength, kMaxBlockSize) : kDefaultBlockSize);
  OnReset();
  return true;
}

void IPlugLV2::ConnectPort(uint32_t port, void* data)
{
  const uint32_t firstControl = mPorts.Control(0);
  if (port < mPorts.AudioOut(0))
    mAudio[kInput][port] = static_cast<float*>(data);
  else if (port < firstControl)
    mAudio[kOutput][port - mPorts.AudioOut(0)] = static_cast<float*>(data);
  else if (port < mPorts.Enabled())
  {
    mControls[port - firstControl] = static_cast<const float*>(data);
    mControlFresh[port - firstControl] = 1;
  }
  else if (port == mPorts.Enabled())
    mEnabled = static_cast<const float*>(data);
  else if (port == mPorts.ControlIn())
    mControlIn = data;
  else if (port == mPorts.Notify())
    mNotify = data;
}

void IPlugLV2::Activate()
{
  OnActivate(true);
  OnReset();
}

void IPlugLV2::Deactivate()
{
  OnReset();
  OnActivate(false);
}

void IPlugLV2::TakeControls()
{
  for (int i = 0; i < mPorts.nParams; ++i)
  {
    const float* port = mControls[static_cast<size_t>(i)];
    if (!port) continue;
    const float value = *port;
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    if (!mControlFresh[static_cast<size_t>(i)] && bits == mControlBits[static_cast<size_t>(i)])
      continue;
    mControlFresh[static_cast<size_t>(i)] = 0;
    mControlBits[static_cast<size_t>(i)] = bits;
    GetParam(i)->Set(static_cast<double>(value));
    OnParamChange(i, kParamSourceHost, 0);
  }
  // Enabled below one half is bypassed; NaN counts as the default, enabled.
  if (mEnabled) SetBypassed(*mEnabled < 0.5f);
}

uint32_t IPlugLV2::ClearNotify()
{
  auto* sequence = static_cast<LV2_Atom_Sequence*>(mNotify);
  if (!sequence || !mUrids.sequence || sequence->atom.size < sizeof(LV2_Atom_Sequence_Body))
    return 0;
  // The host announces the buffer's capacity as the size of the atom it leaves there.
  const uint32_t capacity = sequence->atom.size;
  sequence->atom.type = mUrids.sequence;
  sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
  sequence->body.unit = 0;
  sequence->body.pad = 0;
  return capacity;
}

void IPlugLV2::TakeRequests()
{
  const auto* sequence = static_cast<const LV2_Atom_Sequence*>(mControlIn);
  if (!sequence || !mUrids.sequence || sequence->atom.type != mUrids.sequence) return;
  LV2_ATOM_SEQUENCE_FOREACH(sequence, event)
  {
    if (event->body.type != mUrids.object || event->body.size < sizeof(LV2_Atom_Object_Body))
      continue;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
    if (object->body.otype != mUrids.request) continue;
    mRequestPending = true;
    LV2_ATOM_OBJECT_FOREACH(object, property)
    {
      const LV2_Atom& value = property->value;
      if (property->key == mUrids.fresh && value.type == mUrids.boolType &&
          value.size >= sizeof(int32_t) && reinterpret_cast<const LV2_Atom_Bool&>(value).body)
        mRequestFresh = true;
    }
  }
}

namespace
{
// The reply event up to the vector's elements, which follow it.
struct ReplyHeader
{
  LV2_Atom_Event event; // its body is the object's atom
  LV2_Atom_Object_Body object;
  LV2_Atom_Property_Body property; // its value is the vector's atom
  LV2_Atom_Vector_Body vector;
};
static_assert(sizeof(ReplyHeader) % 8 == 0);
} // namespace

void IPlugLV2::AnswerRequest(uint32_t capacity)
{
  if (!mRequestPending || capacity == 0) return;
  auto* sequence = static_cast<LV2_Atom_Sequence*>(mNotify);
  const uint32_t room = capacity - sequence->atom.size;
  if (room < sizeof(ReplyHeader)) return;
  // Whole 8-byte units, so the event's padding stays inside the buffer too.
  const uint32_t dataRoom = std::min<uint32_t>((room - sizeof(ReplyHeader)) & ~7u, INT_MAX);
  // The sequence's size counts its body from the start: the next event goes there.
  auto* header = reinterpret_cast<ReplyHeader*>(reinterpret_cast<uint8_t*>(&sequence->body) +
                                                sequence->atom.size);
  const int written =
      OnCycleRequest(mRequestTag, mRequestFresh, header + 1, static_cast<int>(dataRoom));
  if (written == 0) return;
  mRequestPending = false;
  mRequestFresh = false;
  if (written < 0) return;
  const uint32_t bytes = static_cast<uint32_t>(written) & ~3u; // whole floats
  header->vector = {sizeof(float), mUrids.floatType};
  header->property.key = mUrids.replyData;
  header->property.context = 0;
  header->property.value = {static_cast<uint32_t>(sizeof(LV2_Atom_Vector_Body)) + bytes,
                            mUrids.vector};
  header->object = {0, mUrids.reply};
  header->event.time.frames = 0;
  header->event.body = {static_cast<uint32_t>(sizeof(ReplyHeader) - sizeof(LV2_Atom_Event)) + bytes,
                        mUrids.object};
  sequence->atom.size +=
      static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + lv2_atom_pad_size(header->event.body.size);
}

void IPlugLV2::Run(uint32_t nFrames)
{
  TakeControls();
  const uint32_t notifyCapacity = ClearNotify();
  TakeRequests();
  const int n = nFrames > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(nFrames);
  ProcessHostBlock(mAudio[kInput].data(), mPorts.nAudioIn, mAudio[kOutput].data(), n);
  mInline.Cycle(nFrames, GetSampleRate(), TakeCycleDisplayPeak());
  AnswerRequest(notifyCapacity);
}

void IPlugLV2::BeginInformHostOfParamChange(int paramIdx)
{
  if (mEditorHost && GetParam(paramIdx)) mEditorHost->BeginEdit(paramIdx);
}

void IPlugLV2::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  // Control ports carry plain values: the parameter's own mapping converts.
  if (const IParam* param = GetParam(paramIdx); mEditorHost && param)
    mEditorHost->PerformEdit(paramIdx, static_cast<float>(param->FromNormalized(normalizedValue)));
}

void IPlugLV2::EndInformHostOfParamChange(int paramIdx)
{
  if (mEditorHost && GetParam(paramIdx)) mEditorHost->EndEdit(paramIdx);
}

void IPlugLV2::SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data)
{
  if (!mEditorHost || msgTag != mRequestTag)
  {
    IPlugAPIBase::SendArbitraryMsgFromUI(msgTag, ctrlTag, dataSize, data);
    return;
  }
  const bool fresh = mPageFresh;
  mPageFresh = false;
  mEditorHost->SendRequest(fresh);
}

// A newly loaded page (the first, or one reloaded after its helper was replaced) has no
// trace, and the plug-in may hold the request it sent while loading, as the trace has not
// changed: a request flagged fresh, which the plug-in answers at once, is sent for it.
void IPlugLV2::OnWebContentLoaded()
{
  IPlugAPIBase::OnWebContentLoaded();
  if (!mEditorHost) return;
  mPageFresh = false;
  mEditorHost->SendRequest(true);
}
