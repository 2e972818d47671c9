#pragma once

#include "JuceHeaders.h"

#include <string>

// Parameters are found by their displayed name, because JUCE inserts parameters of its own
// (such as "Current Program") and indices differ between hosts.
juce::AudioProcessorParameter* FindParameter(juce::AudioPluginInstance& instance,
                                             const std::string& name);
std::string ParameterName(const juce::AudioProcessorParameter& parameter);
std::string ParameterId(const juce::AudioProcessorParameter& parameter);
std::string ParameterText(const juce::AudioProcessorParameter& parameter, float normalised);
std::string KnownParameterNames(juce::AudioPluginInstance& instance);
