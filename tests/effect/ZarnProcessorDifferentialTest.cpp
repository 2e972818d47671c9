#include "CrusherPair.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace
{

// Random controls, block sizes and input signals with long settled stretches, so both the
// gliding and the settled loops of the processor (gated and ungated) are exercised.
class Scenario
{
public:
  explicit Scenario(unsigned seed) : mRng(seed) {}

  float Bits()
  {
    if (Chance(0.3)) return static_cast<float>(IntBetween(1, 15)) + 0.5f; // ties of the rounding
    return Uniform(1.0f, 16.0f);
  }
  float Downsample()
  {
    if (Chance(0.3)) return static_cast<float>(IntBetween(1, 39)) + 0.5f;
    if (Chance(0.15)) return 1.0f;
    if (Chance(0.2)) return Uniform(1.0f, 4.0f); // holds of 1 to 4, each with its own loop
    return Uniform(1.0f, 40.0f);
  }
  float GateRate()
  {
    const int pick = IntBetween(0, 9);
    if (pick < 4) return 0.0f;
    if (pick == 4) return 0.05f;
    if (pick == 5) return std::nextafter(0.05f, 1.0f);
    if (pick == 6) return Uniform(0.0f, 0.05f);
    return Uniform(0.0f, 20.0f);
  }
  float Mix()
  {
    const int pick = IntBetween(0, 6);
    if (pick == 0) return 0.0f;
    if (pick == 6) return -0.0f;
    if (pick == 1) return 1.0f;
    return Uniform(0.0f, 1.0f);
  }

  int BlockSize()
  {
    const int pick = IntBetween(0, 99);
    if (pick < 2) return 0;
    if (pick < 25) return IntBetween(1, 16);
    if (pick < 50) return IntBetween(17, 600);
    if (pick < 75) return 512;
    if (pick < 88) return 4096;
    return IntBetween(601, 4096);
  }

  void FillInput(std::vector<double>& left, std::vector<double>& right)
  {
    const int kind = IntBetween(0, 5);
    const double frequency = Uniform(0.001f, 0.2f);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
      switch (kind)
      {
      case 0: // beyond full scale too, for the clamp
        left[i] = Uniform(-1.3f, 1.3f);
        right[i] = Uniform(-1.3f, 1.3f);
        break;
      case 1: // exact multiples of small powers of two: rounding ties after the scaling
        left[i] = std::ldexp(static_cast<double>(IntBetween(-70000, 70000)), -IntBetween(1, 17));
        right[i] = std::ldexp(static_cast<double>(IntBetween(-70000, 70000)), -IntBetween(1, 17));
        break;
      case 2:
        left[i] = 0.9 * std::sin(frequency * static_cast<double>(mSampleIndex));
        right[i] = 0.9 * std::cos(frequency * static_cast<double>(mSampleIndex));
        break;
      case 3: // signed zeros and tiny values
        left[i] = Chance(0.5) ? -0.0 : 0.0;
        right[i] = Chance(0.5) ? -1e-300 : 1e-300;
        break;
      case 4:
      {
        const double extremes[] = {std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   1e300,
                                   -1e18,
                                   4.0,
                                   -0.75,
                                   0.5,
                                   1.0};
        left[i] = extremes[IntBetween(0, 7)];
        right[i] = Uniform(-1.0f, 1.0f);
        break;
      }
      default:
        left[i] = right[i] = Uniform(-1.0f, 1.0f);
        break;
      }
      ++mSampleIndex;
    }
  }

  bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(mRng) < p; }
  int IntBetween(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mRng); }
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(mRng); }
  double UniformDouble(double lo, double hi)
  {
    return std::uniform_real_distribution<double>(lo, hi)(mRng);
  }

private:
  std::mt19937 mRng;
  long mSampleIndex = 0;
};

// How often the gate opens or closes within the next n samples, by the plain recurrence.
int GateTurns(const PlainCrusherModel& plain, int n)
{
  double phase = plain.gatePhase;
  const double increment = static_cast<double>(plain.smoothGateRate) / plain.sampleRate;
  int turns = 0;
  bool wasOpen = phase - std::trunc(phase) < 0.5;
  for (int i = 0; i < n; ++i)
  {
    const bool open = phase - std::trunc(phase) < 0.5;
    turns += open != wasOpen ? 1 : 0;
    wasOpen = open;
    phase = phase + increment;
    if (phase > 1000000.0) phase = phase - std::trunc(phase);
  }
  return turns;
}

