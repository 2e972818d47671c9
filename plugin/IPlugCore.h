#pragma once

#include "IPlugAPIBase.h"
#include "IPlugProcessor.h"
#include "InstanceInfo.h"

// Host-less binding: the whole core of an instance without any plug-in API, driven
// directly by the command-line tools and the core tests.
class IPlugCore : public IPlugAPIBase, public IPlugProcessor
{
public:
  IPlugCore(const InstanceInfo& info, const Config& config);

  // Sets the processing format and runs OnReset; called while not processing.
  void Reset(double sampleRate, int blockSize);
  // Called on the audio thread. inputs holds nInputsConnected channels, outputs one per
  // output channel record, each of nFrames samples; nFrames may exceed the block size.
  // A bypassed block is passed through without calling ProcessBlock.
  void ProcessDouble(double** inputs, double** outputs, int nFrames, int nInputsConnected = 2);
  void ProcessFloat(float** inputs, float** outputs, int nFrames, int nInputsConnected = 2);
};
