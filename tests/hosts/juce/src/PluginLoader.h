#pragma once

#include "JuceHeaders.h"

#include <memory>
#include <string>

struct LoadedPlugin
{
  juce::PluginDescription description;
  std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Loads the first class of a VST 3 bundle (a "NAME.vst3" folder), or the class called
// `className` when it is not empty. Runs on the message thread.
bool LoadPlugin(const std::string& bundlePath, const std::string& className, double sampleRate,
                int blockSize, LoadedPlugin& plugin, std::string& error);

// Asks for a stereo main input (when the plug-in has an input) and a stereo main output;
// side-chain buses stay as the plug-in sets them. False if the plug-in refuses.
bool RequestStereoLayout(juce::AudioPluginInstance& instance);
