#pragma once

#include "HalfAwayRounding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// Stereo in-place lo-fi processor: bit reduction, sample-and-hold, square-wave gate,
// dry/wet mix and clamp. Only the audio thread touches it; the owner writes the targets
// and the running state directly.
//
// Every sample each smoothed value moves by (target - smoothed) * 0.002f. Once all four
// have reached their fixed point (the step leaves the float unchanged), hold length,
// step count and mix weights are constants, so such blocks run in hold-period segments
// with the quantised held samples computed once per segment. Both loops produce the
// samples of the plain per-sample recurrence bit for bit.
template <typename T> class ZarnProcessor
{
public:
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

  void process(T* left, T* right, int count)
  {
    if (count <= 0) return;
    int done = 0;
    if (!SmoothersSettled()) done = ProcessGliding(left, right, count);
    if (done < count) ProcessSettled(left + done, right + done, count - done);
  }

private:
  static constexpr double kPhaseWrap = 1000000.0;
  static constexpr float kGateThreshold = 0.05f;

  static float Smooth(float target, float smoothed)
  {
    return (target - smoothed) * 0.002f + smoothed;
  }
  static bool SameBits(float a, float b)
  {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  }
  static bool SameBits(double a, double b)
  {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  }
  bool SmoothersSettled() const
  {
    return SameBits(Smooth(targetBits, smoothBits), smoothBits) &&
           SameBits(Smooth(targetDownsample, smoothDownsample), smoothDownsample) &&
           SameBits(Smooth(targetGateRate, smoothGateRate), smoothGateRate) &&
           SameBits(Smooth(targetMix, smoothMix), smoothMix);
  }

  static int HoldLength(float smoothedDownsample)
  {
    const int hold = static_cast<int>(RoundHalfAway(smoothedDownsample));
    return hold < 2 ? 1 : hold;
  }
  static double StepCount(float roundedBits)
  {
    return static_cast<double>(std::exp2f(roundedBits));
  }
  // (counter + 1) modulo hold, dividing only when the counter lies outside 0..hold-1.
  static int NextCounter(int counter, int hold)
  {
    const int next = counter + 1;
    if (static_cast<unsigned>(next) < static_cast<unsigned>(hold)) return next;
    return next == hold ? 0 : next % hold;
  }
  static double Fraction(double phase) { return phase - std::trunc(phase); }
  static double AdvancePhase(double phase, double increment)
  {
    double next = phase + increment;
    if (next > kPhaseWrap) next = next - std::trunc(next);
    return next;
  }
  // The phase after n further samples. The additions stay one by one (their rounding is
  // part of the result) unless the phase already stands still.
  static double AdvancePhaseBy(double phase, double increment, int n)
  {
    for (int k = 0; k < n; ++k)
    {
      const double next = AdvancePhase(phase, increment);
      if (SameBits(next, phase)) break;
      phase = next;
    }
    return phase;
  }
  static double Quantise(double held, double steps) { return RoundHalfAway(held * steps) / steps; }
  static double Clamp(double x)
  {
    if (x < -1.0) return -1.0;
    if (x > 1.0) return 1.0;
    return x;
  }

  // Full recurrence per sample. Returns the number of samples done: it stops after the
  // first sample that left all four smoothed values unchanged, as they are then fixed.
  int ProcessGliding(T* left, T* right, int count)
  {
    float bits = smoothBits;
    float downsample = smoothDownsample;
    float gateRate = smoothGateRate;
    float mix = smoothMix;
    int counter = holdCounter;
    double heldL = heldLeft;
    double heldR = heldRight;
    double phase = gatePhase;

    // exp2f, the phase division and the quantiser rerun only when their inputs change.
    bool haveSteps = false;
    float stepsKey = 0.0f;
    double steps = 1.0;
    bool haveIncrement = false;
    float incrementKey = 0.0f;
    double increment = 0.0;
    bool wetValid = false;
    double wetL = 0.0;
    double wetR = 0.0;

    int i = 0;
    while (i < count)
    {
      const float nextBits = Smooth(targetBits, bits);
      const float nextDownsample = Smooth(targetDownsample, downsample);
      const float nextGateRate = Smooth(targetGateRate, gateRate);
      const float nextMix = Smooth(targetMix, mix);
      const bool settled = SameBits(nextBits, bits) && SameBits(nextDownsample, downsample) &&
                           SameBits(nextGateRate, gateRate) && SameBits(nextMix, mix);
      bits = nextBits;
      downsample = nextDownsample;
      gateRate = nextGateRate;
      mix = nextMix;

      const int hold = HoldLength(downsample);
      const float roundedBits = RoundHalfAway(bits);
      if (!haveSteps || !SameBits(roundedBits, stepsKey))
      {
        steps = StepCount(roundedBits);
        stepsKey = roundedBits;
        haveSteps = true;
        wetValid = false;
      }

      const double dryL = static_cast<double>(left[i]);
      const double dryR = static_cast<double>(right[i]);
      if (counter == 0)
      {
        heldL = dryL;
        heldR = dryR;
        wetValid = false;
      }
      counter = NextCounter(counter, hold);

      const double frac = Fraction(phase);
      if (!haveIncrement || !SameBits(gateRate, incrementKey))
      {
        increment = static_cast<double>(gateRate) / sampleRate;
        incrementKey = gateRate;
        haveIncrement = true;
      }
      phase = AdvancePhase(phase, increment);
      const bool open = !(gateRate > kGateThreshold) || frac < 0.5;

      if (!wetValid)
      {
        wetL = Quantise(heldL, steps);
        wetR = Quantise(heldR, steps);
        wetValid = true;
      }
      const double dryWeight = static_cast<double>(1.0f - mix);
      const double wetWeight = static_cast<double>(mix);
      left[i] = static_cast<T>(Clamp(dryWeight * dryL + wetWeight * (open ? wetL : 0.0)));
      right[i] = static_cast<T>(Clamp(dryWeight * dryR + wetWeight * (open ? wetR : 0.0)));
      ++i;
      if (settled) break;
    }

    smoothBits = bits;
    smoothDownsample = downsample;
    smoothGateRate = gateRate;
    smoothMix = mix;
    holdCounter = counter;
    heldLeft = heldL;
    heldRight = heldR;
    gatePhase = phase;
    return i;
  }

  // All four smoothed values are fixed points: everything but the held samples, the
  // counter and the phase is constant for the rest of the block.
  void ProcessSettled(T* left, T* right, int count)
  {
    const int hold = HoldLength(smoothDownsample);
    const double steps = StepCount(RoundHalfAway(smoothBits));
    const double dryWeight = static_cast<double>(1.0f - smoothMix);
    const double wetWeight = static_cast<double>(smoothMix);
    const bool gated = smoothGateRate > kGateThreshold;
    const double increment = static_cast<double>(smoothGateRate) / sampleRate;

    int counter = holdCounter;
    double phase = gatePhase;
    int i = 0;

    // A counter outside 0..hold-1 (left over from a longer hold) folds back one sample at
    // a time; no capture happens on the way.
    while (i < count && static_cast<unsigned>(counter) >= static_cast<unsigned>(hold))
    {
      counter = NextCounter(counter, hold);
      const double frac = Fraction(phase);
      phase = AdvancePhase(phase, increment);
      const bool open = !gated || frac < 0.5;
      const double wetL = open ? Quantise(heldLeft, steps) : 0.0;
      const double wetR = open ? Quantise(heldRight, steps) : 0.0;
      left[i] = static_cast<T>(Clamp(dryWeight * static_cast<double>(left[i]) + wetWeight * wetL));
      right[i] =
          static_cast<T>(Clamp(dryWeight * static_cast<double>(right[i]) + wetWeight * wetR));
      ++i;
    }
    const int ungatedStart = i;

    const double closedTerm = wetWeight * 0.0;
    double openTermL = wetWeight * Quantise(heldLeft, steps);
    double openTermR = wetWeight * Quantise(heldRight, steps);
    while (i < count)
    {
      if (counter == 0)
      {
        heldLeft = static_cast<double>(left[i]);
        heldRight = static_cast<double>(right[i]);
        openTermL = wetWeight * Quantise(heldLeft, steps);
        openTermR = wetWeight * Quantise(heldRight, steps);
      }
      const int run = std::min(hold - counter, count - i);
      if (gated)
        phase = MixGated(left + i, right + i, run, phase, increment, dryWeight, openTermL,
                         openTermR, closedTerm);
      else
        MixOpen(left + i, right + i, run, dryWeight, openTermL, openTermR);
      i += run;
      counter += run;
      if (counter == hold) counter = 0;
    }
    if (!gated) phase = AdvancePhaseBy(phase, increment, count - ungatedStart);

    holdCounter = counter;
    gatePhase = phase;
  }

  static void MixOpen(T* left, T* right, int n, double dryWeight, double termL, double termR)
  {
    for (int j = 0; j < n; ++j)
    {
      left[j] = static_cast<T>(Clamp(dryWeight * static_cast<double>(left[j]) + termL));
      right[j] = static_cast<T>(Clamp(dryWeight * static_cast<double>(right[j]) + termR));
    }
  }

  // Returns the phase after n samples; the sequential additions are the one chain here.
  static double MixGated(T* left, T* right, int n, double phase, double increment, double dryWeight,
                         double openTermL, double openTermR, double closedTerm)
  {
    for (int j = 0; j < n; ++j)
    {
      const bool open = Fraction(phase) < 0.5;
      phase = AdvancePhase(phase, increment);
      const double termL = open ? openTermL : closedTerm;
      const double termR = open ? openTermR : closedTerm;
      left[j] = static_cast<T>(Clamp(dryWeight * static_cast<double>(left[j]) + termL));
      right[j] = static_cast<T>(Clamp(dryWeight * static_cast<double>(right[j]) + termR));
    }
    return phase;
  }
};
