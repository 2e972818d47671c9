#pragma once

#include "Config.h"
#include "IPlugConstants.h"

#include <vector>

// Audio-thread half of an instance: processing state the effect reads and the dispatch
// of host buffers to the effect's ProcessBlock.
class IPlugProcessor
{
public:
  explicit IPlugProcessor(const Config& config);
  virtual ~IPlugProcessor() = default;
  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;

  // Called on the audio thread once per block with double-precision channel arrays.
  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
  // Called while processing is stopped, when the sample rate or block size changes.
  virtual void OnReset() {}

  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  int GetLatency() const { return mLatency; }
  bool GetBypassed() const { return mBypassed; }
  bool IsChannelConnected(ERoute direction, int chIdx) const;

  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  void SetBlockSize(int blockSize) { mBlockSize = blockSize; }
  void SetBypassed(bool bypassed) { mBypassed = bypassed; }
  void SetChannelConnections(ERoute direction, int idx, int n, bool connected);
  int MaxNChannels(ERoute direction) const;

protected:
  int mPlugType = 0;
  bool mDoesMidiIn = false;
  bool mDoesMidiOut = false;
  bool mDoesMPE = false;
  int mLatency = 0;
  double mSampleRate = 48000.0;
  int mBlockSize = 0;
  int mTailSize = 0;
  bool mBypassed = false;
  bool mRenderingOffline = false;
  std::vector<bool> mChannelConnected[2];
};
