// Per stereo frame: process() of the loaded bundle through the VST 3 interface at 64 and
// 32 bits, against the effect's ProcessBlock called directly on the same material, all in
// one run. Prints each VST 3 case as a ratio to the direct call (targets 1.1x for 64-bit,
// 1.3x for 32-bit, where the settled effect works on the host's floats and everything else
// is converted both ways). On a shared machine run it pinned to one core with
// --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true.
#include "Brackle.h"
#include "HostApplication.h"
#include "Module.h"
#include "PluginInstance.h"
#include "ProcessBuffers.h"

#include "BenchMaterial.h"
#include "DirectRatioReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

std::vector<double> Material(int channel)
{
  return BenchMaterial<double>(channel, kBlock, kRate);
}

// Two seconds of blocks before the timed loop, so every smoother has settled and the timed
// calls all measure the steady state (a fresh instance glides its gain up from 0 first).
constexpr int kSettleBlocks = 2 * static_cast<int>(kRate) / kBlock;

[[gnu::noinline]] void SettleDirect(Brackle& plug, double** in, double** out)
{
  for (int b = 0; b < kSettleBlocks; ++b)
    plug.ProcessBlock(in, out, kBlock);
}

[[gnu::noinline]] void SettleThroughVst3(vst3host::ProcessBuffers& buffers,
                                         IAudioProcessor* processor)
{
  for (int b = 0; b < kSettleBlocks; ++b)
    buffers.Process(processor, kBlock);
}

void Direct(benchmark::State& state)
{
  Brackle plug{InstanceInfo{}};
  plug.Reset(kRate, kBlock);
  std::vector<double> inL = Material(0), inR = Material(1), outL(kBlock), outR(kBlock);
  double* in[2] = {inL.data(), inR.data()};
  double* out[2] = {outL.data(), outR.data()};
  SettleDirect(plug, in, out);
  for (auto _ : state)
  {
    plug.ProcessBlock(in, out, kBlock);
    benchmark::DoNotOptimize(outL.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

struct Loaded
{
  std::unique_ptr<vst3host::Module> module;
  vst3host::ClassInfo info;
  vst3host::HostApplication host{"BRACKLE benchmark"};
};

Loaded& Bundle()
{
  static Loaded loaded;
  if (!loaded.module)
  {
    std::string error;
    const char* path = std::getenv("BRACKLE_VST3_BUNDLE");
    loaded.module = vst3host::Module::Load(path && *path ? path : BRACKLE_BUNDLE, error);
    if (!loaded.module || !loaded.module->FindClass(loaded.info))
    {
      std::fprintf(stderr, "cannot load the bundle: %s\n", error.c_str());
      std::exit(1);
    }
  }
  return loaded;
}

void ThroughVst3(benchmark::State& state, int32 sampleSize)
{
  Loaded& bundle = Bundle();
  std::string error;
  auto plug = vst3host::PluginInstance::Create(*bundle.module, bundle.info, bundle.host, error);
  if (!plug || (plug->ActivateMainBuses(), plug->Setup(kRate, kBlock, sampleSize)) != kResultOk)
  {
    state.SkipWithError("the plug-in refused the setup");
    return;
  }
  vst3host::ProcessBuffers buffers;
  buffers.Prepare(plug->Component(), sampleSize, kBlock, kRate);
  const std::vector<double> left = Material(0), right = Material(1);
  buffers.SetInput(0, 0, left.data(), kBlock);
  buffers.SetInput(0, 1, right.data(), kBlock);
  if (plug->Start() != kResultOk)
  {
    state.SkipWithError("the plug-in did not start");
    return;
  }
  IAudioProcessor* processor = plug->Processor();
  SettleThroughVst3(buffers, processor);
  for (auto _ : state)
  {
    buffers.Process(processor, kBlock);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void Vst3Bits64(benchmark::State& state)
{
  ThroughVst3(state, kSample64);
}
void Vst3Bits32(benchmark::State& state)
{
  ThroughVst3(state, kSample32);
}

BENCHMARK(Direct)->Name("Direct/Block512");
BENCHMARK(Vst3Bits64)->Name("Vst3Bits64/Block512");
BENCHMARK(Vst3Bits32)->Name("Vst3Bits32/Block512");

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  DirectRatioReporter reporter(kBlock, {{"Vst3Bits64", 1.1}, {"Vst3Bits32", 1.3}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
