/*
 * Crushes a stereo block in place by repeating one fixed sequence per sample: glide the controls,
 * refresh or keep the held pair, advance the gate, then quantise, mix and clamp. Everything it
 * remembers lives in the fields, so cutting a block into smaller ones gives the same output.
 */
#pragma once

#include <cmath>

// Reference crusher for the differential tests and the benchmark: one sample at a time,
// every step written out as plainly as possible, with the maths library doing the
// rounding. Same fields, same initial values and same process() as ZarnProcessor.
struct PlainCrusherModel
{
  double sampleRate = 44100.0;
  float targetBits = 9.0f;
  float smoothBits = 9.0f;
  float targetDownsample = 21.0f;
  float smoothDownsample = 21.0f;
  float targetGateRate = 0.0f;
  float smoothGateRate = 0.0f;
  float targetMix = 0.5f;
  float smoothMix = 0.5f;
  int holdCounter = 0;
  double heldLeft = 0.0;
  double heldRight = 0.0;
  double gatePhase = 0.0;

  void process(double* left, double* right, int count)
  {
    for (int i = 0; i < count; ++i)
    {
      smoothBits = (targetBits - smoothBits) * 0.002f + smoothBits;
      smoothDownsample = (targetDownsample - smoothDownsample) * 0.002f + smoothDownsample;
      smoothGateRate = (targetGateRate - smoothGateRate) * 0.002f + smoothGateRate;
      smoothMix = (targetMix - smoothMix) * 0.002f + smoothMix;

      int hold = static_cast<int>(std::roundf(smoothDownsample));
      // At least 1, or the modulo below would divide by zero.
      if (hold < 2) hold = 1;

      const float steps = std::exp2f(std::roundf(smoothBits));

      const double dryL = left[i];
      const double dryR = right[i];

      if (holdCounter == 0)
      {
        heldLeft = dryL;
        heldRight = dryR;
      }
      holdCounter = (holdCounter + 1) % hold;

      // Read before the phase advances, so a phase of 0 applies to the first sample.
      const double frac = gatePhase - std::trunc(gatePhase);
      double phase = gatePhase + static_cast<double>(smoothGateRate) / sampleRate;
      // Drops whole cycles only, so the gate keeps its place within the cycle.
      if (phase > 1000000.0) phase = phase - std::trunc(phase);
      gatePhase = phase;

      const bool open = !(smoothGateRate > 0.05f) || frac < 0.5;

      double wetL = 0.0;
      double wetR = 0.0;
      if (open)
      {
        // With 9 bits steps is 512: a held 0.3 becomes 153.6, rounds to 154 and gives 0.30078125.
        wetL = std::round(heldLeft * static_cast<double>(steps)) / static_cast<double>(steps);
        wetR = std::round(heldRight * static_cast<double>(steps)) / static_cast<double>(steps);
      }

      const float dryWeight = 1.0f - smoothMix;
      double outL = static_cast<double>(dryWeight) * dryL + static_cast<double>(smoothMix) * wetL;
      double outR = static_cast<double>(dryWeight) * dryR + static_cast<double>(smoothMix) * wetR;

      // A NaN fails all these comparisons and passes through.
      if (outL < -1.0) outL = -1.0;
      if (outL > 1.0) outL = 1.0;
      if (outR < -1.0) outR = -1.0;
      if (outR > 1.0) outR = 1.0;

      left[i] = outL;
      right[i] = outR;
    }
  }
};
