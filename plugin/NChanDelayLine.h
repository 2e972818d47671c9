#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// Fixed delay of several channels, for latency compensation of the pass-through path.
// Channel c occupies the run of the buffer starting at c * delay.
template <typename T> class NChanDelayLine
{
public:
  NChanDelayLine(int nInputChans, int nOutputChans)
      : mNInputChans(static_cast<uint32_t>(std::max(nInputChans, 0))),
        mNOutputChans(static_cast<uint32_t>(std::max(nOutputChans, 0)))
  {
  }

  // Allocates; called outside processing. Restarts from silence.
  void SetDelayTime(int delaySamples)
  {
    mDelay = std::max(delaySamples, 0);
    mBuffer.assign(static_cast<size_t>(mNInputChans) * static_cast<size_t>(mDelay), T(0));
    mWritePos = 0;
  }

  int GetDelayTime() const { return mDelay; }

  // Called on the audio thread. Each input sample is read before its output is written,
  // so inputs and outputs may be the same buffers. Outputs at or above the input channel
  // count are not written.
  void ProcessBlock(T** inputs, T** outputs, int nFrames)
  {
    const uint32_t nChans = std::min(mNInputChans, mNOutputChans);
    if (mDelay == 0)
    {
      for (uint32_t c = 0; c < nChans; ++c)
        if (inputs[c] != outputs[c]) std::copy_n(inputs[c], std::max(nFrames, 0), outputs[c]);
      return;
    }
    const size_t delay = static_cast<size_t>(mDelay);
    for (int s = 0; s < nFrames; ++s)
    {
      for (uint32_t c = 0; c < nChans; ++c)
      {
        const T in = inputs[c][s];
        T& stored = mBuffer[c * delay + mWritePos];
        outputs[c][s] = stored;
        stored = in;
      }
      if (++mWritePos == static_cast<uint32_t>(mDelay)) mWritePos = 0;
    }
  }

private:
  std::vector<T> mBuffer;
  uint32_t mNInputChans;
  uint32_t mNOutputChans;
  uint32_t mWritePos = 0;
  int mDelay = 0;
};
