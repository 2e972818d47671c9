// Channel I/O texts and channel label formats from arbitrary bytes: parsing, the layout
// queries, building a processor on the result and dispatching a block through it.
#include "IPlugProcessor.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
void Require(bool condition)
{
  // The trap does not depend on NDEBUG, so a failed condition stops the run in release builds too,
  // where an assert would vanish.
  if (!condition) __builtin_trap();
}

void CheckLayouts(const std::string& text)
{
  std::vector<IOConfig> configs;
  // Starting at -1 exposes a count the parser leaves unset: the maxima compared below start at 0
  // and never go negative.
  int inChans = -1, outChans = -1, inBuses = -1, outBuses = -1;
  const int n = IPlugProcessor::ParseChannelIOStr(text.c_str(), configs, inChans, outChans, inBuses,
                                                  outBuses);
  Require(n == static_cast<int>(configs.size()));
  // Indexed by direction, these hold the largest count of any single layout, not a total: layouts
  // with 1 and 2 inputs give 2, not 3. Without layouts they stay 0.
  int sums[2] = {0, 0};
  int buses[2] = {0, 0};
  for (const IOConfig& config : configs)
    for (const ERoute direction : {kInput, kOutput})
    {
      for (const IOBus& bus : config.GetBuses(direction))
        Require(bus.mNChannels != 0 && bus.mDirection == direction);
      sums[direction] = std::max(sums[direction], config.TotalNChannels(direction));
      buses[direction] = std::max(buses[direction], config.NBuses(direction));
    }
  Require(inChans == sums[kInput] && outChans == sums[kOutput]);
  Require(inBuses == buses[kInput] && outBuses == buses[kOutput]);

  Config processorConfig;
  processorConfig.channelIOStr = text.c_str();
  IPlugProcessor processor(processorConfig);
  Require(processor.NIOConfigs() == n);
  Require(processor.MaxNChannels(kInput) == inChans);
  Require(processor.MaxNChannels(kOutput) == outChans);
  for (int i = 0; i < n; ++i)
  {
    const IOConfig& config = *processor.GetIOConfig(i);
    std::vector<int> perBus[2];
    for (const ERoute direction : {kInput, kOutput})
      for (int b = 0; b < config.NBuses(direction); ++b)
        perBus[direction].push_back(config.NChannelsOnBus(direction, b));
    // Layout i fits its own bus counts, so the search may stop earlier at a duplicate but must not
    // pass i. Finding nothing (a negative result) is accepted only if layout i has a wildcard.
    const int match = processor.GetIOConfigWithChanCounts(perBus[kInput], perBus[kOutput]);
    Require(match <= i &&
            (match >= 0 || config.ContainsWildcard(kInput) || config.ContainsWildcard(kOutput)));
    Require(processor.LegalIO(config.TotalNChannels(kInput), config.TotalNChannels(kOutput)));
  }
  for (const ERoute direction : {kInput, kOutput})
  {
    // The index must become non-negative even when no layout was parsed; only its upper bound is
    // waived then.
    int configIdx = -1;
    const int maxBuses = processor.MaxNBuses(direction, &configIdx);
    Require(maxBuses == buses[direction] && configIdx >= 0 && (n == 0 || configIdx < n));
    // Runs from one below the first bus to one past the last, so out-of-range indices are queried
    // too.
    for (int b = -1; b <= maxBuses; ++b)
      Require(processor.MaxNChannelsForBus(direction, b) >= -1);
  }

  processor.SetBlockSize(7);
  processor.SetChannelConnections(kInput, 0, processor.MaxNChannels(kInput), true);
  processor.SetChannelConnections(kOutput, 0, processor.MaxNChannels(kOutput), true);
  // Also done with fewer than two inputs, when channel 1 lies past the last one.
  processor.SetChannelConnections(kInput, 1, 1, false);
  processor.AttachBuffers(kInput, 0, processor.MaxNChannels(kInput),
                          static_cast<double**>(nullptr));
  processor.AttachBuffers(kOutput, 0, processor.MaxNChannels(kOutput),
                          static_cast<double**>(nullptr));
  // 20 frames exceed the block size of 7 and are no multiple of it (7 + 7 + 6).
  processor.ProcessBuffers(0.0, 20);
  processor.PassThroughBuffers(0.0f, 20);
}

void CheckLabel(const std::string& format)
{
  Config config;
  config.channelIOStr = "1-1";
  IPlugProcessor processor(config);
  // The length's parity picks the flag, so both values occur without spending an input byte on it.
  processor.SetChannelLabel(kInput, 0, format.c_str(), format.size() % 2 == 0);
  Require(std::string(processor.GetChannelLabel(kInput, 0)).size() <= 32);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string cString(text.c_str()); // as a C text: up to the first zero byte
  CheckLayouts(cString);
  CheckLabel(cString);
  return 0;
}
