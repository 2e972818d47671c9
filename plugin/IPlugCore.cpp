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

void IPlugCore::ConnectChannels(int nInputsConnected)
{
  SetChannelConnections(kInput, 0, MaxNChannels(kInput), false);
  SetChannelConnections(kInput, 0, nInputsConnected, true);
  SetChannelConnections(kOutput, 0, MaxNChannels(kOutput), true);
}

void IPlugCore::ProcessDouble(double** inputs, double** outputs, int nFrames, int nInputsConnected)
{
  ConnectChannels(nInputsConnected);
  AttachBuffers(kInput, 0, nInputsConnected, inputs);
  AttachBuffers(kOutput, 0, MaxNChannels(kOutput), outputs);
  if (GetBypassed())
    PassThroughBuffers(0.0, nFrames);
  else
    ProcessBuffers(0.0, nFrames);
}

void IPlugCore::ProcessFloat(float** inputs, float** outputs, int nFrames, int nInputsConnected)
{
  ConnectChannels(nInputsConnected);
  AttachBuffers(kInput, 0, nInputsConnected, inputs, nFrames);
  AttachBuffers(kOutput, 0, MaxNChannels(kOutput), outputs, nFrames);
  if (GetBypassed())
    PassThroughBuffers(0.0f, nFrames);
  else
    ProcessBuffers(0.0f, nFrames);
}
