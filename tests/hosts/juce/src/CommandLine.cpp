/*
 * Turns argv into a command word, positional words and an ordered list of name/value pairs, which
 * the lookup methods then scan. Repeated options stay in the list as given, so a caller picks
 * between the last value and all of them. The two number parsers at the end turn option text into
 * values and report bad text as nullopt.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>

std::optional<CommandLine> CommandLine::Parse(int argc, const char* const* argv,
                                              const std::vector<std::string>& flagNames,
                                              std::string& error)
{
  CommandLine line;
  if (argc < 2)
  {
    error = "missing command";
    return std::nullopt;
  }
  line.mCommand = argv[1];
  for (int i = 2; i < argc; ++i)
  {
    const std::string word = argv[i];
    // Tests for a leading "--". A single dash does not count, so "-5" is a positional word.
    if (word.rfind("--", 0) != 0)
    {
      line.mPositional.push_back(word);
      continue;
    }
    const std::string name = word.substr(2);
    if (std::find(flagNames.begin(), flagNames.end(), name) != flagNames.end())
    {
      line.mOptions.emplace_back(name, "");
      continue;
    }
    // The next word is taken as the value whatever it looks like: "--out --gen" stores "--gen"
    // under "out".
    if (i + 1 >= argc)
    {
      error = "option " + word + " needs a value";
      return std::nullopt;
    }
    line.mOptions.emplace_back(name, argv[++i]);
  }
  return line;
}

bool CommandLine::Has(const std::string& name) const
{
  return std::any_of(mOptions.begin(), mOptions.end(),
                     [&](const auto& option) { return option.first == name; });
}

std::optional<std::string> CommandLine::Value(const std::string& name) const
{
  std::optional<std::string> last;
  // The scan runs to the end so that the last repeat wins: "--rate 44100 --rate 48000" gives
  // "48000".
  for (const auto& [key, value] : mOptions)
    if (key == name) last = value;
  return last;
}

std::vector<std::string> CommandLine::Values(const std::string& name) const
{
  std::vector<std::string> values;
  for (const auto& [key, value] : mOptions)
    if (key == name) values.push_back(value);
  return values;
}

std::vector<std::string> CommandLine::Unknown(const std::vector<std::string>& known) const
{
  std::vector<std::string> unknown;
  for (const auto& option : mOptions)
    if (std::find(known.begin(), known.end(), option.first) == known.end())
      unknown.push_back(option.first);
  return unknown;
}

std::optional<double> ParseNumber(const std::string& text)
{
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // Requiring the parse to reach the end rejects trailing characters, so "12x" fails instead of
  // giving 12.
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

std::optional<long long> ParseInteger(const std::string& text)
{
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}
