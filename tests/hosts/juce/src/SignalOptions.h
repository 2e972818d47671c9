#pragma once

#include "CommandLine.h"

#include <cstddef>
#include <optional>
#include <string>

// --rate SR (default 48000); --frames N or --seconds S (default 1 second).
std::optional<double> SampleRateOption(const CommandLine& line, std::string& error);
std::optional<std::size_t> FrameCountOption(const CommandLine& line, double sampleRate,
                                            std::string& error);
