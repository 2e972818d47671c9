/*
 * Loads a plug-in and prints its identity, buses, capabilities and parameters as one JSON object.
 * RunList writes the outer object and hands the same writer to two helpers for the nested arrays.
 * The text is printed only once it is complete, so a failed load leaves standard output empty.
 */
#include "Commands.h"
#include "JsonWriter.h"
#include "Parameters.h"
#include "PluginLoader.h"

#include <iostream>

namespace
{
// Writes one array as the value of a key, so the caller must have written that key just before. A
// plug-in without buses in this direction gives an empty array.
void WriteBuses(JsonWriter& json, juce::AudioPluginInstance& instance, bool isInput)
{
  json.BeginArray();
  for (int i = 0; i < instance.getBusCount(isInput); ++i)
  {
    const auto* bus = instance.getBus(isInput, i);
    json.BeginObject()
        .Key("name")
        .String(bus->getName().toStdString())
        .Key("channels")
        .Integer(bus->getNumberOfChannels())
        .Key("layout")
        .String(bus->getCurrentLayout().getDescription().toStdString())
        .Key("enabled")
        .Bool(bus->isEnabled())
        .EndObject();
  }
  json.EndArray();
}

void WriteParameters(JsonWriter& json, juce::AudioPluginInstance& instance)
{
  // May be null when the plug-in has no bypass parameter; then every entry says false.
  const auto* bypass = instance.getBypassParameter();
  json.BeginArray();
  for (const auto* parameter : instance.getParameters())
  {
    // Both values are normalised. Each is also written as the plug-in's own text for it, so a
    // reader can match, say, 0.5 to what the plug-in displays.
    const float defaultValue = parameter->getDefaultValue();
    const float value = parameter->getValue();
    json.BeginObject()
        .Key("index")
        .Integer(parameter->getParameterIndex())
        .Key("id")
        .String(ParameterId(*parameter))
        .Key("name")
        .String(ParameterName(*parameter))
        .Key("label")
        .String(parameter->getLabel().toStdString())
        .Key("default")
        .Number(defaultValue)
        .Key("defaultText")
        .String(ParameterText(*parameter, defaultValue))
        .Key("value")
        .Number(value)
        .Key("text")
        .String(ParameterText(*parameter, value))
        .Key("steps")
        .Integer(parameter->getNumSteps())
        .Key("discrete")
        .Bool(parameter->isDiscrete())
        .Key("automatable")
        .Bool(parameter->isAutomatable())
        .Key("bypass")
        .Bool(parameter == bypass)
        .EndObject();
  }
  json.EndArray();
}
} // namespace

int RunList(const CommandLine& line)
{
  if (!CheckUnknownOptions(line, {"class"})) return 2;
  if (line.Positional().size() != 1) return ReportError("usage: list BUNDLE [--class NAME]", 2);
  LoadedPlugin plugin;
  std::string error;
  // The rate and block size are fixed here because no audio is processed; rate-dependent figures
  // such as the latency are read from an instance loaded with these settings.
  if (!LoadPlugin(line.Positional()[0], line.Value("class").value_or(""), 48000.0, 512, plugin,
                  error))
    return ReportError(error, 1);
  auto& instance = *plugin.instance;
  const auto& description = plugin.description;
  // Asked for before any bus is read, so the channel counts and layouts below show the outcome. A
  // refusal is reported in the output and is not an error.
  const bool stereo = RequestStereoLayout(instance);
  JsonWriter json;
  // The chain ends on a key without a value; the array that WriteBuses opens next becomes that
  // value. The same handover is used for the output buses and the parameters. The "layout" text
  // joins the main channel counts, so one input and two outputs read "1-2".
  json.BeginObject()
      .Key("name")
      .String(description.name.toStdString())
      .Key("vendor")
      .String(description.manufacturerName.toStdString())
      .Key("version")
      .String(description.version.toStdString())
      .Key("category")
      .String(description.category.toStdString())
      .Key("identifier")
      .String(description.createIdentifierString().toStdString())
      .Key("stereoLayoutAccepted")
      .Bool(stereo)
      .Key("mainInputChannels")
      .Integer(instance.getMainBusNumInputChannels())
      .Key("mainOutputChannels")
      .Integer(instance.getMainBusNumOutputChannels())
      .Key("layout")
      .String(std::to_string(instance.getMainBusNumInputChannels()) + "-" +
              std::to_string(instance.getMainBusNumOutputChannels()))
      .Key("inputBuses");
  WriteBuses(json, instance, true);
  json.Key("outputBuses");
  WriteBuses(json, instance, false);
  json.Key("supportsDoublePrecision")
      .Bool(instance.supportsDoublePrecisionProcessing())
      .Key("latencySamples")
      .Integer(instance.getLatencySamples())
      .Key("tailSeconds")
      .Number(instance.getTailLengthSeconds())
      .Key("acceptsMidi")
      .Bool(instance.acceptsMidi())
      .Key("producesMidi")
      .Bool(instance.producesMidi())
      .Key("hasEditor")
      .Bool(instance.hasEditor())
      .Key("programs")
      .Integer(instance.getNumPrograms())
      .Key("parameters");
  WriteParameters(json, instance);
  json.EndObject();
  std::cout << json.Text() << '\n';
  return 0;
}
