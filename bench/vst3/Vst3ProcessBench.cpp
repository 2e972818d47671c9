// Per stereo frame, for every setting of the table in SettingsTable.h: process() of the loaded
// bundle through the VST 3 interface at 64 and 32 bits, with separate and with shared
// (in-place) buffers, the effect's ProcessBlock called directly, the plain per-sample model
// of the effect and a copy loop as the memory floor, all in one run. Prints each case per
// frame and as a ratio to the direct call. On a shared machine run it pinned to one core
// with --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true.
//
// With --count it times nothing: under callgrind each case's steady-state blocks become one
// profile dump (see count_instructions.py, which starts it so).
#include "BenchMaterial.h"
#include "Brackle.h"
#include "CallgrindCount.h"
#include "HostApplication.h"
#include "Module.h"
#include "PlainBrackleModel.h"
#include "PluginInstance.h"
#include "ProcessBuffers.h"
#include "SettingsTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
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

// Two seconds of blocks before the measured ones, so every smoother has settled and the
// measured calls are all steady state (a fresh instance glides its gain up from 0 first).
constexpr int kSettleBlocks = 2 * static_cast<int>(kRate) / kBlock;

double Values(const BenchSetting& s, int param)
{
  const double values[kNumParams] = {BenchSetting::kResolution, s.downsample, s.gateRate, s.mix,
                                     BenchSetting::kVolume};
  return values[param];
}

// One subject at one setting: prepare() refills what the previous block overwrote (a copy of
// one block: in the times, about the Copy case's cost; not in the instruction counts), block()
// is the measured call.
struct Case
{
  std::function<void()> prepare = [] {};
  std::function<void()> block;
};

Case DirectCase(const BenchSetting& setting, bool inPlace)
{
  struct State
  {
    Brackle plug{InstanceInfo{}};
    const std::vector<double> sourceL = Material(0), sourceR = Material(1);
    std::vector<double> inL = sourceL, inR = sourceR, outL, outR;
    double* in[2];
    double* out[2];
  };
  auto s = std::make_shared<State>();
  for (int p = 0; p < kNumParams; ++p)
    s->plug.GetParam(p)->Set(Values(setting, p));
  s->plug.Reset(kRate, kBlock);
  s->outL = s->inL;
  s->outR = s->inR;
  s->in[0] = s->inL.data();
  s->in[1] = s->inR.data();
  s->out[0] = inPlace ? s->inL.data() : s->outL.data();
  s->out[1] = inPlace ? s->inR.data() : s->outR.data();
  Case c;
  if (inPlace)
    c.prepare = [s]
    {
      std::copy(s->sourceL.begin(), s->sourceL.end(), s->inL.begin());
      std::copy(s->sourceR.begin(), s->sourceR.end(), s->inR.begin());
    };
  c.block = [s] { s->plug.ProcessBlock(s->in, s->out, kBlock); };
  return c;
}

Case PlainCase(const BenchSetting& setting)
{
  struct State
  {
    PlainBrackleModel model;
    std::vector<double> inL = Material(0), inR = Material(1), outL, outR;
    double values[kNumParams];
  };
  auto s = std::make_shared<State>();
  s->model.Reset(kRate);
  s->outL = s->inL;
  s->outR = s->inR;
  for (int p = 0; p < kNumParams; ++p)
    s->values[p] = Values(setting, p);
  Case c;
  c.block = [s]
  {
    // The controls of a real block arrive from outside; without this the compiler could fold
    // the constant settings into the model's loop.
    benchmark::DoNotOptimize(s->values);
    s->model.Process(s->inL.data(), s->inR.data(), true, s->outL.data(), s->outR.data(), kBlock,
                     s->values);
    benchmark::DoNotOptimize(s->outL.data());
    benchmark::ClobberMemory();
  };
  return c;
}

