#pragma once

#include "ParameterChanges.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <vector>

namespace vst3host
{
// Everything one process() call needs, allocated up front: channel buffers for every
// audio bus at 32 or 64 bits, the bus records, input and output parameter changes and a
// process context that advances with each block. Process() itself allocates nothing.
class ProcessBuffers
{
public:
  // Sizes the buffers from the component's current bus channel counts.
  void Prepare(Steinberg::Vst::IComponent* component, Steinberg::int32 symbolicSampleSize,
               Steinberg::int32 maxFrames, double sampleRate);

  // Points every output channel at the input channel of the same bus and index, as hosts
  // that process in place do; outputs without such an input keep their own buffer.
  void ShareOutputsWithInputs();

  Steinberg::Vst::ProcessData& Data() { return mData; }
  ParameterChanges& InputChanges() { return mInputChanges; }
  ParameterChanges& OutputChanges() { return mOutputChanges; }
  Steinberg::Vst::ProcessContext& Context() { return mContext; }
  Steinberg::int32 MaxFrames() const { return mMaxFrames; }
  bool Is64() const { return mData.symbolicSampleSize == Steinberg::Vst::kSample64; }

  int InputBuses() const { return static_cast<int>(mInputBuses.size()); }
  int OutputBuses() const { return static_cast<int>(mOutputBuses.size()); }
  int InputChannels(int bus) const { return mInputBuses[static_cast<size_t>(bus)].numChannels; }
  int OutputChannels(int bus) const { return mOutputBuses[static_cast<size_t>(bus)].numChannels; }

  // Copy between double samples and the buffers, converting for 32-bit processing.
  void SetInput(int bus, int channel, const double* samples, int frames);
  void GetOutput(int bus, int channel, double* samples, int frames) const;
  double Output(int bus, int channel, int frame) const;
  void FillInputs(double value);
  void FillOutputs(double value);

  // One block of `frames`: clears the output changes, calls process, clears the input
  // changes and advances the context. Returns the plug-in's result.
  Steinberg::tresult Process(Steinberg::Vst::IAudioProcessor* processor, Steinberg::int32 frames);

private:
  struct Channels
  {
    std::vector<std::vector<float>> samples32;
    std::vector<std::vector<double>> samples64;
    std::vector<float*> pointers32;
    std::vector<double*> pointers64;
  };
  void MakeBuses(Steinberg::Vst::IComponent* component, Steinberg::Vst::BusDirection direction,
                 std::vector<Channels>& channels,
                 std::vector<Steinberg::Vst::AudioBusBuffers>& buses);
  float* Channel32(bool input, int bus, int channel) const;
  double* Channel64(bool input, int bus, int channel) const;

  Steinberg::int32 mMaxFrames = 0;
  std::vector<Channels> mInputChannels;
  std::vector<Channels> mOutputChannels;
  std::vector<Steinberg::Vst::AudioBusBuffers> mInputBuses;
  std::vector<Steinberg::Vst::AudioBusBuffers> mOutputBuses;
  ParameterChanges mInputChanges;
  ParameterChanges mOutputChanges;
  Steinberg::Vst::ProcessContext mContext{};
  Steinberg::Vst::ProcessData mData{};
};
} // namespace vst3host
