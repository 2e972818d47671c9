/*
 * Parses the command line, applies the requested locale and passes control to one command, whose
 * result becomes the exit code. Also holds the error and option checks that the commands share.
 */
#include "Commands.h"
#include "JuceHeaders.h"

#include <clocale>
#include <iostream>

namespace
{
const char* const kUsage = R"(usage: juce-vst3-host COMMAND ...
  list BUNDLE                    plug-in identity, buses and parameters as JSON
  render BUNDLE ...              process audio (run "render" alone for its options)
  editor BUNDLE ...              open the editor under X, optionally take a screenshot
  generate --gen SIGNAL ...      write a test signal
  compare A.raw B.raw ...        compare two renders (bit for bit unless --tolerance)
Every command takes --locale NAME: the process locale, set as a host that follows the
user's locale does (exit code 3 when NAME is not installed).
Audio files are headerless little-endian float64, channels interleaved.)";
} // namespace

int ReportError(const std::string& message, int exitCode)
{
  // Usage messages, with code 2, go out without the "error: " prefix.
  std::cerr << "juce-vst3-host: " << (exitCode == 2 ? "" : "error: ") << message << '\n';
  return exitCode;
}

bool CheckUnknownOptions(const CommandLine& line, const std::vector<std::string>& known)
{
  // "locale" is handled in main, so it is added here instead of in each command's list.
  auto accepted = known;
  accepted.push_back("locale");
  const auto unknown = line.Unknown(accepted);
  if (!unknown.empty())
    ReportError("unknown option --" + unknown.front() + " for " + line.Command(), 2);
  return unknown.empty();
}

int main(int argc, char** argv)
{
  std::string error;
  // "bypass" is the one option without a value; a new flag must be named here, or it would swallow
  // the next word.
  const auto line = CommandLine::Parse(argc, argv, {"bypass"}, error);
  if (!line) return ReportError(error + "\n" + kUsage, 2);
  // Set before dispatch, so plug-ins are loaded and run under this locale.
  if (const auto locale = line->Value("locale"))
    if (std::setlocale(LC_ALL, locale->c_str()) == nullptr)
      return ReportError("locale " + *locale + " is not installed", 3);
  const std::string& command = line->Command();
  // These two work on files alone and run without starting JUCE.
  if (command == "generate") return RunGenerate(*line);
  if (command == "compare") return RunCompare(*line);
  if (command != "list" && command != "render" && command != "editor")
    return ReportError(kUsage, 2);

  // Lives until main returns, so it outlasts the plug-ins and editors the commands create.
  juce::ScopedJuceInitialiser_GUI juceLibrary;
  if (command == "list") return RunList(*line);
  if (command == "render") return RunRender(*line);
  return RunEditor(*line);
}
