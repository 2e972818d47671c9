/*
 * Plays one script of cycles into two engines, the LV2 instance and a Brackle driven directly, and
 * gathers both outputs for a sample by sample comparison. Play feeds both from one Signal; a
 * control value goes to the LV2 port raw, but to the reference only after Expected has turned it
 * into what the parameter should take. Within a cycle the controls are written first, then both
 * sides run the same frames, then their output is appended, so an index from FirstDifference
 * counts frames from the script's start.
 */
#include "Script.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lv2test
{
namespace
{
// The value the parameter takes from a host's control value.
double Expected(const IParam& param, float value)
{
  // NaN has to be caught before the clamp: its comparisons are all false, so std::clamp would hand
  // it back.
  if (std::isnan(value)) return param.GetDefault();
  return std::clamp(static_cast<double>(value), param.GetMin(), param.GetMax());
}

} // namespace

int ParamOfSymbol(const std::string& symbol)
{
  for (const PortSymbolOf& entry : kControlSymbols)
    if (symbol == entry.symbol) return entry.param;
  return -1;
}

void Signal::Next(int frames, std::vector<float>& left, std::vector<float>& right)
{
  left.resize(static_cast<size_t>(frames));
  right.resize(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
  {
    mNoise = mNoise * 1664525u + 1013904223u;
    // The upper 24 bits over 2^24 lie in [0, 1), so the noise stays within 0.025 either way.
    const double noise = (static_cast<double>(mNoise >> 8) / 16777216.0 - 0.5) * 0.05;
    left[static_cast<size_t>(i)] = static_cast<float>(0.7 * std::sin(mPhase) + noise);
    right[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(1.37 * mPhase) - noise);
    mPhase += 2.0 * std::numbers::pi * 0.01;
  }
}

bool Play(const Setup& setup, const std::vector<Cycle>& script, Renders& renders)
{
  // At least one frame, so an empty script or one of zero-length cycles still sizes the buffers.
  int longest = 1;
  for (const Cycle& cycle : script)
    longest = std::max(longest, cycle.frames);
  Instance lv2(setup.sampleRate, {true, setup.maxBlockLength}, longest);
  if (!lv2.Get())
  {
    ADD_FAILURE() << "instantiation refused at " << setup.sampleRate << " Hz";
    return false;
  }
  lv2.ConnectAudio(setup.inPlace);
  lv2.Activate();

  Brackle reference{InstanceInfo{}};
  const int blockSize = setup.maxBlockLength > 0 ? setup.maxBlockLength : 4096;
  reference.Reset(setup.sampleRate, blockSize);

  Signal signal;
  std::vector<float> left, right, outL(static_cast<size_t>(longest)),
      outR(static_cast<size_t>(longest));
  for (const Cycle& cycle : script)
  {
    if (cycle.restart)
    {
      lv2.Deactivate();
      lv2.Activate();
      reference.Reset(setup.sampleRate, blockSize);
    }
    for (const ControlWrite& write : cycle.writes)
    {
      lv2.Control(write.symbol.c_str()) = write.value;
      // "enabled" has no entry in kControlSymbols, so it must be handled before the lookup, which
      // would give -1 and fail the script.
      if (write.symbol == "enabled")
      {
        reference.SetBypassed(write.value < 0.5f);
        continue;
      }
      const int idx = ParamOfSymbol(write.symbol);
      if (idx < 0)
      {
        ADD_FAILURE() << "no parameter for " << write.symbol;
        return false;
      }
      reference.GetParam(idx)->Set(Expected(*reference.GetParam(idx), write.value));
    }
    signal.Next(cycle.frames, left, right);
    lv2.FillInputs(left.data(), right.data(), cycle.frames);
    lv2.Run(cycle.frames);

    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    reference.ProcessFloat(in, out, cycle.frames);
    for (int c = 0; c < 2; ++c)
    {
      const float* produced = lv2.Output(c);
      renders.lv2[c].insert(renders.lv2[c].end(), produced, produced + cycle.frames);
      renders.reference[c].insert(renders.reference[c].end(), out[c], out[c] + cycle.frames);
    }
  }
  lv2.Deactivate();
  return true;
}

long FirstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
  const size_t n = std::min(a.size(), b.size());
  // Comparing bits tells 0.0 from -0.0 and lets identical NaNs match, which == would not.
  for (size_t i = 0; i < n; ++i)
    if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return static_cast<long>(i);
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}
} // namespace lv2test
