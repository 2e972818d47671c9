// Cost per stereo frame at 48 kHz in 512-frame blocks of doubles, for three scenarios:
// settled controls with the gate off, settled controls with the gate at 8 Hz, and a control
// whose target moves every block. Subjects: the plain reference model of the tests, the
// crusher, the effect's whole block, and a copy-and-scale loop as the floor.
#include "Brackle.h"
#include "DemoSignal.h"
#include "PlainCrusherModel.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;

enum class Scenario
{
  kSettledGateOff,
  kSettledGate8Hz,
  kGliding,
};

struct Percentages
{
  double resolution = 50, downsample = 50, gateRate = 0, mix = 50, volume = 100;
};

Percentages ControlsFor(Scenario scenario)
{
  Percentages p;
  if (scenario != Scenario::kSettledGateOff) p.gateRate = 40; // 8 Hz
  return p;
}

// The gliding scenario moves the mix target between these every block.
double GlidingMix(long block)
{
  return block % 2 ? 30.0 : 70.0;
}

const StereoBuffer& Signal()
{
  static const StereoBuffer signal = MakeDemoSignal(kSampleRate, 2.0);
  return signal;
}

// Steps through the signal block by block, so the input is music-like, not one block.
class BlockSource
{
public:
  const double* Left() const { return Signal().left.data() + mOffset; }
  const double* Right() const { return Signal().right.data() + mOffset; }
  void Next()
  {
    mOffset += kBlock;
    if (mOffset + kBlock > static_cast<std::size_t>(Signal().Frames())) mOffset = 0;
    ++mBlock;
  }
  long Block() const { return mBlock; }

private:
  std::size_t mOffset = 0;
  long mBlock = 0;
};

template <typename Crusher> void SetTargets(Crusher& c, const Percentages& p)
{
  c.targetBits = static_cast<float>(p.resolution) / 100.0f * 15.0f + 1.0f;
  c.targetDownsample = static_cast<float>(p.downsample) / 100.0f * 39.0f + 1.0f;
  c.targetGateRate = static_cast<float>(p.gateRate) / 100.0f * 20.0f;
  c.targetMix = static_cast<float>(p.mix) / 100.0f;
}

template <typename Crusher> void Prepare(Crusher& c, Scenario scenario)
{
  c.sampleRate = kSampleRate;
  SetTargets(c, ControlsFor(scenario));
  c.smoothBits = c.targetBits;
  c.smoothDownsample = c.targetDownsample;
  c.smoothGateRate = c.targetGateRate;
  c.smoothMix = c.targetMix;
}

template <typename Crusher> void Retarget(Crusher& c, Scenario scenario, long block)
{
  if (scenario != Scenario::kGliding) return;
  Percentages p = ControlsFor(scenario);
  p.mix = GlidingMix(block);
  SetTargets(c, p);
}

bool FixedPoint(float target, float smoothed)
{
  return std::bit_cast<std::uint32_t>((target - smoothed) * 0.002f + smoothed) ==
         std::bit_cast<std::uint32_t>(smoothed);
}

template <typename Crusher> bool Settled(const Crusher& c)
{
  return FixedPoint(c.targetBits, c.smoothBits) &&
         FixedPoint(c.targetDownsample, c.smoothDownsample) &&
         FixedPoint(c.targetGateRate, c.smoothGateRate) && FixedPoint(c.targetMix, c.smoothMix);
}

