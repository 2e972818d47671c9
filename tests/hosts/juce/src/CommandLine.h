#pragma once

#include <optional>
#include <string>
#include <vector>

// "COMMAND POSITIONAL... --option VALUE... --flag": every option takes one value except the
// flags named at parse time; an option may be repeated.
class CommandLine
{
public:
  static std::optional<CommandLine> Parse(int argc, const char* const* argv,
                                          const std::vector<std::string>& flagNames,
                                          std::string& error);

  const std::string& Command() const { return mCommand; }
  const std::vector<std::string>& Positional() const { return mPositional; }
  bool Has(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;
  std::vector<std::string> Values(const std::string& name) const;
  // Names of options and flags given that are not in `known`.
  std::vector<std::string> Unknown(const std::vector<std::string>& known) const;

private:
  std::string mCommand;
  std::vector<std::string> mPositional;
  std::vector<std::pair<std::string, std::string>> mOptions;
};

std::optional<double> ParseNumber(const std::string& text);
std::optional<long long> ParseInteger(const std::string& text);
