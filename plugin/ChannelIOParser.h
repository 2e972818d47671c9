#pragma once

#include "IOConfig.h"

#include <string_view>
#include <vector>

struct ChannelIOTotals
{
  int nInputChannels = 0;
  int nOutputChannels = 0;
  int nInputBuses = 0;
  int nOutputBuses = 0;
};

// Reads a channel I/O text such as "1-1 2-2" or "2.1-2": layouts separated by spaces,
// input and output part joined by "-", buses of a part separated by ".", "*" a wildcard
// bus. The text may come from anywhere, so the layouts are bounded: a layout that
// exceeds a limit below, or has no output part, is dropped whole, and layouts beyond
// kMaxLayouts are ignored.
namespace ChannelIO
{
constexpr int kMaxChannelsPerBus = 64;
constexpr int kMaxChannelsPerDirection = 256;
constexpr int kMaxBusesPerDirection = 64;
constexpr int kMaxLayouts = 64;

// Appends the layouts to configs and returns how many were appended. The totals are the
// largest channel sums and bus numbers of a direction over those layouts, never below 0.
int Parse(std::string_view text, std::vector<IOConfig>& configs, ChannelIOTotals& totals);
} // namespace ChannelIO
