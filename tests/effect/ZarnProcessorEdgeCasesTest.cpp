#include "ZarnProcessor.h"

#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Crusher = ZarnProcessor<double>;

// Controls that stay exactly where they are: smoothed = target.
Crusher Settled(float bits, float downsample, float gateRate, float mix, double sampleRate)
{
  Crusher c;
  c.targetBits = c.smoothBits = bits;
  c.targetDownsample = c.smoothDownsample = downsample;
  c.targetGateRate = c.smoothGateRate = gateRate;
  c.targetMix = c.smoothMix = mix;
  c.sampleRate = sampleRate;
  return c;
}

// Processes in blocks of the given size.
std::vector<double> Render(Crusher& c, std::vector<double> signal, int blockSize)
{
  std::vector<double> right = signal;
  const int n = static_cast<int>(signal.size());
  for (int i = 0; i < n; i += blockSize)
    c.process(signal.data() + i, right.data() + i, std::min(blockSize, n - i));
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(std::memcmp(&signal[i], &right[i], sizeof(double)), 0) << "channels differ at " << i;
  return signal;
}

struct BitDepthOneCase
{
  double input;
  double crushed;
};

TEST(ZarnProcessorEdgeCases, BitDepthOneCrushesToHalvesRoundingAwayFromZero)
{
  const BitDepthOneCase cases[] = {{0.3, 0.5},  {0.2, 0.0},    {-0.25, -0.5}, {0.25, 0.5},
                                   {0.75, 1.0}, {-0.75, -1.0}, {-0.2, -0.0},  {0.7, 0.5},
                                   {1.3, 1.0} /* 1.5 before the clamp */};
  for (const auto& [input, crushed] : cases)
  {
    Crusher c = Settled(1.0f, 1.0f, 0.0f, 1.0f, 48000.0);
    double left = input, right = input;
    c.process(&left, &right, 1);
    EXPECT_EQ(left, crushed) << "input " << input;
    EXPECT_EQ(std::signbit(left), std::signbit(crushed)) << "sign of zero for input " << input;
  }
}

TEST(ZarnProcessorEdgeCases, ClampLimitsTheDryPathToo)
{
  const double inputs[] = {1.5, -3.0, 1.0000001, 0.999};
  const double outputs[] = {1.0, -1.0, 1.0, 0.999};
  for (int i = 0; i < 4; ++i)
  {
    Crusher c = Settled(16.0f, 1.0f, 0.0f, 0.0f, 48000.0);
    double left = inputs[i], right = inputs[i];
    c.process(&left, &right, 1);
    EXPECT_EQ(left, outputs[i]) << "input " << inputs[i];
  }
}

