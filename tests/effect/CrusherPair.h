/*
 * Drives two crushers through the same calls and turns a difference of a single bit, in a sample
 * or in the state, into a test failure. The setters write both sides at once, so both enter a
 * block with equal controls; ProcessAndCompare then gives both the same input and checks the
 * samples before the state. State carries over between blocks, so a stray rounding in a compared
 * field shows in the block where it arises, even if no sample has changed yet.
 */
#pragma once

#include "PlainCrusherModel.h"
#include "ZarnProcessor.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

// The optimised crusher and the plain model driven with the same controls and input.
struct CrusherPair
{
  ZarnProcessor<double> fast;
  PlainCrusherModel plain;

  void SetTargets(float bits, float downsample, float gateRate, float mix)
  {
    fast.targetBits = plain.targetBits = bits;
    fast.targetDownsample = plain.targetDownsample = downsample;
    fast.targetGateRate = plain.targetGateRate = gateRate;
    fast.targetMix = plain.targetMix = mix;
  }
  // Jumps the smoothed values to the targets, as if they had been gliding for long.
  void SnapSmoothed()
  {
    // Both sides take the plain model's targets, so a target written to fast alone has no effect
    // here.
    fast.smoothBits = plain.smoothBits = plain.targetBits;
    fast.smoothDownsample = plain.smoothDownsample = plain.targetDownsample;
    fast.smoothGateRate = plain.smoothGateRate = plain.targetGateRate;
    fast.smoothMix = plain.smoothMix = plain.targetMix;
  }
  // Leaves targets and smoothed values alone, so a glide under way continues after it.
  void Reset(double sampleRate)
  {
    fast.sampleRate = plain.sampleRate = sampleRate;
    fast.holdCounter = plain.holdCounter = 0;
    fast.heldLeft = plain.heldLeft = 0.0;
    fast.heldRight = plain.heldRight = 0.0;
    fast.gatePhase = plain.gatePhase = 0.0;
  }
  void SetPhase(double phase) { fast.gatePhase = plain.gatePhase = phase; }
  void SetHoldCounter(int counter) { fast.holdCounter = plain.holdCounter = counter; }

  // True when every smoothed value of the plain model is a fixed point.
  bool Settled() const
  {
    auto fixed = [](float target, float s)
    {
      // Must stay the same expression as the model's smoothing step. A glide can stall just short
      // of its target once the step rounds away, which counts as settled; a target of 0 with s at
      // -0 does not, as the step turns s into 0.
      return std::bit_cast<std::uint32_t>((target - s) * 0.002f + s) ==
             std::bit_cast<std::uint32_t>(s);
    };
    return fixed(plain.targetBits, plain.smoothBits) &&
           fixed(plain.targetDownsample, plain.smoothDownsample) &&
           fixed(plain.targetGateRate, plain.smoothGateRate) &&
           fixed(plain.targetMix, plain.smoothMix);
  }

  // Every other block goes through the variant with separate input and output channels.
  int blocks = 0;
  int settledSeparateBlocks = 0;

  // Processes the same input with both and checks that samples and state agree bit for bit.
  void ProcessAndCompare(const std::vector<double>& inL, const std::vector<double>& inR)
  {
    std::vector<double> fastL = inL, fastR = inR, plainL = inL, plainR = inR;
    const int n = static_cast<int>(inL.size());
    if (blocks++ % 2 == 0)
      fast.process(fastL.data(), fastR.data(), n);
    else
    {
      // Has to come before plain.process, which moves the smoothed values that Settled reads.
      settledSeparateBlocks += n > 0 && Settled();
      // The model clamps to [-1, 1], so an output sample that fast leaves unwritten cannot match
      // it.
      std::fill(fastL.begin(), fastL.end(), -7.0);
      std::fill(fastR.begin(), fastR.end(), -7.0);
      fast.process(inL.data(), inR.data(), fastL.data(), fastR.data(), n);
    }
    plain.process(plainL.data(), plainR.data(), n);
    ExpectSameSamples(fastL, plainL, "left");
    ExpectSameSamples(fastR, plainR, "right");
    ExpectSameState();
  }

  void ExpectSameState() const
  {
    EXPECT_EQ(Bits(fast.sampleRate), Bits(plain.sampleRate));
    EXPECT_EQ(Bits(fast.smoothBits), Bits(plain.smoothBits));
    EXPECT_EQ(Bits(fast.smoothDownsample), Bits(plain.smoothDownsample));
    EXPECT_EQ(Bits(fast.smoothGateRate), Bits(plain.smoothGateRate));
    EXPECT_EQ(Bits(fast.smoothMix), Bits(plain.smoothMix));
    EXPECT_EQ(fast.holdCounter, plain.holdCounter);
    EXPECT_EQ(Bits(fast.heldLeft), Bits(plain.heldLeft));
    EXPECT_EQ(Bits(fast.heldRight), Bits(plain.heldRight));
    EXPECT_EQ(Bits(fast.gatePhase), Bits(plain.gatePhase));
  }

  static std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }
  static std::uint32_t Bits(float x) { return std::bit_cast<std::uint32_t>(x); }

  static void ExpectSameSamples(const std::vector<double>& got, const std::vector<double>& want,
                                const char* channel)
  {
    ASSERT_EQ(got.size(), want.size());
    // An empty vector may hand out a null pointer, which memcmp must not get even for zero bytes.
    if (got.empty() || std::memcmp(got.data(), want.data(), got.size() * sizeof(double)) == 0)
      return;
    for (std::size_t i = 0; i < got.size(); ++i)
      if (Bits(got[i]) != Bits(want[i]))
      {
        ADD_FAILURE() << channel << " sample " << i << " of " << got.size() << ": got " << got[i]
                      << ", plain model " << want[i];
        return;
      }
  }
};
