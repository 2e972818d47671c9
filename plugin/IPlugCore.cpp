#include "IPlugCore.h"

IPlugCore::IPlugCore(const InstanceInfo&, const Config& config)
  : IPlugAPIBase(config, kAPIAPP), IPlugProcessor(config)
{
}

void IPlugCore::Reset(double sampleRate, int blockSize)
{
  SetSampleRate(sampleRate);
  SetBlockSize(blockSize);
  OnReset();
}

void IPlugCore::ProcessDouble(double** inputs, double** outputs, int nFrames, int nInputsConnected)
{
  SetChannelConnections(kInput, 0, MaxNChannels(kInput), false);
  SetChannelConnections(kInput, 0, nInputsConnected, true);
  SetChannelConnections(kOutput, 0, MaxNChannels(kOutput), true);
  if (GetBypassed())
    IPlugProcessor::ProcessBlock(inputs, outputs, nFrames);
  else
    ProcessBlock(inputs, outputs, nFrames);
}
