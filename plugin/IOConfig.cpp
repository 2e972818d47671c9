/*
 * Keeps the buses of one channel layout in a separate list per direction, with ERoute as the array
 * index.
 */
#include "IOConfig.h"
#include <cstddef>

void IOConfig::AddBus(ERoute direction, int nChannels)
{
  mBuses[direction].push_back(IOBus{direction, nChannels});
}

int IOConfig::NChannelsOnBus(ERoute direction, int busIdx) const
{
  if (busIdx < 0 || busIdx >= NBuses(direction)) return 0;
  return mBuses[direction][static_cast<std::size_t>(busIdx)].mNChannels;
}

int IOConfig::TotalNChannels(ERoute direction) const
{
  int total = 0;
  for (const IOBus& bus : mBuses[direction])
    total += bus.mNChannels;
  // A wildcard makes the sum meaningless as a channel count: "*" plus a stereo bus gives -64 + 2 =
  // -62. ContainsWildcard tells such layouts apart.
  return total;
}

bool IOConfig::ContainsWildcard(ERoute direction) const
{
  for (const IOBus& bus : mBuses[direction])
    if (bus.mNChannels < 0) return true;
  return false;
}
