#pragma once

#include "JuceHeaders.h"

#include <cstddef>
#include <string>
#include <vector>

// One parameter change: "NAME=NORMVALUE" (--set), "NAME=TEXT" (--set-text, converted by the
// plug-in's own text parser) or "FRAME:NAME=NORMVALUE" (--automate).
struct ParameterAssignment
{
  juce::AudioProcessorParameter* parameter = nullptr;
  float value = 0;
  std::size_t frame = 0;
};

bool ParseAssignment(juce::AudioPluginInstance& instance, const std::string& text, bool isText,
                     bool hasFrame, ParameterAssignment& assignment, std::string& error);
