#pragma once

// Timings of repeated rounds, printed as median, minimum and maximum in milliseconds. For
// the measurement programs (not tests).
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
    std::printf("  %-34s median %7.1f ms   min %7.1f   max %7.1f\n", name,
                sorted[sorted.size() / 2], sorted.front(), sorted.back());
  }
};
