#include "IPlugLV2.h"

#include <lv2/atom/atom.h>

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

bool IPlugLV2::Setup(double sampleRate, int maxBlockLength, uint32_t sequenceType)
{
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return false;
  mSequenceType = sequenceType;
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

void IPlugLV2::ClearNotify()
{
  auto* sequence = static_cast<LV2_Atom_Sequence*>(mNotify);
  if (!sequence || !mSequenceType || sequence->atom.size < sizeof(LV2_Atom_Sequence_Body)) return;
  sequence->atom.type = mSequenceType;
  sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
  sequence->body.unit = 0;
  sequence->body.pad = 0;
}

void IPlugLV2::Run(uint32_t nFrames)
{
  TakeControls();
  ClearNotify();
  const int n = nFrames > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(nFrames);
  ProcessHostBlock(mAudio[kInput].data(), mPorts.nAudioIn, mAudio[kOutput].data(), n);
}
