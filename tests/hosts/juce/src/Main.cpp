#include "Commands.h"
#include "JuceHeaders.h"

#include <iostream>

namespace
{
const char* const kUsage = R"(usage: juce-vst3-host COMMAND ...
  list BUNDLE                    plug-in identity, buses and parameters as JSON
  render BUNDLE ...              process audio (run "render" alone for its options)
  editor BUNDLE ...              open the editor under X, optionally take a screenshot
  generate --gen SIGNAL ...      write a test signal
  compare A.raw B.raw ...        compare two renders (bit for bit unless --tolerance)
Audio files are headerless little-endian float64, channels interleaved.)";
} // namespace

int ReportError(const std::string& message, int exitCode)
{
  std::cerr << "juce-vst3-host: " << (exitCode == 2 ? "" : "error: ") << message << '\n';
  return exitCode;
}

bool CheckUnknownOptions(const CommandLine& line, const std::vector<std::string>& known)
{
  const auto unknown = line.Unknown(known);
  if (!unknown.empty())
    ReportError("unknown option --" + unknown.front() + " for " + line.Command(), 2);
  return unknown.empty();
}

int main(int argc, char** argv)
{
  std::string error;
  const auto line = CommandLine::Parse(argc, argv, {"bypass"}, error);
  if (!line) return ReportError(error + "\n" + kUsage, 2);
  const std::string& command = line->Command();
  if (command == "generate") return RunGenerate(*line);
  if (command == "compare") return RunCompare(*line);
  if (command != "list" && command != "render" && command != "editor")
    return ReportError(kUsage, 2);

  juce::ScopedJuceInitialiser_GUI juceLibrary;
  if (command == "list") return RunList(*line);
  if (command == "render") return RunRender(*line);
  return RunEditor(*line);
}
