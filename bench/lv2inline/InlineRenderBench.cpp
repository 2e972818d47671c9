// One inline picture per iteration, as the host's GUI thread asks for it, for a silent, a
// sine and a noise trace (steep segments all over the height: the most pixels to cover). The
// fill case writes the same pixels once, the floor any picture costs.
#include "InlineRedrawThrottle.h"
#include "InlineScopeRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int kPoints = 512;

enum Trace
{
  kSilence,
  kSine,
  kNoise
};

std::vector<float> MakeTrace(Trace kind)
{
  std::vector<float> trace(kPoints, 0.0f);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (int k = 0; k < kPoints; ++k)
  {
    const auto i = static_cast<std::size_t>(k);
    if (kind == kSine) trace[i] = 0.9f * std::sin(0.08f * static_cast<float>(k));
    if (kind == kNoise) trace[i] = noise(rng);
  }
  return trace;
}

void Render(benchmark::State& state)
{
  const auto width = static_cast<std::uint32_t>(state.range(0));
  const auto height = static_cast<std::uint32_t>(state.range(1));
  const std::vector<float> trace = MakeTrace(static_cast<Trace>(state.range(2)));
  InlineScopeRenderer renderer;
  for (auto _ : state)
  {
    const InlineSurface surface =
        renderer.Draw(static_cast<int>(width), static_cast<int>(height), trace, 0.5f);
    benchmark::DoNotOptimize(surface.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(Render)
    ->ArgNames({"w", "h", "trace"})
    ->ArgsProduct({{80}, {20}, {kSilence, kSine, kNoise}})
    ->ArgsProduct({{160}, {40}, {kSilence, kSine, kNoise}})
    ->ArgsProduct({{512}, {512}, {kSilence, kSine, kNoise}})
    ->Unit(benchmark::kMicrosecond);

void Fill(benchmark::State& state)
{
  const auto pixels = static_cast<std::size_t>(state.range(0) * state.range(1));
  std::vector<std::uint32_t> surface(pixels);
  std::uint32_t colour = 0xff0b100du;
  for (auto _ : state)
  {
    std::fill(surface.begin(), surface.end(), colour++);
    benchmark::DoNotOptimize(surface.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels));
}
BENCHMARK(Fill)
    ->ArgNames({"w", "h"})
    ->Args({80, 20})
    ->Args({160, 40})
    ->Args({512, 512})
    ->Unit(benchmark::kMicrosecond);

// The audio thread's share: one throttle decision per cycle.
void ThrottleCycle(benchmark::State& state)
{
  InlineRedrawThrottle throttle{2048};
  std::uint32_t cycle = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(throttle.Cycle(64, 48000.0, (++cycle & 1024) != 0));
  }
}
BENCHMARK(ThrottleCycle);
} // namespace
