#pragma once

#include <vector>

// A few seconds of deterministic, music-like stereo material (bass, chords, drums) for
// rendering through the effect when no input file is given.
struct StereoBuffer
{
  double sampleRate = 48000.0;
  std::vector<double> left;
  std::vector<double> right;
  int Frames() const { return static_cast<int>(left.size()); }
};

StereoBuffer MakeDemoSignal(double sampleRate, double seconds);
