#include "IPlugProcessor.h"

#include <cstdlib>

IPlugProcessor::IPlugProcessor(const Config& config)
  : mPlugType(config.plugType), mDoesMidiIn(config.doesMidiIn), mDoesMidiOut(config.doesMidiOut),
    mDoesMPE(config.doesMPE), mLatency(config.latency)
{
  // Until the channel I/O text is parsed: the product's stereo layout.
  mChannelConnected[kInput].assign(2, false);
  mChannelConnected[kOutput].assign(2, false);
}

void IPlugProcessor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  const int nIn = MaxNChannels(kInput);
  const int nOut = MaxNChannels(kOutput);
  for (int c = 0; c < nOut; ++c)
    for (int s = 0; s < nFrames; ++s)
      outputs[c][s] = c < nIn ? inputs[c][s] : 0.0;
}

bool IPlugProcessor::IsChannelConnected(ERoute direction, int chIdx) const
{
  const auto& list = mChannelConnected[direction];
  return chIdx >= 0 && chIdx < static_cast<int>(list.size()) && list[static_cast<size_t>(chIdx)];
}

void IPlugProcessor::SetChannelConnections(ERoute direction, int idx, int n, bool connected)
{
  auto& list = mChannelConnected[direction];
  for (int c = idx; c < idx + n && c < static_cast<int>(list.size()); ++c)
    list[static_cast<size_t>(c)] = connected;
}

int IPlugProcessor::MaxNChannels(ERoute direction) const
{
  return static_cast<int>(mChannelConnected[direction].size());
}
