/*
 * Gives the processor tests an effect with predictable output, host-side sample buffers and small
 * templates that choose between the double and float entry points. A test builds a
 * RecordingProcessor for a channel layout, connects its channels, attaches pointers from
 * HostBuffers, runs Process or PassThrough, and then compares the buffers or mCalls. The buffers
 * must stay alive until that run is over, because just their pointers are handed on.
 */
#pragma once

#include "IPlugProcessor.h"

#include <string>
#include <vector>

// A processor over a given channel layout that records each ProcessBlock call and writes
// output c = 2 × input c + c + 1 (or c + 1 alone for an output without input).
class RecordingProcessor : public IPlugProcessor
{
public:
  // The pointers serve to compare addresses and may dangle once the host buffers are gone. The
  // samples are copies and stay valid.
  struct Call
  {
    std::vector<double*> inputs;
    std::vector<double*> outputs;
    std::vector<std::vector<double>> inputSamples;
    int nFrames = 0;
  };

  explicit RecordingProcessor(const char* channelIO, int latency = 0)
      : IPlugProcessor(MakeConfig(channelIO, latency))
  {
  }

  // Static because it runs before the base class is constructed.
  static Config MakeConfig(const char* channelIO, int latency)
  {
    Config config;
    config.channelIOStr = channelIO;
    config.latency = latency;
    return config;
  }

  // Channel 1 with input 0.5 gives 2 × 0.5 + 1 + 1 = 3.
  static double Expected(int channel, double input) { return 2.0 * input + channel + 1; }

  void ConnectAll()
  {
    SetChannelConnections(kInput, 0, MaxNChannels(kInput), true);
    SetChannelConnections(kOutput, 0, MaxNChannels(kOutput), true);
  }

  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    Call call;
    call.nFrames = nFrames;
    for (int c = 0; c < MaxNChannels(kInput); ++c)
    {
      call.inputs.push_back(inputs[c]);
      // Copied before the outputs are written, since an output may share memory with an input.
      call.inputSamples.emplace_back(inputs[c], inputs[c] + nFrames);
    }
    for (int c = 0; c < MaxNChannels(kOutput); ++c)
      call.outputs.push_back(outputs[c]);
    mCalls.push_back(call);
    for (int c = 0; c < MaxNChannels(kOutput); ++c)
      for (int s = 0; s < nFrames; ++s)
        outputs[c][s] = c < MaxNChannels(kInput) ? Expected(c, inputs[c][s]) : c + 1;
  }

  std::vector<Call> mCalls;
};

// Host-owned channel buffers of one sample type.
template <typename T> class HostBuffers
{
public:
  HostBuffers(int nChans, int nFrames, double offset = 0.0)
      : mData(static_cast<size_t>(nChans), std::vector<T>(static_cast<size_t>(nFrames)))
  {
    // Channels lie 0.25 apart and samples 0.001, so mixed-up channels or shifted frames show up.
    // Offset 0.5, channel 1, sample 18 gives 0.5 + 0.018 - 0.25 = 0.268.
    for (int c = 0; c < nChans; ++c)
      for (int s = 0; s < nFrames; ++s)
        mData[c][s] = static_cast<T>(offset + 0.001 * s - 0.25 * c);
    // Taken after mData is complete. Resizing a channel later would leave its pointer stale, and a
    // copy of the object would still point at the samples of the original.
    for (auto& channel : mData)
      mPtrs.push_back(channel.data());
  }

  T** Ptrs() { return mPtrs.data(); }
  std::vector<T>& operator[](int c) { return mData[static_cast<size_t>(c)]; }

private:
  std::vector<std::vector<T>> mData;
  std::vector<T*> mPtrs;
};

template <typename T>
void Attach(IPlugProcessor& processor, ERoute direction, int idx, int n, T** ptrs, int nFrames)
{
  // The double overload is called without a frame count, the float one with it.
  if constexpr (std::is_same_v<T, double>)
  {
    (void)nFrames;
    processor.AttachBuffers(direction, idx, n, ptrs);
  }
  else
    processor.AttachBuffers(direction, idx, n, ptrs, nFrames);
}

template <typename T> void Process(IPlugProcessor& processor, int nFrames)
{
  // The value 0 is there for its type, which picks the overload.
  processor.ProcessBuffers(T(0), nFrames);
}

template <typename T> void PassThrough(IPlugProcessor& processor, int nFrames)
{
  processor.PassThroughBuffers(T(0), nFrames);
}

template <typename T> std::string PrecisionName()
{
  return std::is_same_v<T, double> ? "double" : "float";
}
