/*
 * Turns the command line into a RenderOptions in one pass from left to right that stops at the
 * first error. Switches set a field, options with a value take the next argument through a local
 * lambda, and an argument that is no option becomes the input path. Assignments and numbers are
 * checked by the small parsers at the top. A false result can leave the options partly filled, so
 * they count only after true.
 */
#include "RenderOptions.h"

#include "CLocale.h"

#include <cmath>
#include <cstring>

namespace
{
bool ParseNumber(const std::string& text, double& value)
{
  if (text.empty()) return false;
  char* end = nullptr;
  value = ParseDoubleCLocale(text.c_str(), &end);
  // The whole text has to be used up, so a number with trailing characters fails, as do infinity
  // and NaN. The output is overwritten even when the result is false.
  return end && *end == '\0' && std::isfinite(value);
}

bool ParseInt(const std::string& text, int lo, int hi, int& value)
{
  double number = 0.0;
  // The range is tested on the double, before the cast, because converting a value that does not
  // fit an int is undefined. 512.5 fails the floor comparison.
  if (!ParseNumber(text, number) || number != std::floor(number) || number < lo || number > hi)
    return false;
  value = static_cast<int>(number);
  return true;
}

// NAME=REST, with a non-empty name.
bool SplitAssignment(const std::string& text, std::string& name, std::string& rest)
{
  // Only the first equals sign splits, so "A=b=c" gives the name "A" and the rest "b=c". An empty
  // rest passes here and is turned down by ParseNumber.
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  name = text.substr(0, eq);
  rest = text.substr(eq + 1);
  return true;
}
} // namespace

const char* RenderUsage()
{
  return "usage: brackle-render [options] [INPUT]\n"
         "Renders INPUT (WAV, AIFF or FLAC) through the BRACKLE VST 3 plug-in; without INPUT\n"
         "a built-in demo signal is rendered.\n"
         "  --out FILE           output file (.wav, .aif/.aiff or .flac); default "
         "INPUT-brackle.EXT,\n"
         "                       or brackle-demo.wav for the demo\n"
         "  --plugin PATH        VST 3 bundle or module (default: the bundle next to the build)\n"
         "  --class NAME         plug-in class in a module with several\n"
         "  --set NAME=VALUE     set a parameter in plain units, e.g. --set Resolution=30\n"
         "  --ramp NAME=A:B      move a parameter from A to B across the file\n"
         "  --bypass             render with the plug-in bypassed\n"
         "  --precision 32|64    sample size of processing (default 64 when offered)\n"
         "  --block N            block size in frames, 1 to 65536 (default 512)\n"
         "  --seconds S          length of the demo signal (default 6)\n"
         "  --rate HZ            sample rate of the demo signal (default 48000)\n"
         "  --progress           show progress on stderr even when it is not a terminal\n"
         "  --list-params        print the plug-in's parameters and exit\n"
         "  --version            the version and build of brackle-render\n"
         "  --help               this text\n";
}

std::string DefaultOutputPath(const std::string& inputPath)
{
  if (inputPath.empty()) return "brackle-demo.wav";
  const size_t slash = inputPath.find_last_of('/');
  const size_t dot = inputPath.find_last_of('.');
  // The dot counts only after the last slash: "a.b/song" has none in its file name and gives
  // "a.b/song-brackle.wav".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return inputPath + "-brackle.wav";
  return inputPath.substr(0, dot) + "-brackle" + inputPath.substr(dot);
}

bool ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error)
{
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    // Takes the next argument and advances i, so the loop does not see it again as an option. It
    // is taken as it stands, even when it begins with a dash.
    const auto value = [&](std::string& out)
    {
      if (i + 1 >= argc)
      {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string text;
    // Switches do not end the parsing, so a mistake later on the line gives false even after
    // --help.
    if (arg == "--help" || arg == "-h")
      options.help = true;
    else if (arg == "--version")
      options.version = true;
    else if (arg == "--bypass")
      options.bypass = true;
    else if (arg == "--progress")
      options.progress = true;
    else if (arg == "--list-params")
      options.listParameters = true;
    else if (arg == "--out" || arg == "-o")
    {
      if (!value(options.outputPath)) return false;
    }
    else if (arg == "--plugin")
    {
      if (!value(options.pluginPath)) return false;
    }
    else if (arg == "--class")
    {
      if (!value(options.className)) return false;
    }
    else if (arg == "--set")
    {
      ParameterSetting setting;
      std::string number;
      if (!value(text)) return false;
      if (!SplitAssignment(text, setting.name, number) || !ParseNumber(number, setting.value))
      {
        error = "--set wants NAME=VALUE with a number, not \"" + text + "\"";
        return false;
      }
      // Settings are kept in command-line order and a repeated name is not merged, whereas a
      // repeated --out replaces the earlier path.
      options.settings.push_back(setting);
    }
    else if (arg == "--ramp")
    {
      ParameterRamp ramp;
      std::string range;
      if (!value(text)) return false;
      // The colon is searched only behind the equals sign. "Mix=0:10" gives the range "0:10" with
      // the colon at 1, hence from 0 and to 10; a failed split is folded into the same npos case
      // as a lacking colon.
      const size_t colon =
          SplitAssignment(text, ramp.name, range) ? range.find(':') : std::string::npos;
      if (colon == std::string::npos || !ParseNumber(range.substr(0, colon), ramp.from) ||
          !ParseNumber(range.substr(colon + 1), ramp.to))
      {
        error = "--ramp wants NAME=FROM:TO with two numbers, not \"" + text + "\"";
        return false;
      }
      options.ramps.push_back(ramp);
    }
    else if (arg == "--precision")
    {
      if (!value(text)) return false;
      // Compared as text, so "32.0" is refused. Without this option precision stays 0, which
      // leaves the choice to the plug-in's abilities.
      if (text != "32" && text != "64")
      {
        error = "--precision is 32 or 64, not \"" + text + "\"";
        return false;
      }
      options.precision = text == "32" ? 32 : 64;
    }
    else if (arg == "--block")
    {
      if (!value(text)) return false;
      if (!ParseInt(text, 1, 65536, options.blockSize))
      {
        error = "--block is a whole number from 1 to 65536, not \"" + text + "\"";
        return false;
      }
    }
    else if (arg == "--seconds")
    {
      if (!value(text)) return false;
      // ParseNumber has to come first: it rules out NaN, which would slip through both
      // comparisons. The field is already overwritten when the range test fails.
      if (!ParseNumber(text, options.demoSeconds) || options.demoSeconds <= 0.0 ||
          options.demoSeconds > 3600.0)
      {
        error = "--seconds is a number above 0 and at most 3600, not \"" + text + "\"";
        return false;
      }
    }
    else if (arg == "--rate")
    {
      if (!value(text)) return false;
      if (!ParseNumber(text, options.demoSampleRate) || options.demoSampleRate < 1000.0 ||
          options.demoSampleRate > 768000.0)
      {
        error = "--rate is a sample rate from 1000 to 768000 Hz, not \"" + text + "\"";
        return false;
      }
    }
    else if (!arg.empty() && arg[0] == '-' && arg != "-")
    {
      error = "unknown option " + arg;
      return false;
    }
    else if (options.inputPath.empty())
      options.inputPath = arg;
    else
    {
      error = "more than one input file: " + options.inputPath + " and " + arg;
      return false;
    }
  }
  return true;
}
