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
  void Print(const char* name)
  {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    std::printf("%-28s median %7.1f ms   min %7.1f   max %7.1f\n", name, median, values.front(),
                values.back());
  }
};
