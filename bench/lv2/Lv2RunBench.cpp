// Per stereo frame: run() of the bundle's module through its LV2 descriptor, against the
// effect's single-precision block call (the core binding's ProcessFloat) on the same
// material, in one run. Prints the LV2 case as a ratio to the direct call (target 1.05x).
// Lv2RunScope is run() with an editor's scope request in every cycle, each one answered
// (the material moves the peak), next to Lv2Run without requests. Lv2RunInline is run()
// given the inline display's queue_draw feature, which it feeds every cycle and calls while
// the picture changes (the material never settles), as Ardour's mixer strip does.
// On a shared machine run it pinned to one core with --benchmark_repetitions=12
// --benchmark_enable_random_interleaving=true; instructions_per_call.py gives the load-free
// instruction counts.
#include "Brackle.h"
#include "InlineDisplayExtension.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "BenchMaterial.h"
#include "DirectRatioReporter.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;
constexpr int kSettleBlocks = 2 * static_cast<int>(kRate) / kBlock;

std::vector<float> Material(int channel)
{
  return BenchMaterial<float>(channel, kBlock, kRate);
}

// The calls measured, one frame of a wrapper each, so callgrind can count them.
[[gnu::noinline]] void DirectCall(Brackle& plug, float** in, float** out)
{
  plug.ProcessFloat(in, out, kBlock);
}

[[gnu::noinline]] void Lv2Call(const LV2_Descriptor* descriptor, LV2_Handle handle)
{
  descriptor->run(handle, kBlock);
}

void Direct(benchmark::State& state)
{
  Brackle plug{InstanceInfo{}};
  plug.Reset(kRate, kBlock);
  std::vector<float> inL = Material(0), inR = Material(1), outL(kBlock), outR(kBlock);
  float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  for (int b = 0; b < kSettleBlocks; ++b)
    plug.ProcessFloat(in, out, kBlock);
  for (auto _ : state)
  {
    DirectCall(plug, in, out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

std::vector<std::string> gUris;
LV2_URID MapUri(LV2_URID_Map_Handle, const char* uri)
{
  for (size_t i = 0; i < gUris.size(); ++i)
    if (gUris[i] == uri) return static_cast<LV2_URID>(i + 1);
  gUris.emplace_back(uri);
  return static_cast<LV2_URID>(gUris.size());
}

const LV2_Descriptor* Descriptor()
{
  static const LV2_Descriptor* descriptor = []
  {
    void* module = dlopen(BRACKLE_LV2_MODULE, RTLD_NOW | RTLD_LOCAL);
    auto* entry = module
                      ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(module, "lv2_descriptor"))
                      : nullptr;
    if (!entry)
    {
      std::fprintf(stderr, "cannot load %s: %s\n", BRACKLE_LV2_MODULE, dlerror());
      std::exit(1);
    }
    return entry(0);
  }();
  return descriptor;
}

// One ScopeRequest object in the control sequence, left there for every cycle.
void PutScopeRequest(LV2_Atom_Sequence* sequence)
{
  LV2_Atom_Event event = {};
  event.body = {sizeof(LV2_Atom_Object_Body), MapUri(nullptr, LV2_ATOM__Object)};
  const LV2_Atom_Object_Body body = {0, MapUri(nullptr, "urn:ombrel:brackle#ScopeRequest")};
  auto* at = reinterpret_cast<unsigned char*>(sequence + 1);
  std::memcpy(at, &event, sizeof event);
  std::memcpy(at + sizeof event, &body, sizeof body);
  sequence->atom.size += sizeof event + sizeof body;
}

void CountDraw(void* draws)
{
  ++*static_cast<uint32_t*>(draws);
}

[[gnu::noinline]] void RunThroughLv2(benchmark::State& state, bool scopeRequests, bool queueDraw)
{
  const LV2_Descriptor* descriptor = Descriptor();
  LV2_URID_Map map = {nullptr, MapUri};
  int32_t maxBlock = kBlock;
  const LV2_Options_Option options[] = {
      {LV2_OPTIONS_INSTANCE, 0, MapUri(nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
       MapUri(nullptr, LV2_ATOM__Int), &maxBlock},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
  const LV2_Feature mapFeature = {LV2_URID__map, &map};
  const LV2_Feature optionsFeature = {LV2_OPTIONS__options,
                                      const_cast<LV2_Options_Option*>(options)};
  uint32_t draws = 0;
  InlineDisplayQueueDraw drawRequests = {&draws, CountDraw};
  const LV2_Feature drawFeature = {kInlineDisplayQueueDrawUri, &drawRequests};
  const LV2_Feature* features[] = {&mapFeature, &optionsFeature, queueDraw ? &drawFeature : nullptr,
                                   nullptr};
  LV2_Handle handle = descriptor->instantiate(descriptor, kRate, "", features);
  if (!handle)
  {
    state.SkipWithError("instantiation refused");
    return;
  }
  std::vector<float> inL = Material(0), inR = Material(1), outL(kBlock), outR(kBlock);
  // Controls at the product's defaults, enabled; atom buffers as a host gives them.
  float controls[] = {50.0f, 50.0f, 0.0f, 50.0f, 100.0f, 1.0f};
  alignas(8) unsigned char atomIn[4096] = {}, atomOut[4096] = {};
  void* ports[] = {inL.data(),   inR.data(),   outL.data(),  outR.data(),
                   &controls[0], &controls[1], &controls[2], &controls[3],
                   &controls[4], &controls[5], atomIn,       atomOut};
  for (uint32_t p = 0; p < std::size(ports); ++p)
    descriptor->connect_port(handle, p, ports[p]);
  auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(atomIn);
  sequence->atom.type = MapUri(nullptr, LV2_ATOM__Sequence);
  sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
  auto* notify = reinterpret_cast<LV2_Atom*>(atomOut);
  descriptor->activate(handle);
  for (int b = 0; b < kSettleBlocks; ++b)
    descriptor->run(handle, kBlock);
  if (scopeRequests) PutScopeRequest(sequence);
  uint32_t replies = 0;
  for (auto _ : state)
  {
    notify->size = sizeof atomOut - sizeof(LV2_Atom); // the host's capacity, every cycle
    Lv2Call(descriptor, handle);
    benchmark::ClobberMemory();
    replies += notify->size > sizeof(LV2_Atom_Sequence_Body) ? 1 : 0;
  }
  if (scopeRequests && replies != state.iterations())
    state.SkipWithError("a scope request went unanswered");
  if (queueDraw && draws == 0) state.SkipWithError("no picture was asked for");
  descriptor->deactivate(handle);
  descriptor->cleanup(handle);
  state.SetItemsProcessed(state.iterations() * kBlock);
}

BENCHMARK(Direct)->Name("Direct/Block512");
void ThroughLv2(benchmark::State& state)
{
  RunThroughLv2(state, false, false);
}

void ThroughLv2WithScopeRequests(benchmark::State& state)
{
  RunThroughLv2(state, true, false);
}

void ThroughLv2WithInlineDisplay(benchmark::State& state)
{
  RunThroughLv2(state, false, true);
}

BENCHMARK(ThroughLv2)->Name("Lv2Run/Block512");
BENCHMARK(ThroughLv2WithScopeRequests)->Name("Lv2RunScope/Block512");
BENCHMARK(ThroughLv2WithInlineDisplay)->Name("Lv2RunInline/Block512");

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  DirectRatioReporter reporter(kBlock, {{"Lv2Run", 1.05}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
