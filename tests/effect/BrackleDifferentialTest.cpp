// The effect against the plain per-sample model of its block processing, along random
// parameter trajectories, block sizes, resets and input routings: samples, crusher state,
// gain, ring, write position and peak must agree bit for bit.
#include "BrackleRig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
class Trajectory
{
public:
  explicit Trajectory(unsigned seed) : mRng(seed) {}

  int IntBetween(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mRng); }
  double Uniform(double lo, double hi)
  {
    return std::uniform_real_distribution<double>(lo, hi)(mRng);
  }

  double ParamValue()
  {
    switch (IntBetween(0, 9))
    {
    case 0:
      return 0.0;
    case 1:
      return 100.0;
    case 2:
      return std::numeric_limits<double>::quiet_NaN();
    case 3:
      return Uniform(-50.0, 150.0);
    default:
      return std::round(Uniform(0.0, 100.0) * 100.0) / 100.0;
    }
  }
  int BlockSize()
  {
    const int pick = IntBetween(0, 19);
    if (pick == 0) return 0;
    if (pick < 5) return IntBetween(1, 40);
    if (pick < 14) return 512;
    return IntBetween(41, 4096);
  }
  double SampleRate()
  {
    const double rates[] = {44100.0, 48000.0, 96000.0, 22050.0};
    return rates[IntBetween(0, 3)];
  }

private:
  std::mt19937 mRng;
};

struct Coverage
{
  int gainGliding = 0;
  int gainSettled = 0;
  int mono = 0;
  // Settled crusher reading the host's input directly: with the settled gain in the same
  // pass, or followed by the gliding gain; and with the outputs in the input buffers.
  int fusedWithGain = 0;
  int fusedGainGliding = 0;
  int fusedInPlace = 0;
  int fusedAcrossRingEnd = 0;
  // More stretches than the crusher hands over in one batch.
  int fusedSeveralBatches = 0;
  // A mono input processed in place: the left output is also the right source.
  int monoInPlace = 0;
  int crossed = 0;
  // Host floats: blocks whose pieces the single-precision path processed, and of them those
  // in place, mono, across the ring's end, in several pieces, or with NaN or infinite input.
  int floatPath = 0;
  int floatInPlace = 0;
  int floatMono = 0;
  int floatAcrossRingEnd = 0;
  int floatSeveralPieces = 0;
  int floatSpecial = 0;
  // Host floats where the effect declined and the block was converted.
  int floatConverted = 0;
  // Settled blocks with the settled gain in the same pass, by the crusher's settled path.
  int fusedPath[4] = {};
};

struct Routing
{
  int nInputs;
  BufferLayout layout;
};

Routing PickRouting(Trajectory& trajectory)
{
  const int nInputs = trajectory.IntBetween(0, 4) == 0 ? 1 : 2;
  switch (trajectory.IntBetween(0, 9))
  {
  case 0:
  case 1:
  case 2:
    return {nInputs, BufferLayout::kInPlace};
  case 3:
    return {nInputs, BufferLayout::kCrossed};
  default:
    return {nInputs, BufferLayout::kSeparate};
  }
}

// Host input of a block: noise, and now and then a few samples no signal should hold.
FloatStereo FloatInput(Trajectory& trajectory, int n, unsigned seed, bool& special)
{
  FloatStereo input = FloatStereo::Narrowed(StereoSignal::Noise(n, seed));
  special = n > 0 && trajectory.IntBetween(0, 7) == 0;
  if (!special) return input;
  constexpr float kSpecials[] = {std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::quiet_NaN(),
                                 1e30f,
                                 std::numeric_limits<float>::denorm_min()};
  for (int k = trajectory.IntBetween(1, 3); k > 0; --k)
  {
    std::vector<float>& channel = trajectory.IntBetween(0, 1) ? input.left : input.right;
    channel[static_cast<size_t>(trajectory.IntBetween(0, n - 1))] =
        kSpecials[trajectory.IntBetween(0, 5)];
  }
  return input;
}

