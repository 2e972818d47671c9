/*
 * Joins the control side and the audio side into one object, both set up from the same Config, and
 * forwards blocks of either sample type to ProcessHostBlock.
 */
#include "IPlugCore.h"

IPlugCore::IPlugCore(const InstanceInfo&, const Config& config)
    : IPlugAPIBase(config, kAPIAPP), IPlugProcessor(config)
{
}

void IPlugCore::Reset(double sampleRate, int blockSize)
{
  SetSampleRate(sampleRate);
  SetBlockSize(blockSize);
  // Comes last so that OnReset runs with the new format set.
  OnReset();
}

void IPlugCore::ProcessDouble(double** inputs, double** outputs, int nFrames, int nInputsConnected)
{
  ProcessHostBlock(inputs, nInputsConnected, outputs, nFrames);
}

void IPlugCore::ProcessFloat(float** inputs, float** outputs, int nFrames, int nInputsConnected)
{
  ProcessHostBlock(inputs, nInputsConnected, outputs, nFrames);
}
