/*
 * Renders a stereo block straight into the output buffers: the input is copied there, crushed in
 * place and then scaled by a gain that glides towards the volume. The ring and the peak are taken
 * from the scaled samples, so they show what is heard. Crusher state, gain, ring position and peak
 * carry over from one Process call to the next.
 */
#pragma once

#include "PlainCrusherModel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Reference block processing of the effect, one sample at a time and written out plainly:
// routing, crusher targets, crusher, smoothed gain, scope ring and peak.
struct PlainBrackleModel
{
  static constexpr int kScopeSize = 4096;

  PlainCrusherModel crusher;
  double gainA = 0.9741597847140443;
  double gainB = 0.025840215285955703;
  double gain = 0.0;
  float scope[kScopeSize] = {};
  int scopeWritePos = 0;
  float peak = 0.0f;

  void Reset(double sampleRate)
  {
    crusher.sampleRate = sampleRate;
    crusher.holdCounter = 0;
    crusher.heldLeft = crusher.heldRight = 0.0;
    crusher.gatePhase = 0.0;
    // One-pole coefficient for a 20 ms constant: at 48000 Hz it is exp(-2 pi / 960), about 0.9935.
    // Since gainB is the rest up to 1, the gain settles at the volume itself.
    gainA = std::exp(-2.0 * 3.141592653589793 / (sampleRate * 0.02));
    gainB = 1.0 - gainA;
  }

  // Whether the crusher's smoothed values are fixed points for these parameter values.
  bool CrusherSettledFor(const double (&values)[5]) const
  {
    // Works on a copy, so asking does not change the real targets.
    PlainCrusherModel c = crusher;
    SetTargets(c, values);
    auto fixed = [](float target, float s)
    {
      const float next = (target - s) * 0.002f + s;
      return std::memcmp(&next, &s, sizeof s) == 0;
    };
    return fixed(c.targetBits, c.smoothBits) && fixed(c.targetDownsample, c.smoothDownsample) &&
           fixed(c.targetGateRate, c.smoothGateRate) && fixed(c.targetMix, c.smoothMix);
  }
  static void SetTargets(PlainCrusherModel& c, const double (&values)[5])
  {
    // 50 percent gives 0.5 * 15 + 1 = 8.5 bits. The value is narrowed to float first; scaling in
    // double could change the last bit.
    c.targetBits = static_cast<float>(values[0]) / 100.0f * 15.0f + 1.0f;
    c.targetDownsample = static_cast<float>(values[1]) / 100.0f * 39.0f + 1.0f;
    c.targetGateRate = static_cast<float>(values[2]) / 100.0f * 20.0f;
    c.targetMix = static_cast<float>(values[3]) / 100.0f;
  }

  // values: the five parameter values in percent, as the effect reads them.
  void Process(const double* inL, const double* inR, bool rightConnected, double* outL,
               double* outR, int n, const double (&values)[5])
  {
    // With the right input unconnected inR is not read, so it may be null.
    const double* sourceR = rightConnected ? inR : inL;
    for (int i = 0; i < n; ++i)
    {
      outL[i] = inL[i];
      outR[i] = sourceR[i];
    }
    SetTargets(crusher, values);
    crusher.process(outL, outR, n);

    const double volume = values[4] / 100.0;
    float blockPeak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
      double g = gainB * volume + gainA * gain;
      std::uint64_t bits;
      std::memcpy(&bits, &g, sizeof bits);
      // An all-zero exponent means zero or a subnormal, so a fading gain ends at exactly 0.
      if ((bits & 0x7FF0000000000000ULL) == 0) g = 0.0;
      gain = g;
      outL[i] *= g;
      outR[i] *= g;
      scope[scopeWritePos] = static_cast<float>((outL[i] + outR[i]) * 0.5);
      scopeWritePos = (scopeWritePos + 1) & (kScopeSize - 1);
      // fmax ignores a NaN in one channel; if both are NaN, the comparison below is false and the
      // peak stays.
      const float m = static_cast<float>(std::fmax(std::fabs(outL[i]), std::fabs(outR[i])));
      if (m > blockPeak) blockPeak = m;
    }
    if (blockPeak > peak) peak = blockPeak;
  }
};