// Everything a block leaves behind in the effect, in both instances.
void ExpectSameState(const Brackle& plug, const Brackle& reference)
{
  const ZarnProcessor<double>& c = plug.Crusher();
  const ZarnProcessor<double>& r = reference.Crusher();
  EXPECT_EQ(Bits(c.smoothBits), Bits(r.smoothBits));
  EXPECT_EQ(Bits(c.smoothDownsample), Bits(r.smoothDownsample));
  EXPECT_EQ(Bits(c.smoothGateRate), Bits(r.smoothGateRate));
  EXPECT_EQ(Bits(c.smoothMix), Bits(r.smoothMix));
  EXPECT_EQ(c.holdCounter, r.holdCounter);
  EXPECT_EQ(Bits(c.heldLeft), Bits(r.heldLeft));
  EXPECT_EQ(Bits(c.heldRight), Bits(r.heldRight));
  EXPECT_EQ(Bits(c.gatePhase), Bits(r.gatePhase));
  EXPECT_EQ(Bits(plug.SmoothedGain()), Bits(reference.SmoothedGain()));
  EXPECT_EQ(plug.ScopeWritePos(), reference.ScopeWritePos());
  EXPECT_EQ(Bits(plug.PeakLevel()), Bits(reference.PeakLevel()));
  for (int k = 0; k < Brackle::kScopeSize; ++k)
    ASSERT_EQ(Bits(plug.ScopeSample(k)), Bits(reference.ScopeSample(k))) << "ring slot " << k;
}

template <typename T> bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), sizeof(T) * a.size()) == 0);
}

void ExpectSameState(const Brackle& plug, const PlainBrackleModel& model)
{
  const ZarnProcessor<double>& c = plug.Crusher();
  EXPECT_EQ(Bits(c.smoothBits), Bits(model.crusher.smoothBits));
  EXPECT_EQ(Bits(c.smoothDownsample), Bits(model.crusher.smoothDownsample));
  EXPECT_EQ(Bits(c.smoothGateRate), Bits(model.crusher.smoothGateRate));
  EXPECT_EQ(Bits(c.smoothMix), Bits(model.crusher.smoothMix));
  EXPECT_EQ(c.holdCounter, model.crusher.holdCounter);
  EXPECT_EQ(Bits(c.gatePhase), Bits(model.crusher.gatePhase));
  EXPECT_EQ(Bits(plug.SmoothedGain()), Bits(model.gain));
  EXPECT_EQ(plug.ScopeWritePos(), model.scopeWritePos);
  EXPECT_EQ(Bits(plug.PeakLevel()), Bits(model.peak));
  for (int k = 0; k < PlainBrackleModel::kScopeSize; ++k)
    ASSERT_EQ(Bits(plug.ScopeSample(k)), Bits(model.scope[k])) << "ring slot " << k;
}

bool GainSettled(const PlainBrackleModel& model, double volume)
{
  double next = model.gainB * volume + model.gainA * model.gain;
  if (std::fpclassify(next) == FP_SUBNORMAL) next = 0.0;
  return Bits(next) == Bits(model.gain);
}

