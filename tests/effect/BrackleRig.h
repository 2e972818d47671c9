#pragma once

#include "Brackle.h"
#include "PlainBrackleModel.h"

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

struct StereoSignal
{
  std::vector<double> left;
  std::vector<double> right;

  static StereoSignal Noise(int n, unsigned seed, double amplitude = 1.2)
  {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-amplitude, amplitude);
    StereoSignal s;
    for (int i = 0; i < n; ++i)
    {
      s.left.push_back(dist(rng));
      s.right.push_back(dist(rng));
    }
    return s;
  }
  static StereoSignal Constant(int n, double left, double right)
  {
    return {std::vector<double>(static_cast<std::size_t>(n), left),
            std::vector<double>(static_cast<std::size_t>(n), right)};
  }
  int Frames() const { return static_cast<int>(left.size()); }
};

inline std::uint64_t Bits(double x)
{
  return std::bit_cast<std::uint64_t>(x);
}
inline std::uint32_t Bits(float x)
{
  return std::bit_cast<std::uint32_t>(x);
}

// One effect instance on the core binding, driven like a host drives it.
struct BrackleRig
{
  Brackle plug{InstanceInfo{}};
  StereoSignal out;

  explicit BrackleRig(double sampleRate = 48000.0) { plug.Reset(sampleRate, 4096); }

  void Set(int paramIdx, double value) { plug.GetParam(paramIdx)->Set(value); }
  void Values(double (&values)[kNumParams]) const
  {
    for (int p = 0; p < kNumParams; ++p)
      values[p] = plug.GetParam(p)->Value();
  }

  // Processes in into out; nInputsConnected 1 leaves input channel 1 disconnected.
  const StereoSignal& Process(const StereoSignal& in, int nInputsConnected = 2)
  {
    out = StereoSignal::Constant(in.Frames(), -7.0, -7.0);
    double* inputs[2] = {const_cast<double*>(in.left.data()), const_cast<double*>(in.right.data())};
    double* outputs[2] = {out.left.data(), out.right.data()};
    plug.ProcessDouble(inputs, outputs, in.Frames(), nInputsConnected);
    return out;
  }
  // Processes in with the host's input buffers also serving as the output buffers.
  const StereoSignal& ProcessInPlace(const StereoSignal& in, int nInputsConnected = 2)
  {
    out = in;
    double* buffers[2] = {out.left.data(), out.right.data()};
    plug.ProcessDouble(buffers, buffers, in.Frames(), nInputsConnected);
    return out;
  }
  const StereoSignal& ProcessSilence(int n) { return Process(StereoSignal::Constant(n, 0.0, 0.0)); }
};
