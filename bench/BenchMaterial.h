#pragma once

#include <cmath>
#include <vector>

// A block of music-like material for the binding benchmarks: two detuned saws and a little
// noise, different per channel, in the host's sample type S.
template <typename S> std::vector<S> BenchMaterial(int channel, int frames, double sampleRate)
{
  std::vector<S> v(static_cast<size_t>(frames));
  unsigned state = 12345u + static_cast<unsigned>(channel);
  for (int i = 0; i < frames; ++i)
  {
    state = state * 1664525u + 1013904223u;
    const double noise = (state >> 8) / 16777216.0 - 0.5;
    const double saw1 = std::fmod(i * 110.0 / sampleRate, 1.0) - 0.5;
    const double saw2 = std::fmod(i * 110.7 / sampleRate + 0.3, 1.0) - 0.5;
    v[static_cast<size_t>(i)] = static_cast<S>(0.4 * saw1 + 0.3 * saw2 + 0.05 * noise);
  }
  return v;
}