// With hostFloat the effect gets the host's floats; the reference is then the same effect fed
// the widened samples as doubles, its outputs narrowed, besides the plain model.
Coverage RunTrajectory(unsigned seed, int nBlocks, bool hostFloat)
{
  Trajectory trajectory(seed);
  const double firstRate = trajectory.SampleRate();
  BrackleRig rig(firstRate);
  BrackleRig reference(firstRate);
  PlainBrackleModel model;
  model.Reset(firstRate);
  Coverage coverage;
  int blockSize = 4096;

  for (int block = 0; block < nBlocks && !::testing::Test::HasFailure(); ++block)
  {
    const int event = trajectory.IntBetween(0, 99);
    if (event < 15)
    {
      const int param = trajectory.IntBetween(0, kNumParams - 1);
      // Half the Downsample values give holds of 1 to 4, each mixed by its own loop.
      const double value = param != kDownsample || trajectory.IntBetween(0, 1) == 0
                               ? trajectory.ParamValue()
                           : trajectory.IntBetween(0, 1) == 0 ? 0.0
                                                              : trajectory.Uniform(0.0, 8.0);
      rig.Set(param, value);
      reference.Set(param, value);
    }
    else if (event < 17)
    {
      // Blocks longer than the block size are dispatched in pieces.
      const int sizes[] = {4096, 512, 97};
      blockSize = sizes[trajectory.IntBetween(0, 2)];
      const double rate = trajectory.SampleRate();
      rig.plug.Reset(rate, blockSize);
      reference.plug.Reset(rate, blockSize);
      model.Reset(rate);
    }
    else if (event < 19)
    {
      rig.plug.TakePeak();
      reference.plug.TakePeak();
      model.peak = 0.0f;
    }

    double values[kNumParams];
    rig.Values(values);
    for (double v : values)
      EXPECT_FALSE(std::isnan(v));
    const bool gainSettled = GainSettled(model, values[kVolume] / 100.0);
    ++(gainSettled ? coverage.gainSettled : coverage.gainGliding);

    const int n = trajectory.BlockSize();
    const Routing routing = PickRouting(trajectory);
    const bool mono = routing.nInputs == 1;
    const bool inPlace = routing.layout != BufferLayout::kSeparate;
    coverage.mono += mono;
    coverage.crossed += n > 0 && routing.layout == BufferLayout::kCrossed;
    const bool acrossRingEnd = model.scopeWritePos + n > PlainBrackleModel::kScopeSize;
    if (n > 0 && model.CrusherSettledFor(values))
    {
      ++(gainSettled ? coverage.fusedWithGain : coverage.fusedGainGliding);
      if (gainSettled) ++coverage.fusedPath[static_cast<int>(rig.plug.Crusher().settledPath())];
      coverage.fusedAcrossRingEnd += gainSettled && acrossRingEnd;
      coverage.fusedInPlace += inPlace;
      const long hold = std::max(1L, std::lround(model.crusher.smoothDownsample));
      coverage.fusedSeveralBatches += n > ZarnProcessor<double>::kRunBatch * hold;
      coverage.monoInPlace += mono && inPlace;
    }

    const unsigned signalSeed = seed * 7919u + static_cast<unsigned>(block);
    bool special = false;
    const FloatStereo floatInput = FloatInput(trajectory, n, signalSeed, special);
    const StereoSignal input =
        hostFloat ? floatInput.Widened() : StereoSignal::Noise(n, signalSeed);
    StereoSignal want = StereoSignal::Constant(n, 0.0, 0.0);
    model.Process(input.left.data(), input.right.data(), !mono, want.left.data(), want.right.data(),
                  n, values);

    if (hostFloat)
    {
      const int floatPiecesBefore = rig.plug.floatPieces;
      const FloatStereo& out = rig.ProcessFloat(floatInput, routing.nInputs, routing.layout);
      const StereoSignal& expected = reference.Process(input, routing.nInputs, routing.layout);
      if (rig.plug.floatPieces > floatPiecesBefore)
      {
        ++coverage.floatPath;
        coverage.floatInPlace += inPlace;
        coverage.floatMono += mono;
        coverage.floatAcrossRingEnd += acrossRingEnd;
        coverage.floatSeveralPieces += n > blockSize;
        coverage.floatSpecial += special;
      }
      else
        coverage.floatConverted += n > 0;
      if (!SameBits(out.left, FloatStereo::Narrowed(expected).left) ||
          !SameBits(out.right, FloatStereo::Narrowed(expected).right))
      {
        ADD_FAILURE() << "block " << block << " of " << n
                      << " samples differs from the double path";
        break;
      }
      ExpectSameState(rig.plug, reference.plug);
      const FloatStereo wantNarrowed = FloatStereo::Narrowed(want);
      if (!SameBits(out.left, wantNarrowed.left) || !SameBits(out.right, wantNarrowed.right))
      {
        ADD_FAILURE() << "block " << block << " of " << n << " samples differs from the model";
        break;
      }
    }
    else
    {
      const StereoSignal& out = rig.Process(input, routing.nInputs, routing.layout);
      if (!SameBits(out.left, want.left) || !SameBits(out.right, want.right))
      {
        ADD_FAILURE() << "block " << block << " of " << n << " samples differs";
        break;
      }
    }
    ExpectSameState(rig.plug, model);
  }
  return coverage;
}