struct Coverage
{
  int settledGated = 0;
  // Settled gated blocks in which the gate turns, so that they are mixed in several
  // stretches of one gate state each.
  int settledGateTurning = 0;
  int settledUngated = 0;
  int gliding = 0;
  // Gliding blocks by what the gate does: the gate rate glides too, or it holds with the
  // gate on or off.
  int glidingGateMoving = 0;
  int glidingGateHeldOn = 0;
  int glidingGateHeldOff = 0;
  // Settled blocks read from separate input channels in the same pass.
  int settledSeparate = 0;
  // Settled blocks by the path the processor takes for them; of the sample-by-sample ones,
  // those whose gate turns within the block, those whose last group is partial, and those
  // starting with a counter beyond the hold.
  int settledPath[4] = {};
  int heldGateTurning = 0;
  int heldPartialGroup = 0;
  int heldCounterBeyond = 0;
};

Coverage RunRandomTrajectory(unsigned seed, int nBlocks)
{
  Scenario scenario(seed);
  CrusherPair pair;
  Coverage coverage;
  // 8 Hz makes the phase step exceed a whole cycle at high gate rates.
  const double sampleRates[] = {44100.0, 48000.0, 96000.0, 8000.0, 64.0, 8.0};
  pair.Reset(sampleRates[scenario.IntBetween(0, 5)]);

  std::vector<double> left, right;
  for (int block = 0; block < nBlocks && !::testing::Test::HasFailure(); ++block)
  {
    const int event = scenario.IntBetween(0, 99);
    if (event < 12)
    {
      switch (scenario.IntBetween(0, 3))
      {
      case 0:
        pair.fast.targetBits = pair.plain.targetBits = scenario.Bits();
        break;
      case 1:
        pair.fast.targetDownsample = pair.plain.targetDownsample = scenario.Downsample();
        break;
      case 2:
        pair.fast.targetGateRate = pair.plain.targetGateRate = scenario.GateRate();
        break;
      default:
        pair.fast.targetMix = pair.plain.targetMix = scenario.Mix();
        break;
      }
    }
    else if (event < 16)
      pair.SetTargets(scenario.Bits(), scenario.Downsample(), scenario.GateRate(), scenario.Mix());
    else if (event < 24)
      pair.SnapSmoothed();
    else if (event < 27)
      pair.Reset(scenario.Chance(0.5) ? pair.plain.sampleRate
                                      : sampleRates[scenario.IntBetween(0, 5)]);
    else if (event < 30)
      pair.SetPhase(scenario.Chance(0.2) ? -0.0 : 1000000.0 - scenario.UniformDouble(0.0, 0.05));
    else if (event < 34)
    {
      // The hold changes in the middle of a period, in either direction.
      const float downsample = scenario.Downsample();
      pair.fast.targetDownsample = pair.plain.targetDownsample = downsample;
      pair.fast.smoothDownsample = pair.plain.smoothDownsample = downsample;
      if (scenario.Chance(0.5)) pair.SetHoldCounter(scenario.IntBetween(0, 39));
    }

    const int n = scenario.BlockSize();
    const bool gated = pair.plain.smoothGateRate > 0.05f;
    if (pair.Settled())
    {
      ++(gated ? coverage.settledGated : coverage.settledUngated);
      const bool turns = gated && GateTurns(pair.plain, n) > 0;
      if (turns) ++coverage.settledGateTurning;
      const auto path = pair.fast.settledPath();
      if (n > 0) ++coverage.settledPath[static_cast<int>(path)];
      if (n > 0 && path != ZarnProcessor<double>::SettledPath::kStretches)
      {
        coverage.heldGateTurning += turns;
        coverage.heldPartialGroup += n % 4 != 0;
        coverage.heldCounterBeyond +=
            pair.plain.holdCounter >= std::max(1L, std::lround(pair.plain.smoothDownsample));
      }
    }
    else
    {
      ++coverage.gliding;
      const float rate = pair.plain.smoothGateRate;
      if ((pair.plain.targetGateRate - rate) * 0.002f + rate != rate)
        ++coverage.glidingGateMoving;
      else
        ++(gated ? coverage.glidingGateHeldOn : coverage.glidingGateHeldOff);
    }

    left.resize(static_cast<std::size_t>(n));
    right.resize(static_cast<std::size_t>(n));
    scenario.FillInput(left, right);
    pair.ProcessAndCompare(left, right);
  }
  coverage.settledSeparate = pair.settledSeparateBlocks;
  return coverage;
}

