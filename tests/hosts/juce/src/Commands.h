#pragma once

#include "CommandLine.h"

// Each returns the process exit code: 0 success, 1 failed check or run, 2 bad usage.
int RunList(const CommandLine& line);
int RunRender(const CommandLine& line);
int RunGenerate(const CommandLine& line);
int RunCompare(const CommandLine& line);
int RunEditor(const CommandLine& line);

int ReportError(const std::string& message, int exitCode);
bool CheckUnknownOptions(const CommandLine& line, const std::vector<std::string>& known);