Case CopyCase()
{
  struct State
  {
    std::vector<double> inL = Material(0), inR = Material(1), outL, outR;
  };
  auto s = std::make_shared<State>();
  s->outL = s->inL;
  s->outR = s->inR;
  Case c;
  c.block = [s]
  {
    std::memcpy(s->outL.data(), s->inL.data(), sizeof(double) * kBlock);
    std::memcpy(s->outR.data(), s->inR.data(), sizeof(double) * kBlock);
    benchmark::DoNotOptimize(s->outL.data());
    benchmark::ClobberMemory();
  };
  return c;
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

// Empty block() when the plug-in refused the setup.
Case Vst3Case(const BenchSetting& setting, int32 sampleSize, bool inPlace)
{
  struct State
  {
    std::unique_ptr<vst3host::PluginInstance> plug;
    vst3host::ProcessBuffers buffers;
    IAudioProcessor* processor = nullptr;
    std::vector<double> left = Material(0), right = Material(1);
  };
  auto s = std::make_shared<State>();
  Loaded& bundle = Bundle();
  std::string error;
  s->plug = vst3host::PluginInstance::Create(*bundle.module, bundle.info, bundle.host, error);
  if (!s->plug ||
      (s->plug->ActivateMainBuses(), s->plug->Setup(kRate, kBlock, sampleSize)) != kResultOk)
    return {};
  s->buffers.Prepare(s->plug->Component(), sampleSize, kBlock, kRate);
  if (inPlace) s->buffers.ShareOutputsWithInputs();
  s->buffers.SetInput(0, 0, s->left.data(), kBlock);
  s->buffers.SetInput(0, 1, s->right.data(), kBlock);
  if (s->plug->Start() != kResultOk) return {};
  s->processor = s->plug->Processor();
  for (int p = 0; p < kNumParams; ++p)
    s->buffers.InputChanges().Add(
        static_cast<ParamID>(p), 0,
        s->plug->ToNormalized(static_cast<ParamID>(p), Values(setting, p)));
  Case c;
  if (inPlace)
    c.prepare = [s]
    {
      s->buffers.SetInput(0, 0, s->left.data(), kBlock);
      s->buffers.SetInput(0, 1, s->right.data(), kBlock);
    };
  c.block = [s] { s->buffers.Process(s->processor, kBlock); };
  return c;
}

struct Subject
{
  const char* name;
  std::function<Case(const BenchSetting&)> make;
};

const std::vector<Subject>& Subjects()
{
  static const std::vector<Subject> subjects = {
      {"Plain", PlainCase},
      {"Copy", [](const BenchSetting&) { return CopyCase(); }},
      {"Direct", [](const BenchSetting& s) { return DirectCase(s, false); }},
      {"DirectInPlace", [](const BenchSetting& s) { return DirectCase(s, true); }},
      {"Vst3Bits64", [](const BenchSetting& s) { return Vst3Case(s, kSample64, false); }},
      {"Vst3Bits64InPlace", [](const BenchSetting& s) { return Vst3Case(s, kSample64, true); }},
      {"Vst3Bits32", [](const BenchSetting& s) { return Vst3Case(s, kSample32, false); }},
      {"Vst3Bits32InPlace", [](const BenchSetting& s) { return Vst3Case(s, kSample32, true); }},
  };
  return subjects;
}

void Timed(benchmark::State& state, const Subject& subject, const BenchSetting& setting)
{
  Case c = subject.make(setting);
  if (!c.block)
  {
    state.SkipWithError("the plug-in refused the setup");
    return;
  }
  for (int b = 0; b < kSettleBlocks; ++b)
  {
    c.prepare();
    c.block();
  }
  for (auto _ : state)
  {
    c.prepare();
    c.block();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

// Console output, then each case per frame and as a ratio to the direct call of its setting.
class Vst3Reporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
    {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      const std::size_t slash = name.find('/');
      const std::string subject = name.substr(0, slash);
      const std::string setting = name.substr(slash + 1);
      if (std::find(mOrder.begin(), mOrder.end(), setting) == mOrder.end())
        mOrder.push_back(setting);
      const double nsPerFrame = run.GetAdjustedRealTime() / kBlock;
      if (run.run_type == Run::RT_Iteration)
      {
        auto [it, fresh] = mFastest[setting].try_emplace(subject, nsPerFrame);
        if (!fresh && nsPerFrame < it->second) it->second = nsPerFrame;
      }
    }
  }
  void Finalize() override
  {
    ConsoleReporter::Finalize();
    // Load from other processes only ever adds time, so the fastest repetition is the
    // closest to each call's own cost.
    std::printf("\nns per stereo frame (512-frame blocks), fastest repetition; ratio to Direct:\n");
    for (const std::string& setting : mOrder)
    {
      const auto& subjects = mFastest[setting];
      const auto direct = subjects.find("Direct");
      for (const Subject& subject : Subjects())
      {
        const auto it = subjects.find(subject.name);
        if (it == subjects.end()) continue;
        std::printf("  %-24s %-18s %8.3f ns", setting.c_str(), subject.name, it->second);
        if (direct != subjects.end() && direct->second > 0.0)
          std::printf("  %.3fx", it->second / direct->second);
        std::printf("\n");
      }
    }
  }

private:
  std::vector<std::string> mOrder;
  std::map<std::string, std::map<std::string, double>> mFastest;
};
} // namespace

int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--count") == 0)
  {
    const int blocks = argc > 2 ? std::atoi(argv[2]) : 20;
    ForEachBenchSetting(
        [&](const BenchSetting& setting)
        {
          for (const Subject& subject : Subjects())
          {
            Case c = subject.make(setting);
            if (!c.block) return;
            Counted(std::string(subject.name) + "/" + setting.Name(), kSettleBlocks, blocks,
                    c.prepare, c.block);
          }
        });
    return 0;
  }
  ForEachBenchSetting(
      [](const BenchSetting& setting)
      {
        for (const Subject& subject : Subjects())
          benchmark::RegisterBenchmark((std::string(subject.name) + "/" + setting.Name()).c_str(),
                                       [&subject, setting](benchmark::State& state)
                                       { Timed(state, subject, setting); });
      });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Vst3Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