TEST(ZarnProcessorDifferential, RandomTrajectoriesMatchThePlainModelBitForBit)
{
  // The 2-wide loops run for the first seeds, the 4-wide ones (where the CPU has them) for
  // the others.
  const bool wideAvailable = WideVectors::enabled;
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u})
  {
    WideVectors::enabled = wideAvailable && seed > 3;
    SCOPED_TRACE(::testing::Message() << "seed " << seed << (WideVectors::enabled ? ", wide" : ""));
    const Coverage coverage = RunRandomTrajectory(seed, 1200);
    ASSERT_FALSE(HasFailure());
    // The fast loops only count as tested if the trajectory reached them.
    EXPECT_GT(coverage.settledGated, 60);
    EXPECT_GT(coverage.settledGateTurning, 20);
    EXPECT_GT(coverage.settledUngated, 60);
    EXPECT_GT(coverage.gliding, 60);
    EXPECT_GT(coverage.glidingGateMoving, 20);
    EXPECT_GT(coverage.glidingGateHeldOn, 20);
    EXPECT_GT(coverage.glidingGateHeldOff, 20);
    EXPECT_GT(coverage.settledSeparate, 60);
    for (int path = 0; path < 4; ++path)
      EXPECT_GT(coverage.settledPath[path], 20) << "settled path " << path;
    EXPECT_GT(coverage.heldGateTurning, 20);
    EXPECT_GT(coverage.heldPartialGroup, 50);
    EXPECT_GT(coverage.heldCounterBeyond, 5);
  }
  WideVectors::enabled = wideAvailable;
}

// Long settled stretches across the 1 000 000-cycle wrap, with and without a glide
// running into it, at the block sizes of a host.
TEST(ZarnProcessorDifferential, PhaseWrapMatchesThePlainModel)
{
  for (bool gliding : {false, true})
    for (int blockSize : {1, 37, 512, 4096})
    {
      SCOPED_TRACE(::testing::Message() << "gliding " << gliding << ", block " << blockSize);
      CrusherPair pair;
      pair.Reset(48000.0);
      pair.SetTargets(12.0f, 3.0f, 20.0f, 0.8f);
      pair.SnapSmoothed();
      if (gliding) pair.fast.targetGateRate = pair.plain.targetGateRate = 13.0f;
      pair.SetPhase(1000000.0 - 0.3);
      Scenario scenario(static_cast<unsigned>(blockSize));
      std::vector<double> left(static_cast<std::size_t>(blockSize));
      std::vector<double> right(static_cast<std::size_t>(blockSize));
      for (int done = 0; done < 8192 && !HasFailure(); done += blockSize)
      {
        scenario.FillInput(left, right);
        pair.ProcessAndCompare(left, right);
      }
      EXPECT_LT(pair.plain.gatePhase, 1000.0);
    }
}

// A gate rate at or under the threshold still moves the phase, by tiny increments that
// must add up exactly as in the plain loop.
TEST(ZarnProcessorDifferential, UngatedPhaseKeepsAccumulating)
{
  for (float rate : {0.05f, 0.003f, 1e-30f, 0.0f})
  {
    SCOPED_TRACE(::testing::Message() << "rate " << rate);
    CrusherPair pair;
    pair.Reset(44100.0);
    pair.SetTargets(6.0f, 5.0f, rate, 0.5f);
    pair.SnapSmoothed();
    pair.SetPhase(0.123);
    Scenario scenario(7);
    std::vector<double> left(777), right(777);
    for (int block = 0; block < 20 && !HasFailure(); ++block)
    {
      scenario.FillInput(left, right);
      pair.ProcessAndCompare(left, right);
    }
  }
}

} // namespace

// The settled loops step the phase by an exact stride within each binade. Increments that lie
// exactly halfway between two strides, binade crossings and the wrap must still give the
// phase of one addition per sample.
TEST(ZarnProcessorDifferential, StridedPhaseMatchesSequentialAdditions)
{
  struct Case
  {
    double sampleRate;
    float gateRate;
    double startPhase;
  };
  const Case cases[] = {
      {48000.0, 8.0f, 0.0},               // from reset through many binades
      {64.0, 20.0f, 0.0},                 // exact increment 0.3125
      {17179869184.0, 3.0f, 600000.0},    // 3 * 2^-34: a tie in [2^19, 2^20), gated
      {268435456.0, 0.046875f, 600000.0}, // the same tie, ungated
      {44100.0, 0.03f, 0.123},            // ungated, inexact increment
      {8.0, 20.0f, 999999.5},             // wrap every few samples
      {44100.0, 13.7f, 524287.9999},      // just below a binade top
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // A few samples below each binade top, gated and ungated.
  for (int exponent = 1; exponent <= 19; ++exponent)
    for (float rate : {13.7f, 0.0437f})
      all.push_back({44100.0, rate, std::ldexp(1.0, exponent) - 3.0 * rate / 44100.0});
  for (const Case& c : all)
  {
    SCOPED_TRACE(::testing::Message()
                 << "rate " << c.gateRate << " at " << c.sampleRate << " from " << c.startPhase);
    CrusherPair pair;
    pair.Reset(c.sampleRate);
    pair.SetTargets(7.0f, 4.0f, c.gateRate, 0.6f);
    pair.SnapSmoothed();
    pair.SetPhase(c.startPhase);
    Scenario scenario(3);
    std::vector<double> left(512), right(512);
    for (int block = 0; block < 16 && !HasFailure(); ++block)
    {
      scenario.FillInput(left, right);
      pair.ProcessAndCompare(left, right);
    }
  }
}
