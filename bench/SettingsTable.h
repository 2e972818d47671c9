#pragma once

#include <string>

// The control settings the per-frame cost is reported for: Downsample from hold 1 to hold 40,
// gate off and at 8 Hz, Mix 50 and 100 %, all at Resolution 47 % (8 bits) and Volume 100 %.
struct BenchSetting
{
  double downsample;
  double gateRate;
  double mix;

  static constexpr double kResolution = 47.0;
  static constexpr double kVolume = 100.0;

  // "ds2.5_gate8_mix50": part of the benchmark names, read back by the instruction counter.
  std::string Name() const
  {
    std::string ds = std::to_string(downsample);
    ds.erase(ds.find_last_not_of('0') + 1);
    if (ds.back() == '.') ds.pop_back();
    return "ds" + ds + (gateRate > 0.0 ? "_gate8" : "_gateoff") + "_mix" +
           std::to_string(static_cast<int>(mix));
  }
};

template <typename Visit> void ForEachBenchSetting(Visit&& visit)
{
  for (const double downsample : {0.0, 2.5, 5.0, 23.0, 50.0, 100.0})
    for (const double gateRate : {0.0, 40.0}) // 40 % is 8 Hz
      for (const double mix : {100.0, 50.0})
        visit(BenchSetting{downsample, gateRate, mix});
}