TEST(ZarnProcessorEdgeCases, DefaultFieldsHalfCrushedWithHoldOf21)
{
  Crusher c;
  std::vector<double> ramp(64);
  for (std::size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = 0.01 * static_cast<double>(i) - 0.3;
  const std::vector<double> out = Render(c, ramp, 64);
  for (std::size_t i = 0; i < ramp.size(); ++i)
  {
    const double held = ramp[i - i % 21];
    EXPECT_EQ(out[i], 0.5 * ramp[i] + 0.5 * std::round(held * 512.0) / 512.0) << "sample " << i;
  }
  EXPECT_EQ(c.holdCounter, 64 % 21);
}

// At 64 Hz and a gate of 1 Hz each cycle is 64 samples: 32 open, then 32 closed.
TEST(ZarnProcessorEdgeCases, GateOpensForTheFirstHalfOfEachCycle)
{
  for (int blockSize : {1, 7, 64, 192})
  {
    Crusher c = Settled(9.0f, 1.0f, 1.0f, 0.5f, 64.0);
    const std::vector<double> out = Render(c, std::vector<double>(192, 0.3), blockSize);
    const double open = 0.5 * 0.3 + 0.5 * std::round(0.3 * 512.0) / 512.0;
    const double closed = 0.5 * 0.3;
    for (int i = 0; i < 192; ++i)
      ASSERT_EQ(out[i], (i % 64) < 32 ? open : closed) << "sample " << i << ", block " << blockSize;
  }
}

// At a sample rate of 0.1 Hz a 0.05 Hz gate advances half a cycle per sample, so a gating
// rate closes every second sample.
TEST(ZarnProcessorEdgeCases, GateThresholdIsAFloatComparisonAt005)
{
  struct Case
  {
    float rate;
    bool gates;
  };
  const Case cases[] = {{0.05f, false}, {std::nextafter(0.05f, 1.0f), true}, {0.04f, false}};
  for (const auto& [rate, gates] : cases)
  {
    Crusher c = Settled(16.0f, 1.0f, rate, 1.0f, 0.1);
    const std::vector<double> out = Render(c, std::vector<double>(6, 0.5), 6);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(out[i], gates && i % 2 == 1 ? 0.0 : 0.5) << "rate " << rate << ", sample " << i;
  }
}

TEST(ZarnProcessorEdgeCases, PhaseWrapKeepsTheGatePattern)
{
  Crusher c = Settled(16.0f, 1.0f, 1.0f, 1.0f, 64.0);
  c.gatePhase = 1000000.0 - 0.25; // three quarters into a cycle: closed
  const std::vector<double> out = Render(c, std::vector<double>(80, 0.5), 16);
  for (int i = 0; i < 80; ++i)
  {
    const bool open = i >= 16 && i < 48;
    ASSERT_EQ(out[i], open ? 0.5 : 0.0) << "sample " << i;
  }
  EXPECT_EQ(c.gatePhase, 1.0); // wrapped to 1/64 at sample 16, then 63 steps of 1/64
}

// A negative mix weights the closed gate's zero wet term to -0, so a -0 input stays -0: on
// every settled path the term must be the weight times zero, not a plain zero.
TEST(ZarnProcessorEdgeCases, ClosedGateKeepsTheSignOfZero)
{
  for (const float downsample : {1.0f, 2.0f, 3.0f, 9.0f, 30.0f})
  {
    SCOPED_TRACE(::testing::Message() << "downsample " << downsample);
    Crusher c = Settled(8.0f, downsample, 20.0f, -0.25f, 48000.0);
    c.gatePhase = 0.75; // closed for the next 600 samples
    const std::vector<double> out = Render(c, std::vector<double>(37, -0.0), 37);
    for (const double x : out)
      ASSERT_TRUE(std::signbit(x) && x == 0.0);
  }
}

TEST(ZarnProcessorEdgeCases, ShrunkHoldFoldsTheCounterBackAtOnce)
{
  Crusher c = Settled(16.0f, 4.0f, 0.0f, 1.0f, 48000.0);
  c.holdCounter = 15; // left over from a longer hold
  c.heldLeft = c.heldRight = -0.5;
  std::vector<double> ramp(6);
  for (std::size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = 0.125 * static_cast<double>(i + 1);
  const std::vector<double> out = Render(c, ramp, 6);
  // (15 + 1) % 4 = 0: the first sample still plays the old held value, the second
  // captures, and a full hold of 4 later the sixth captures again.
  const double expected[] = {-0.5, 0.25, 0.25, 0.25, 0.25, 0.75};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(out[i], expected[i]) << "sample " << i;
  EXPECT_EQ(c.holdCounter, 1);
}

TEST(ZarnProcessorEdgeCases, NonPositiveCountChangesNothing)
{
  for (int count : {0, -1, -4096})
  {
    Crusher c;
    c.targetBits = 3.0f;
    c.targetMix = 1.0f;
    c.targetGateRate = 10.0f;
    c.holdCounter = 5;
    c.gatePhase = 0.7;
    const Crusher before = c;
    double left = 0.3, right = -0.3;
    c.process(&left, &right, count);
    EXPECT_EQ(left, 0.3);
    EXPECT_EQ(right, -0.3);
    auto fields = [](const Crusher& x)
    {
      return std::make_tuple(x.sampleRate, x.targetBits, x.smoothBits, x.targetDownsample,
                             x.smoothDownsample, x.targetGateRate, x.smoothGateRate, x.targetMix,
                             x.smoothMix, x.holdCounter, x.heldLeft, x.heldRight, x.gatePhase);
    };
    EXPECT_EQ(fields(c), fields(before)) << "count " << count;
  }
}

} // namespace