// Four trajectories, the first two with the 2-wide loops and the others with the 4-wide ones
// (where the CPU has them); each run's coverage is checked, and every settled path must have
// been reached by both widths over all runs.
void RunFourSeeds(const unsigned (&seeds)[4], bool hostFloats,
                  const std::function<void(const Coverage&)>& expectCoverage)
{
  const bool wideAvailable = WideVectors::enabled;
  struct Restore
  {
    bool value;
    ~Restore() { WideVectors::enabled = value; }
  } restore{wideAvailable};
  int fusedPath[2][4] = {};
  for (int run = 0; run < 4; ++run)
  {
    WideVectors::enabled = wideAvailable && run >= 2;
    SCOPED_TRACE(::testing::Message()
                 << "seed " << seeds[run] << (WideVectors::enabled ? ", wide" : ""));
    const Coverage coverage = RunTrajectory(seeds[run], 600, hostFloats);
    ASSERT_FALSE(::testing::Test::HasFailure());
    expectCoverage(coverage);
    for (int path = 0; path < 4; ++path)
      fusedPath[WideVectors::enabled][path] += coverage.fusedPath[path];
  }
  for (int wide = 0; wide <= static_cast<int>(wideAvailable); ++wide)
    for (int path = 0; path < 4; ++path)
      EXPECT_GT(fusedPath[wide][path], 10) << "settled path " << path << (wide ? ", wide" : "");
}

TEST(BrackleDifferential, RandomTrajectoriesMatchThePlainModel)
{
  RunFourSeeds({1, 2, 3, 4}, false,
               [](const Coverage& coverage)
               {
                 // The gain loops, the one-pass paths and the routings only count as tested if
                 // reached.
                 EXPECT_GT(coverage.gainGliding, 30);
                 EXPECT_GT(coverage.gainSettled, 30);
                 EXPECT_GT(coverage.mono, 20);
                 EXPECT_GT(coverage.fusedWithGain, 30);
                 EXPECT_GT(coverage.fusedGainGliding, 10);
                 EXPECT_GT(coverage.fusedInPlace, 10);
                 EXPECT_GT(coverage.monoInPlace, 5);
                 EXPECT_GT(coverage.fusedAcrossRingEnd, 5);
                 EXPECT_GT(coverage.fusedSeveralBatches, 5);
                 EXPECT_GT(coverage.crossed, 20);
               });
}

// The host's floats, processed directly where the effect can: output bits and the whole
// state afterwards are those of widening, the double path and narrowing.
TEST(BrackleDifferential, HostFloatsMatchTheDoublePath)
{
  RunFourSeeds({11, 12, 13, 14}, true,
               [](const Coverage& coverage)
               {
                 EXPECT_GT(coverage.floatPath, 30);
                 EXPECT_GT(coverage.floatInPlace, 10);
                 EXPECT_GT(coverage.floatMono, 5);
                 EXPECT_GT(coverage.floatAcrossRingEnd, 5);
                 EXPECT_GT(coverage.floatSeveralPieces, 3);
                 EXPECT_GT(coverage.floatSpecial, 3);
                 EXPECT_GT(coverage.floatConverted, 30);
                 EXPECT_GT(coverage.crossed, 20);
               });
}
} // namespace
