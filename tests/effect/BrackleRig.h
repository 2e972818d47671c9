/*
 * Drives one effect instance as a host would and gives the tests signals to feed it and bit
 * patterns to compare. Parameters are set on the effect, a block goes through in a chosen buffer
 * layout, and the outputs come back in buffers the rig owns. Gain, ring and crusher state carry
 * over from call to call, so a test that needs a fresh start builds a new rig. The returned
 * references show the latest block of their sample type, and the next call overwrites it.
 */
#pragma once

#include "Brackle.h"
#include "PlainBrackleModel.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

struct StereoSignal
{
  std::vector<double> left;
  std::vector<double> right;

  // Draws left and right in turn from one generator, so the channels differ and a longer signal
  // starts with the shorter one of the same seed. The default amplitude of 1.2 goes past full
  // scale on purpose of level: the output has to stay within 1.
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

// Comparing bits is stricter than ==: 0.0 and -0.0 differ, while a NaN equals another with the
// same bits.
inline std::uint64_t Bits(double x)
{
  return std::bit_cast<std::uint64_t>(x);
}
inline std::uint32_t Bits(float x)
{
  return std::bit_cast<std::uint32_t>(x);
}

// The host's single-precision channels.
struct FloatStereo
{
  std::vector<float> left;
  std::vector<float> right;

  static FloatStereo Narrowed(const StereoSignal& s)
  {
    return {std::vector<float>(s.left.begin(), s.left.end()),
            std::vector<float>(s.right.begin(), s.right.end())};
  }
  // Widening is exact, so narrowing the result gives back the same finite values.
  StereoSignal Widened() const
  {
    return {std::vector<double>(left.begin(), left.end()),
            std::vector<double>(right.begin(), right.end())};
  }
  int Frames() const { return static_cast<int>(left.size()); }
};

// The effect, counting the pieces its single-precision path took.
class ObservedBrackle : public Brackle
{
public:
  ObservedBrackle() : Brackle(InstanceInfo{}) {}
  bool ProcessBlockFloat(float** inputs, float** outputs, int nFrames) override
  {
    // Calls the effect declines return false and add nothing. The total is never reset here, so a
    // caller compares it before and after a block.
    const bool taken = Brackle::ProcessBlockFloat(inputs, outputs, nFrames);
    floatPieces += taken;
    return taken;
  }
  int floatPieces = 0;
};

// How the host's buffers are laid out: separate, the outputs in the input buffers, or the
// outputs in the input buffers of the other side.
enum class BufferLayout
{
  kSeparate,
  kInPlace,
  kCrossed,
};

// One effect instance on the core binding, driven like a host drives it.
struct BrackleRig
{
  ObservedBrackle plug;
  StereoSignal out;
  FloatStereo floatOut;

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
    // The fill lies far outside full scale, so a sample the effect fails to write stands out.
    out = StereoSignal::Constant(in.Frames(), -7.0, -7.0);
    double* inputs[2] = {const_cast<double*>(in.left.data()), const_cast<double*>(in.right.data())};
    double* outputs[2] = {out.left.data(), out.right.data()};
    plug.ProcessDouble(inputs, outputs, in.Frames(), nInputsConnected);
    return out;
  }
  // Processes in with the host's input buffers also serving as the output buffers.
  const StereoSignal& ProcessInPlace(const StereoSignal& in, int nInputsConnected = 2)
  {
    // Copied, because the effect overwrites these buffers and the caller's signal must stay
    // intact.
    out = in;
    double* buffers[2] = {out.left.data(), out.right.data()};
    plug.ProcessDouble(buffers, buffers, in.Frames(), nInputsConnected);
    return out;
  }
  const StereoSignal& ProcessSilence(int n) { return Process(StereoSignal::Constant(n, 0.0, 0.0)); }

  const StereoSignal& Process(const StereoSignal& in, int nInputsConnected, BufferLayout layout)
  {
    if (layout == BufferLayout::kSeparate) return Process(in, nInputsConnected);
    out = in;
    double* inputs[2] = {out.left.data(), out.right.data()};
    double* crossed[2] = {out.right.data(), out.left.data()};
    plug.ProcessDouble(inputs, layout == BufferLayout::kCrossed ? crossed : inputs, in.Frames(),
                       nInputsConnected);
    // Crossed, the left output lies in the right input buffer.
    if (layout == BufferLayout::kCrossed) std::swap(out.left, out.right);
    return out;
  }
  const FloatStereo& ProcessFloat(const FloatStereo& in, int nInputsConnected, BufferLayout layout)
  {
    floatOut = in;
    FloatStereo separateIn;
    float* inputs[2] = {floatOut.left.data(), floatOut.right.data()};
    float* crossed[2] = {floatOut.right.data(), floatOut.left.data()};
    // Taken before inputs may be redirected below: the outputs stay in floatOut even when the
    // inputs move to separateIn.
    float* outputs[2] = {inputs[0], inputs[1]};
    if (layout == BufferLayout::kSeparate)
    {
      separateIn = in;
      inputs[0] = separateIn.left.data();
      inputs[1] = separateIn.right.data();
      std::fill(floatOut.left.begin(), floatOut.left.end(), -7.0f);
      std::fill(floatOut.right.begin(), floatOut.right.end(), -7.0f);
    }
    plug.ProcessFloat(inputs, layout == BufferLayout::kCrossed ? crossed : outputs, in.Frames(),
                      nInputsConnected);
    // Crossed, the left output was written to the right buffer; swapping puts each side back under
    // its name.
    if (layout == BufferLayout::kCrossed) std::swap(floatOut.left, floatOut.right);
    return floatOut;
  }
};
