#pragma once

#include "JuceHeaders.h"
#include "ParameterAssignment.h"
#include "RawAudio.h"

#include <algorithm>
#include <vector>

struct RenderCounts
{
  std::size_t blocks = 0;
  int maxBlock = 0;
};

// Runs `input` through a prepared plug-in in blocks whose sizes cycle through `blockSizes`.
// Input channels beyond the file's are fed its last channel (a mono plug-in gets the left
// channel); side-chain inputs get silence. The output has the main output bus's channels.
// Automation points take effect at the start of the first block at or after their frame.
template <typename Sample>
RenderCounts RenderBlocks(juce::AudioPluginInstance& instance, const RawAudio& input,
                          const std::vector<int>& blockSizes,
                          const std::vector<ParameterAssignment>& automation, RawAudio& output)
{
  const int mainIn = instance.getMainBusNumInputChannels();
  const int mainOut = instance.getMainBusNumOutputChannels();
  const int channels =
      std::max({1, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()});
  const int maxBlock = *std::max_element(blockSizes.begin(), blockSizes.end());
  juce::AudioBuffer<Sample> buffer(channels, maxBlock);
  juce::MidiBuffer midi;
  const std::size_t frames = input.Frames();
  output.channels = mainOut;
  output.samples.assign(frames * std::size_t(mainOut), 0.0);

  RenderCounts counts;
  counts.maxBlock = maxBlock;
  std::size_t nextPoint = 0;
  for (std::size_t start = 0; start < frames;)
  {
    const int size = static_cast<int>(std::min<std::size_t>(
        std::size_t(blockSizes[counts.blocks % blockSizes.size()]), frames - start));
    while (nextPoint < automation.size() && automation[nextPoint].frame <= start)
    {
      automation[nextPoint].parameter->setValue(automation[nextPoint].value);
      ++nextPoint;
    }
    buffer.clear();
    for (int ch = 0; ch < mainIn; ++ch)
    {
      const int source = std::min(ch, input.channels - 1);
      auto* destination = buffer.getWritePointer(ch);
      for (int i = 0; i < size; ++i)
        destination[i] = static_cast<Sample>(input.At(start + std::size_t(i), source));
    }
    juce::AudioBuffer<Sample> block(buffer.getArrayOfWritePointers(), channels, size);
    instance.processBlock(block, midi);
    midi.clear();
    for (int ch = 0; ch < mainOut; ++ch)
    {
      const auto* source = block.getReadPointer(ch);
      for (int i = 0; i < size; ++i)
        output.samples[(start + std::size_t(i)) * std::size_t(mainOut) + std::size_t(ch)] =
            static_cast<double>(source[i]);
    }
    start += std::size_t(size);
    ++counts.blocks;
  }
  return counts;
}
