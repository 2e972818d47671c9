/*
 * Resolves a bundle path, picks a class in it and creates an instance through JUCE's VST 3 format,
 * then lets the caller settle the main buses in a second call. Both functions signal failure by
 * returning false, but only the loader also fills an error text.
 */
#include "PluginLoader.h"

bool LoadPlugin(const std::string& bundlePath, const std::string& className, double sampleRate,
                int blockSize, LoadedPlugin& plugin, std::string& error)
{
  const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile(bundlePath);
  if (!bundle.exists())
  {
    error = "no such bundle: " + bundlePath;
    return false;
  }
  juce::VST3PluginFormat format;
  juce::OwnedArray<juce::PluginDescription> found;
  format.findAllTypesForFile(found, bundle.getFullPathName());
  const juce::PluginDescription* chosen = nullptr;
  for (const auto* description : found)
    if (className.empty() || description->name == juce::String(className))
    {
      chosen = description;
      break;
    }
  if (chosen == nullptr)
  {
    // An empty list means nothing was found in the bundle, which is reported apart from a name
    // that matched nothing.
    error = found.isEmpty() ? "no VST 3 class found in " + bundlePath
                            : "no class named \"" + className + "\" in " + bundlePath;
    return false;
  }
  // The chosen pointer refers to an element owned by the local array, so the caller gets a copy
  // that outlives it.
  plugin.description = *chosen;
  juce::String message;
  plugin.instance = format.createInstanceFromDescription(*chosen, sampleRate, blockSize, message);
  if (plugin.instance == nullptr)
  {
    error = "cannot create " + chosen->name.toStdString() + ": " + message.toStdString();
    return false;
  }
  return true;
}

bool RequestStereoLayout(juce::AudioPluginInstance& instance)
{
  auto layout = instance.getBusesLayout();
  if (!layout.inputBuses.isEmpty())
    layout.inputBuses.getReference(0) = juce::AudioChannelSet::stereo();
  if (!layout.outputBuses.isEmpty())
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::stereo();
  // An unchanged layout counts as success without asking the plug-in.
  if (layout == instance.getBusesLayout()) return true;
  return instance.setBusesLayout(layout);
}
