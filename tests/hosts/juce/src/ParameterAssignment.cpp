/*
 * Parses one parameter change, optionally tied to a frame, and resolves its name against the
 * loaded plug-in. The pieces are cut off in order: frame, name, value. On failure the error text
 * is set, but the assignment may be partly filled.
 */
#include "ParameterAssignment.h"

#include "CommandLine.h"
#include "Parameters.h"

bool ParseAssignment(juce::AudioPluginInstance& instance, const std::string& text, bool isText,
                     bool hasFrame, ParameterAssignment& assignment, std::string& error)
{
  std::string rest = text;
  if (hasFrame)
  {
    // The first colon ends the frame, so the name may contain others.
    const auto colon = rest.find(':');
    const auto frame =
        colon == std::string::npos ? std::nullopt : ParseInteger(rest.substr(0, colon));
    if (!frame || *frame < 0)
    {
      error = "expected FRAME:NAME=VALUE, got " + text;
      return false;
    }
    assignment.frame = static_cast<std::size_t>(*frame);
    rest = rest.substr(colon + 1);
  }
  // Splitting at the last '=' lets names contain one: "A=B=0.5" sets "A=B" to 0.5. A text value
  // therefore cannot contain '='.
  const auto equals = rest.rfind('=');
  if (equals == std::string::npos)
  {
    error = "expected NAME=VALUE, got " + text;
    return false;
  }
  const std::string name = rest.substr(0, equals);
  const std::string valueText = rest.substr(equals + 1);
  assignment.parameter = FindParameter(instance, name);
  if (assignment.parameter == nullptr)
  {
    error = "no parameter named \"" + name + "\"; parameters are " + KnownParameterNames(instance);
    return false;
  }
  if (isText)
  {
    // The plug-in's conversion is taken as it comes, without the range check applied to numbers
    // below.
    assignment.value = assignment.parameter->getValueForText(juce::String(valueText));
    return true;
  }
  const auto value = ParseNumber(valueText);
  if (!value || *value < 0.0 || *value > 1.0)
  {
    error = "normalised value out of 0..1: " + text;
    return false;
  }
  assignment.value = static_cast<float>(*value);
  return true;
}
