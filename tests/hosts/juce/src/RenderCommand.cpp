/*
 * Performs one offline render: it checks the options, builds the input, loads the plug-in, applies
 * state and parameters, processes the blocks and writes the audio, an optional state file and a
 * JSON summary. Parameter assignments are parsed only after loading, because their names are
 * resolved against the live instance. Exit code 2 stands for bad options, input or assignments,
 * and 1 for failures of the plug-in or of files handled after loading.
 */
#include "BlockRenderer.h"
#include "Commands.h"
#include "JsonWriter.h"
#include "Parameters.h"
#include "PluginLoader.h"
#include "SignalOptions.h"
#include "Signals.h"

#include <iostream>
#include <sstream>

namespace
{
const char* const kUsage =
    "usage: render BUNDLE (--in IN.raw | --gen SIGNAL [--frames N | --seconds S]) --out OUT.raw\n"
    "  [--rate SR] [--block N[,N...]] [--precision 32|64] [--set NAME=NORM]...\n"
    "  [--set-text NAME=TEXT]... [--automate FRAME:NAME=NORM]... [--bypass]\n"
    "  [--state-in FILE] [--state-out FILE] [--class NAME]";

bool ParseBlockSizes(const std::string& text, std::vector<int>& sizes, std::string& error)
{
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ','))
  {
    const auto size = ParseInteger(item);
    // The upper bound also keeps the later cast to int exact.
    if (!size || *size < 1 || *size > 65536)
    {
      error = "bad --block: " + text;
      return false;
    }
    sizes.push_back(static_cast<int>(*size));
  }
  // Empty text yields no item at all, so it is refused here rather than in the loop. A trailing
  // comma adds no item either: "64," means the same as "64".
  if (sizes.empty()) error = "bad --block: " + text;
  return !sizes.empty();
}

// Relies on RunRender having checked that exactly one of --in and --gen is present, which is why
// the signal name is dereferenced without a test. A file is read as two channels, and its rate is
// whatever --rate says.
bool LoadInput(const CommandLine& line, double rate, RawAudio& input, std::string& error)
{
  if (const auto path = line.Value("in")) return ReadRawAudio(*path, 2, input, error);
  const auto frames = FrameCountOption(line, rate, error);
  return frames && GenerateSignal(*line.Value("gen"), rate, *frames, input, error);
}

bool RestoreState(juce::AudioPluginInstance& instance, const std::string& path, std::string& error)
{
  juce::MemoryBlock state;
  if (!juce::File::getCurrentWorkingDirectory().getChildFile(path).loadFileAsData(state))
  {
    error = "cannot read state file " + path;
    return false;
  }
  // This call returns nothing, so only a failure to read the file can be reported.
  instance.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
  return true;
}

bool SaveState(juce::AudioPluginInstance& instance, const std::string& path, std::string& error)
{
  juce::MemoryBlock state;
  instance.getStateInformation(state);
  if (!juce::File::getCurrentWorkingDirectory().getChildFile(path).replaceWithData(state.getData(),
                                                                                   state.getSize()))
  {
    error = "cannot write state file " + path;
    return false;
  }
  return true;
}

// Sorts the options into values to set before the first block and points to apply during the
// render. The settings are later applied in list order, so for one parameter a --set-text wins
// over a --set wherever they stand on the command line.
bool CollectAssignments(const CommandLine& line, juce::AudioPluginInstance& instance,
                        std::vector<ParameterAssignment>& settings,
                        std::vector<ParameterAssignment>& automation, std::string& error)
{
  // The element is added before it is parsed, so a failure leaves an incomplete last entry; the
  // caller then drops both lists.
  for (const auto& text : line.Values("set"))
    if (!ParseAssignment(instance, text, false, false, settings.emplace_back(), error))
      return false;
  for (const auto& text : line.Values("set-text"))
    if (!ParseAssignment(instance, text, true, false, settings.emplace_back(), error)) return false;
  for (const auto& text : line.Values("automate"))
    if (!ParseAssignment(instance, text, false, true, automation.emplace_back(), error))
      return false;
  // The stable sort keeps points on the same frame in command-line order.
  std::stable_sort(automation.begin(), automation.end(),
                   [](const auto& a, const auto& b) { return a.frame < b.frame; });
  if (line.Has("bypass"))
  {
    auto* bypass = instance.getBypassParameter();
    if (bypass == nullptr)
    {
      error = "the plug-in has no bypass parameter";
      return false;
    }
    // Added last, so that --bypass overrides an earlier setting of the same parameter.
    settings.push_back({bypass, 1.0f, 0});
  }
  return true;
}