void CountFrames(benchmark::State& state)
{
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["per_frame"] = benchmark::Counter(
      kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Both crushers over the same blocks must give the same bits, or the timing means nothing.
bool CrushersAgree(Scenario scenario)
{
  ZarnProcessor<double> fast;
  PlainCrusherModel plain;
  Prepare(fast, scenario);
  Prepare(plain, scenario);
  BlockSource source;
  std::vector<double> fl(kBlock), fr(kBlock), pl(kBlock), pr(kBlock);
  for (int block = 0; block < 200; ++block, source.Next())
  {
    Retarget(fast, scenario, source.Block());
    Retarget(plain, scenario, source.Block());
    std::memcpy(fl.data(), source.Left(), sizeof(double) * kBlock);
    std::memcpy(fr.data(), source.Right(), sizeof(double) * kBlock);
    pl = fl;
    pr = fr;
    fast.process(fl.data(), fr.data(), kBlock);
    plain.process(pl.data(), pr.data(), kBlock);
    if (std::memcmp(fl.data(), pl.data(), sizeof(double) * kBlock) != 0 ||
        std::memcmp(fr.data(), pr.data(), sizeof(double) * kBlock) != 0)
      return false;
  }
  return true;
}

template <typename Crusher> void BM_Crusher(benchmark::State& state, Scenario scenario)
{
  if (!CrushersAgree(scenario))
  {
    state.SkipWithError("crusher output differs from the plain model");
    return;
  }
  Crusher crusher;
  Prepare(crusher, scenario);
  BlockSource source;
  std::vector<double> left(kBlock), right(kBlock);
  for (auto _ : state)
  {
    Retarget(crusher, scenario, source.Block());
    // The controls of a real block arrive from outside: without this the compiler sees the
    // constant targets and smoothed values, folds the fixed point through the loop and
    // hoists the power of two and the hold length out of the plain per-sample model.
    benchmark::DoNotOptimize(crusher);
    std::memcpy(left.data(), source.Left(), sizeof(double) * kBlock);
    std::memcpy(right.data(), source.Right(), sizeof(double) * kBlock);
    crusher.process(left.data(), right.data(), kBlock);
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
    benchmark::ClobberMemory();
    source.Next();
  }
  if (scenario != Scenario::kGliding && !Settled(crusher))
    state.SkipWithError("controls did not stay settled");
  CountFrames(state);
}

void BM_Brackle(benchmark::State& state, Scenario scenario)
{
  Brackle plug{InstanceInfo{}};
  const Percentages p = ControlsFor(scenario);
  plug.GetParam(kResolution)->Set(p.resolution);
  plug.GetParam(kDownsample)->Set(p.downsample);
  plug.GetParam(kGateRate)->Set(p.gateRate);
  plug.GetParam(kMix)->Set(p.mix);
  plug.GetParam(kVolume)->Set(p.volume);
  plug.Reset(kSampleRate, kBlock);

  BlockSource source;
  std::vector<double> left(kBlock), right(kBlock);
  auto processBlock = [&]
  {
    if (scenario == Scenario::kGliding) plug.GetParam(kMix)->Set(GlidingMix(source.Block()));
    double* inputs[2] = {const_cast<double*>(source.Left()), const_cast<double*>(source.Right())};
    double* outputs[2] = {left.data(), right.data()};
    plug.ProcessDouble(inputs, outputs, kBlock);
    source.Next();
  };
  // Four seconds let the controls and the gain reach their fixed points.
  for (int block = 0; block < 4 * 48000 / kBlock; ++block)
    processBlock();
  if (scenario != Scenario::kGliding && !Settled(plug.Crusher()))
  {
    state.SkipWithError("controls did not settle");
    return;
  }
  for (auto _ : state)
  {
    processBlock();
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
    benchmark::ClobberMemory();
  }
  CountFrames(state);
}

// The least any block of this shape can cost: copy the input and scale it.
void BM_CopyScale(benchmark::State& state)
{
  BlockSource source;
  std::vector<double> left(kBlock), right(kBlock);
  double gain = 0.9;
  benchmark::DoNotOptimize(gain);
  for (auto _ : state)
  {
    const double* inL = source.Left();
    const double* inR = source.Right();
    for (int i = 0; i < kBlock; ++i)
    {
      left[static_cast<std::size_t>(i)] = inL[i] * gain;
      right[static_cast<std::size_t>(i)] = inR[i] * gain;
    }
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
    benchmark::ClobberMemory();
    source.Next();
  }
  CountFrames(state);
}

void RegisterScenario(const char* name, Scenario scenario)
{
  const std::string suffix = std::string("/") + name;
  benchmark::RegisterBenchmark(("Plain" + suffix).c_str(), BM_Crusher<PlainCrusherModel>, scenario);
  benchmark::RegisterBenchmark(("ZarnProcessor" + suffix).c_str(),
                               BM_Crusher<ZarnProcessor<double>>, scenario);
  benchmark::RegisterBenchmark(("Brackle" + suffix).c_str(), BM_Brackle, scenario);
  benchmark::RegisterBenchmark(("CopyScale" + suffix).c_str(), BM_CopyScale);
}
} // namespace

int main(int argc, char** argv)
{
  RegisterScenario("settled_gate_off", Scenario::kSettledGateOff);
  RegisterScenario("settled_gate_8hz", Scenario::kSettledGate8Hz);
  RegisterScenario("gliding", Scenario::kGliding);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
