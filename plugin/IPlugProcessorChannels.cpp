// Channel layout queries and channel record state of IPlugProcessor.
#include "ChannelLabelFormat.h"
#include "IPlugProcessor.h"

#include <algorithm>

int IPlugProcessor::NChannelsConnected(ERoute direction) const
{
  // The count reads flags only, so a connected channel whose host pointer is null still counts.
  const auto& channels = mChannelData[direction];
  return static_cast<int>(std::count_if(channels.begin(), channels.end(),
                                        [](const ChannelData& c) { return c.mConnected; }));
}

int IPlugProcessor::MaxNBuses(ERoute direction, int* configIdx) const
{
  // Without layouts both results stay 0, and index 0 then names no layout: GetIOConfig(0) returns
  // null. With layouts of 1, 2 and 2 buses the result is 2 and configIdx receives 2.
  int maxNBuses = 0;
  int chosen = 0;
  for (int i = 0; i < NIOConfigs(); ++i)
  {
    const int nBuses = mIOConfigs[static_cast<size_t>(i)].NBuses(direction);
    if (nBuses >= maxNBuses)
    {
      maxNBuses = nBuses;
      chosen = i;
    }
  }
  if (configIdx) *configIdx = chosen;
  return maxNBuses;
}

int IPlugProcessor::MaxNChannelsForBus(ERoute direction, int busIdx) const
{
  // The wildcard test comes before the range check, so with such a first layout even an
  // out-of-range busIdx gives -1. A wildcard in a later layout does not trigger it, and its
  // negative count can't raise the maximum, which starts at 0.
  if (!mIOConfigs.empty() && mIOConfigs.front().ContainsWildcard(direction)) return -1;
  if (busIdx < 0 || busIdx >= MaxNBuses(direction)) return 0;
  int maxNChans = 0;
  for (const IOConfig& config : mIOConfigs)
    maxNChans = std::max(maxNChans, config.NChannelsOnBus(direction, busIdx));
  return maxNChans;
}

int IPlugProcessor::GetIOConfigWithChanCounts(std::span<const int> inputBusChans,
                                              std::span<const int> outputBusChans) const
{
  const auto matches = [](const IOConfig& config, ERoute direction, std::span<const int> chans)
  {
    // Equal bus counts are required first, which also keeps b within the layout's buses below: a
    // proposal of {2, 1} fails against a layout with the single bus {2}.
    if (config.NBuses(direction) != static_cast<int>(chans.size())) return false;
    // A wildcard bus (negative count) never equals a proposed count.
    for (size_t b = 0; b < chans.size(); ++b)
    {
      const int nChans = config.NChannelsOnBus(direction, static_cast<int>(b));
      // The sign test matters when the proposal itself holds a negative count, since -1 would
      // otherwise equal a wildcard's -1.
      if (nChans < 0 || nChans != chans[b]) return false;
    }
    return true;
  };
  for (int i = 0; i < NIOConfigs(); ++i)
  {
    const IOConfig& config = mIOConfigs[static_cast<size_t>(i)];
    if (matches(config, kInput, inputBusChans) && matches(config, kOutput, outputBusChans))
      return i;
  }
  return -1;
}

bool IPlugProcessor::LegalIO(int nInputChans, int nOutputChans) const
{
  // Totals are compared, not the split over buses: input buses {2, 2} and {4} both satisfy
  // nInputChans 4. Without layouts even two negative counts give false.
  return std::any_of(mIOConfigs.begin(), mIOConfigs.end(),
                     [=](const IOConfig& config)
                     {
                       return (nInputChans < 0 || nInputChans == config.TotalNChannels(kInput)) &&
                              (nOutputChans < 0 || nOutputChans == config.TotalNChannels(kOutput));
                     });
}

const IOConfig* IPlugProcessor::GetIOConfig(int idx) const
{
  // The pointer refers into mIOConfigs, so it must not be kept across a change to that vector.
  return idx >= 0 && idx < NIOConfigs() ? &mIOConfigs[static_cast<size_t>(idx)] : nullptr;
}

void IPlugProcessor::SetChannelConnections(ERoute direction, int idx, int n, bool connected)
{
  // The end is derived from the unclipped idx, so a negative idx shortens the range: idx -1 with n
  // 3 covers channels 0 and 1.
  const int end = RangeEnd(direction, idx, n);
  for (int c = std::max(idx, 0); c < end; ++c)
  {
    ChannelData& channel = mChannelData[direction][static_cast<size_t>(c)];
    channel.mConnected = connected;
    // Connecting only raises the flag, as AttachBuffers supplies the pointer later. Disconnecting
    // must also drop the host pointers, or the record would go on referring to the host's memory.
    if (!connected)
    {
      channel.Detach();
      *channel.mData = channel.Scratch();
    }
  }
}

void IPlugProcessor::LimitToStereoIO()
{
  // With fewer than two inputs the count is negative, RangeEnd takes it as 0 and no record
  // changes.
  SetChannelConnections(kInput, 2, MaxNChannels(kInput) - 2, false);
  for (int c = 2; c < MaxNChannels(kOutput); ++c)
    mChannelData[kOutput][static_cast<size_t>(c)].mConnected = true;
}

void IPlugProcessor::SetChannelLabel(ERoute direction, int chIdx, const char* format,
                                     bool zeroBased)
{
  if (chIdx < 0 || chIdx >= MaxNChannels(direction) || !format) return;
  FormatChannelLabel(mChannelData[direction][static_cast<size_t>(chIdx)].mLabel, format,
                     zeroBased ? chIdx : chIdx + 1, ChannelData::kMaxLabelLength);
}

const char* IPlugProcessor::GetChannelLabel(ERoute direction, int chIdx) const
{
  if (chIdx < 0 || chIdx >= MaxNChannels(direction)) return "";
  return mChannelData[direction][static_cast<size_t>(chIdx)].mLabel.Get();
}

void IPlugProcessor::GetBusName(ERoute direction, int busIdx, int nBuses, TextBuffer& name) const
{
  // The longest result, "Output -2147483648", has 18 characters and fits.
  constexpr int kMaxBusNameLength = 32;
  if (direction == kInput)
  {
    // Numbered names count from 0, so three input buses are "Input 0" to "Input 2". With two,
    // every index other than 0 is "Aux".
    if (nBuses == 1)
      name.Set("Input");
    else if (nBuses == 2)
      name.Set(busIdx == 0 ? "Main" : "Aux");
    else
      name.SetFormatted(kMaxBusNameLength, "Input %i", busIdx);
  }
  else
  {
    // Outputs have no special pair of names: two buses are "Output 0" and "Output 1".
    if (nBuses == 1)
      name.Set("Output");
    else
      name.SetFormatted(kMaxBusNameLength, "Output %i", busIdx);
  }
}
