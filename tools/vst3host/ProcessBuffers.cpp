/*
 * Owns the sample memory, bus descriptions and play position for calling an IAudioProcessor block
 * by block. Prepare comes first, as it sizes everything from the component's buses; then, for each
 * block, inputs are written, Process runs and outputs are read. Samples are stored in both
 * precisions, but the processor is shown just the one that Is64 selects, and SetInput and
 * GetOutput convert from and to double.
 */
#include "ProcessBuffers.h"

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace vst3host
{
void ProcessBuffers::MakeBuses(IComponent* component, BusDirection direction,
                               std::vector<Channels>& channels, std::vector<AudioBusBuffers>& buses)
{
  const int32 count = component->getBusCount(kAudio, direction);
  channels.assign(static_cast<size_t>(std::max(count, 0)), Channels{});
  buses.assign(channels.size(), AudioBusBuffers{});
  for (size_t b = 0; b < channels.size(); ++b)
  {
    BusInfo info{};
    component->getBusInfo(kAudio, direction, static_cast<int32>(b), info);
    const auto n = static_cast<size_t>(std::max(info.channelCount, 0));
    Channels& c = channels[b];
    c.samples32.assign(n, std::vector<float>(static_cast<size_t>(mMaxFrames), 0.0f));
    c.samples64.assign(n, std::vector<double>(static_cast<size_t>(mMaxFrames), 0.0));
    for (size_t ch = 0; ch < n; ++ch)
    {
      // These pointers stay valid because the sample vectors already have their final size. The
      // bus in turn refers to the pointer array, which must not grow after this loop.
      c.pointers32.push_back(c.samples32[ch].data());
      c.pointers64.push_back(c.samples64[ch].data());
    }
    buses[b].numChannels = static_cast<int32>(n);
    // The two fields share one union in AudioBusBuffers, so only the one in use is set.
    if (Is64())
      buses[b].channelBuffers64 = c.pointers64.data();
    else
      buses[b].channelBuffers32 = c.pointers32.data();
  }
}

void ProcessBuffers::Prepare(IComponent* component, int32 symbolicSampleSize, int32 maxFrames,
                             double sampleRate)
{
  // MakeBuses sizes the channels from mMaxFrames, so it is set first.
  mMaxFrames = maxFrames;
  mData = ProcessData{};
  mData.processMode = kRealtime;
  mData.symbolicSampleSize = symbolicSampleSize;
  MakeBuses(component, kInput, mInputChannels, mInputBuses);
  MakeBuses(component, kOutput, mOutputChannels, mOutputBuses);
  mData.numInputs = static_cast<int32>(mInputBuses.size());
  mData.numOutputs = static_cast<int32>(mOutputBuses.size());
  mData.inputs = mInputBuses.empty() ? nullptr : mInputBuses.data();
  mData.outputs = mOutputBuses.empty() ? nullptr : mOutputBuses.data();
  mData.inputParameterChanges = &mInputChanges;
  mData.outputParameterChanges = &mOutputChanges;
  // A fresh context puts the play position back at zero.
  mContext = ProcessContext{};
  mContext.state = ProcessContext::kPlaying | ProcessContext::kTempoValid |
                   ProcessContext::kTimeSigValid | ProcessContext::kProjectTimeMusicValid |
                   ProcessContext::kContTimeValid;
  mContext.sampleRate = sampleRate;
  mContext.tempo = 120.0;
  mContext.timeSigNumerator = 4;
  mContext.timeSigDenominator = 4;
  mData.processContext = &mContext;
}

// Sets up in-place processing by replacing entries in the output pointer arrays, which the bus
// descriptions already refer to. With 2 inputs and 4 outputs on a bus, outputs 0 and 1 use the
// input memory while 2 and 3 keep their own. It lasts until the next Prepare.
void ProcessBuffers::ShareOutputsWithInputs()
{
  for (size_t b = 0; b < mOutputChannels.size() && b < mInputChannels.size(); ++b)
  {
    Channels& out = mOutputChannels[b];
    const Channels& in = mInputChannels[b];
    for (size_t ch = 0; ch < out.pointers32.size() && ch < in.pointers32.size(); ++ch)
    {
      out.pointers32[ch] = in.pointers32[ch];
      out.pointers64[ch] = in.pointers64[ch];
    }
  }
}

// Indices are not checked: the bus and channel must exist since the last Prepare.
float* ProcessBuffers::Channel32(bool input, int bus, int channel) const
{
  const auto& c = (input ? mInputChannels : mOutputChannels)[static_cast<size_t>(bus)];
  return c.pointers32[static_cast<size_t>(channel)];
}

double* ProcessBuffers::Channel64(bool input, int bus, int channel) const
{
  const auto& c = (input ? mInputChannels : mOutputChannels)[static_cast<size_t>(bus)];
  return c.pointers64[static_cast<size_t>(channel)];
}

// `frames` must not exceed the maximum given to Prepare.
void ProcessBuffers::SetInput(int bus, int channel, const double* samples, int frames)
{
  if (Is64())
    std::copy(samples, samples + frames, Channel64(true, bus, channel));
  else
  {
    float* out = Channel32(true, bus, channel);
    for (int i = 0; i < frames; ++i)
      out[i] = static_cast<float>(samples[i]);
  }
}

void ProcessBuffers::GetOutput(int bus, int channel, double* samples, int frames) const
{
  if (Is64())
  {
    const double* in = Channel64(false, bus, channel);
    std::copy(in, in + frames, samples);
  }
  else
  {
    const float* in = Channel32(false, bus, channel);
    for (int i = 0; i < frames; ++i)
      samples[i] = in[i];
  }
}

double ProcessBuffers::Output(int bus, int channel, int frame) const
{
  return Is64() ? Channel64(false, bus, channel)[frame] : Channel32(false, bus, channel)[frame];
}

void ProcessBuffers::FillInputs(double value)
{
  for (auto& c : mInputChannels)
  {
    for (auto& v : c.samples32)
      std::fill(v.begin(), v.end(), static_cast<float>(value));
    for (auto& v : c.samples64)
      std::fill(v.begin(), v.end(), value);
  }
}

// Fills the outputs' own memory, so channels redirected by ShareOutputsWithInputs are not
// affected.
void ProcessBuffers::FillOutputs(double value)
{
  for (auto& c : mOutputChannels)
  {
    for (auto& v : c.samples32)
      std::fill(v.begin(), v.end(), static_cast<float>(value));
    for (auto& v : c.samples64)
      std::fill(v.begin(), v.end(), value);
  }
}

tresult ProcessBuffers::Process(IAudioProcessor* processor, int32 frames)
{
  // Emptied so that it holds only what the plug-in writes in this block.
  mOutputChanges.Clear();
  mData.numSamples = frames;
  for (auto& bus : mOutputBuses)
    bus.silenceFlags = 0;
  const tresult result = processor->process(mData);
  // Input changes apply to one block: they must be added before each Process call, and are dropped
  // even when it fails.
  mInputChanges.Clear();
  mContext.projectTimeSamples += frames;
  mContext.continousTimeSamples += frames;
  // Counted in quarter notes: 24000 frames at 48000 Hz and 120 BPM add 24000 / 48000 * 120 / 60 =
  // 1.
  mContext.projectTimeMusic += frames / mContext.sampleRate * mContext.tempo / 60.0;
  return result;
}
} // namespace vst3host