void WriteSummary(juce::AudioPluginInstance& instance, const RawAudio& output, double rate,
                  bool doublePrecision, const RenderCounts& counts,
                  const std::vector<ParameterAssignment>& changed)
{
  JsonWriter json;
  json.BeginObject()
      .Key("frames")
      .Integer(static_cast<long long>(output.Frames()))
      .Key("channels")
      .Integer(output.channels)
      .Key("rate")
      .Number(rate)
      .Key("precision")
      .Integer(doublePrecision ? 64 : 32)
      .Key("blocks")
      .Integer(static_cast<long long>(counts.blocks))
      .Key("maxBlock")
      .Integer(counts.maxBlock)
      .Key("latencySamples")
      .Integer(instance.getLatencySamples())
      .Key("parameters")
      .BeginArray();
  // Values are read back from the plug-in after the render instead of being echoed from the
  // options. A parameter with three automation points is listed three times.
  for (const auto& assignment : changed)
  {
    const float value = assignment.parameter->getValue();
    json.BeginObject()
        .Key("name")
        .String(ParameterName(*assignment.parameter))
        .Key("value")
        .Number(value)
        .Key("text")
        .String(ParameterText(*assignment.parameter, value))
        .EndObject();
  }
  json.EndArray().EndObject();
  std::cout << json.Text() << '\n';
}
} // namespace

int RunRender(const CommandLine& line)
{
  if (!CheckUnknownOptions(line, {"in", "gen", "frames", "seconds", "out", "rate", "block",
                                  "precision", "set", "set-text", "automate", "bypass", "state-in",
                                  "state-out", "class"}))
    return 2;
  const auto out = line.Value("out");
  // The comparison is true when both or neither of --in and --gen are given, so exactly one must
  // be present.
  if (line.Positional().size() != 1 || !out || line.Has("in") == line.Has("gen"))
    return ReportError(kUsage, 2);
  std::string error;
  const auto rate = SampleRateOption(line, error);
  std::vector<int> blockSizes;
  if (!rate || !ParseBlockSizes(line.Value("block").value_or("512"), blockSizes, error))
    return ReportError(error, 2);
  const std::string precision = line.Value("precision").value_or("32");
  if (precision != "32" && precision != "64")
    return ReportError("bad --precision: " + precision, 2);
  const bool doublePrecision = precision == "64";
  RawAudio input;
  if (!LoadInput(line, *rate, input, error)) return ReportError(error, 2);

  // ParseBlockSizes refuses an empty list, so there is an element to dereference. For "64,512,128"
  // the plug-in is prepared for 512.
  const int maxBlock = *std::max_element(blockSizes.begin(), blockSizes.end());
  LoadedPlugin plugin;
  if (!LoadPlugin(line.Positional()[0], line.Value("class").value_or(""), *rate, maxBlock, plugin,
                  error))
    return ReportError(error, 1);
  auto& instance = *plugin.instance;
  // A refusal is only noted, and the render goes on with the layout the plug-in kept.
  if (!RequestStereoLayout(instance))
    std::cerr << "juce-vst3-host: note: stereo layout refused, using "
              << instance.getMainBusNumInputChannels() << "-"
              << instance.getMainBusNumOutputChannels() << "\n";
  if (doublePrecision && !instance.supportsDoublePrecisionProcessing())
    return ReportError("the plug-in does not support 64-bit processing", 1);
  // The precision has to be fixed before prepareToPlay, and it must match the sample type chosen
  // for RenderBlocks below.
  instance.setProcessingPrecision(doublePrecision ? juce::AudioProcessor::doublePrecision
                                                  : juce::AudioProcessor::singlePrecision);
  // The state goes in before the command-line settings, so those override the values it restores.
  if (const auto path = line.Value("state-in"))
    if (!RestoreState(instance, *path, error)) return ReportError(error, 1);
  instance.prepareToPlay(*rate, maxBlock);

  std::vector<ParameterAssignment> settings, automation;
  if (!CollectAssignments(line, instance, settings, automation, error))
    return ReportError(error, 2);
  for (const auto& setting : settings)
    setting.parameter->setValue(setting.value);

  RawAudio output;
  const RenderCounts counts =
      doublePrecision ? RenderBlocks<double>(instance, input, blockSizes, automation, output)
                      : RenderBlocks<float>(instance, input, blockSizes, automation, output);
  instance.releaseResources();

  // Saved after the blocks have run, so the state is taken with the automation already applied. If
  // saving fails, the audio file is not written.
  if (const auto path = line.Value("state-out"))
    if (!SaveState(instance, *path, error)) return ReportError(error, 1);
  if (!WriteRawAudio(*out, output, error)) return ReportError(error, 1);
  auto changed = settings;
  changed.insert(changed.end(), automation.begin(), automation.end());
  WriteSummary(instance, output, *rate, doublePrecision, counts, changed);
  return 0;
}
