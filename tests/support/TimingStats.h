#pragma once

// Timings of repeated rounds, printed as median, 90th percentile, minimum and maximum in
// milliseconds (the percentile shows the occasional slow round a median hides). For the
// measurement programs (not tests).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

inline double Ms(std::chrono::steady_clock::duration d)
{
  return std::chrono::duration<double, std::milli>(d).count();
}

struct TimingStats
{
  std::vector<double> values;
  void Print(const char* name) const
  {
    if (values.empty()) return;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t p90 = (sorted.size() * 9 + 9) / 10 - 1; // nearest rank: ceil(0.9 n) - 1
    std::printf("  %-34s median %7.1f ms   p90 %7.1f   min %7.1f   max %7.1f\n", name,
                sorted[sorted.size() / 2], sorted[p90], sorted.front(), sorted.back());
  }
};
