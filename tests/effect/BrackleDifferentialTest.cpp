// The effect against the plain per-sample model of its block processing, along random
// parameter trajectories, block sizes, resets and input routings: samples, crusher state,
// gain, ring, write position and peak must agree bit for bit.
#include "BrackleRig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
};

enum class Routing
{
  kStereo,
  kMono,
  kStereoInPlace,
  kMonoInPlace,
};

Routing PickRouting(Trajectory& trajectory)
{
  switch (trajectory.IntBetween(0, 9))
  {
  case 0:
    return Routing::kMono;
  case 1:
    return Routing::kMonoInPlace;
  case 2:
  case 3:
    return Routing::kStereoInPlace;
  default:
    return Routing::kStereo;
  }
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

Coverage RunTrajectory(unsigned seed, int nBlocks)
{
  Trajectory trajectory(seed);
  const double firstRate = trajectory.SampleRate();
  BrackleRig rig(firstRate);
  PlainBrackleModel model;
  model.Reset(firstRate);
  Coverage coverage;

  for (int block = 0; block < nBlocks && !::testing::Test::HasFailure(); ++block)
  {
    const int event = trajectory.IntBetween(0, 99);
    if (event < 15)
      rig.Set(trajectory.IntBetween(0, kNumParams - 1), trajectory.ParamValue());
    else if (event < 17)
    {
      const double rate = trajectory.SampleRate();
      rig.plug.Reset(rate, 4096);
      model.Reset(rate);
    }
    else if (event < 19)
    {
      rig.plug.TakePeak();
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
    const bool mono = routing == Routing::kMono || routing == Routing::kMonoInPlace;
    const bool inPlace = routing == Routing::kStereoInPlace || routing == Routing::kMonoInPlace;
    coverage.mono += mono;
    if (n > 0 && model.CrusherSettledFor(values))
    {
      ++(gainSettled ? coverage.fusedWithGain : coverage.fusedGainGliding);
      coverage.fusedAcrossRingEnd +=
          gainSettled && model.scopeWritePos + n > PlainBrackleModel::kScopeSize;
      coverage.fusedInPlace += inPlace;
      const long hold = std::max(1L, std::lround(model.crusher.smoothDownsample));
      coverage.fusedSeveralBatches += n > ZarnProcessor<double>::kRunBatch * hold;
      coverage.monoInPlace += routing == Routing::kMonoInPlace;
    }
    const StereoSignal input = StereoSignal::Noise(n, seed * 7919u + static_cast<unsigned>(block));
    const StereoSignal& out =
        inPlace ? rig.ProcessInPlace(input, mono ? 1 : 2) : rig.Process(input, mono ? 1 : 2);
    StereoSignal want = StereoSignal::Constant(n, 0.0, 0.0);
    model.Process(input.left.data(), input.right.data(), !mono, want.left.data(), want.right.data(),
                  n, values);

    if (n > 0 &&
        (std::memcmp(out.left.data(), want.left.data(), sizeof(double) * want.left.size()) != 0 ||
         std::memcmp(out.right.data(), want.right.data(), sizeof(double) * want.right.size()) != 0))
    {
      ADD_FAILURE() << "block " << block << " of " << n << " samples differs";
      break;
    }
    ExpectSameState(rig.plug, model);
  }
  return coverage;
}

TEST(BrackleDifferential, RandomTrajectoriesMatchThePlainModel)
{
  // The 2-wide loops run for the first seeds, the 4-wide ones (where the CPU has them) for
  // the others.
  const bool wideAvailable = WideVectors::enabled;
  for (unsigned seed : {1u, 2u, 3u, 4u})
  {
    WideVectors::enabled = wideAvailable && seed > 2;
    SCOPED_TRACE(::testing::Message() << "seed " << seed << (WideVectors::enabled ? ", wide" : ""));
    const Coverage coverage = RunTrajectory(seed, 600);
    ASSERT_FALSE(HasFailure());
    // The gain loops, the one-pass paths and the routings only count as tested if reached.
    EXPECT_GT(coverage.gainGliding, 30);
    EXPECT_GT(coverage.gainSettled, 30);
    EXPECT_GT(coverage.mono, 20);
    EXPECT_GT(coverage.fusedWithGain, 30);
    EXPECT_GT(coverage.fusedGainGliding, 10);
    EXPECT_GT(coverage.fusedInPlace, 10);
    EXPECT_GT(coverage.monoInPlace, 5);
    EXPECT_GT(coverage.fusedAcrossRingEnd, 5);
    EXPECT_GT(coverage.fusedSeveralBatches, 5);
  }
  WideVectors::enabled = wideAvailable;
}
} // namespace
