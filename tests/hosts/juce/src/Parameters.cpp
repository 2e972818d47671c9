/*
 * Wraps JUCE's parameter queries to return std::string, and looks parameters up by exact,
 * case-sensitive name.
 */
#include "Parameters.h"

namespace
{
constexpr int kMaxTextLength = 1024;
}

juce::AudioProcessorParameter* FindParameter(juce::AudioPluginInstance& instance,
                                             const std::string& name)
{
  // When names repeat, the first parameter in the plug-in's order is found.
  for (auto* parameter : instance.getParameters())
    if (ParameterName(*parameter) == name) return parameter;
  return nullptr;
}

std::string ParameterName(const juce::AudioProcessorParameter& parameter)
{
  return parameter.getName(kMaxTextLength).toStdString();
}

std::string ParameterId(const juce::AudioProcessorParameter& parameter)
{
  // Only hosted parameters carry an ID; others give an empty string.
  if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*>(&parameter))
    return hosted->getParameterID().toStdString();
  return {};
}

std::string ParameterText(const juce::AudioProcessorParameter& parameter, float normalised)
{
  return parameter.getText(normalised, kMaxTextLength).toStdString();
}

std::string KnownParameterNames(juce::AudioPluginInstance& instance)
{
  std::string names;
  // Builds a quoted list for error messages, such as "Gain", "Mix"; no parameters give an empty
  // string.
  for (auto* parameter : instance.getParameters())
    names += (names.empty() ? "\"" : ", \"") + ParameterName(*parameter) + "\"";
  return names;
}
