#pragma once

#include "IPlugConstants.h"

#include <vector>

// One bus of a channel layout. A wildcard bus ("*") has kWildcardChannels channels.
struct IOBus
{
  ERoute mDirection = kInput;
  int mNChannels = 0;
};

// One supported channel layout: input and output buses in the order they were written.
// Buses with 0 channels never exist in the lists.
class IOConfig
{
public:
  static constexpr int kWildcardChannels = -64;

  void AddBus(ERoute direction, int nChannels);

  int NBuses(ERoute direction) const { return static_cast<int>(mBuses[direction].size()); }
  // 0 when busIdx is not a bus of this direction.
  int NChannelsOnBus(ERoute direction, int busIdx) const;
  // Sum of the bus channel counts; a wildcard bus contributes kWildcardChannels.
  int TotalNChannels(ERoute direction) const;
  bool ContainsWildcard(ERoute direction) const;
  const std::vector<IOBus>& GetBuses(ERoute direction) const { return mBuses[direction]; }

private:
  std::vector<IOBus> mBuses[2];
};
