#pragma once

// Shared set-up of the conformance tests: the module under test (path in the environment
// variable BRACKLE_VST3_BUNDLE, set by CTest) loaded once per process, and a rig that
// takes one instance through initialise, buses, setup and activation like a host.
#include "HostApplication.h"
#include "Module.h"
#include "PluginInstance.h"
#include "ProcessBuffers.h"
#include "Strings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vst3test
{
vst3host::Module& TheModule();
const vst3host::ClassInfo& TheClass();
vst3host::HostApplication& TheHost();
// The module is BRACKLE's own: the checks of its exact values apply.
bool IsBrackle();

#define REQUIRE_BRACKLE()                                                                          \
  do                                                                                               \
  {                                                                                                \
    if (!::vst3test::IsBrackle()) GTEST_SKIP() << "only for the BRACKLE bundle";                   \
  } while (0)

std::unique_ptr<vst3host::PluginInstance> NewInstance();
// 64-bit when the plug-in offers it, else 32-bit.
Steinberg::int32 WidestSampleSize();

constexpr Steinberg::Vst::ParamID kBypassId = 65536;

struct Rig
{
  std::unique_ptr<vst3host::PluginInstance> plug;
  vst3host::ProcessBuffers buffers;
  double sampleRate = 48000.0;
  int maxBlock = 512;
  Steinberg::int32 sampleSize = Steinberg::Vst::kSample64;

  // Instance, main buses active, setupProcessing, buffers for `bufferFrames` (at least
  // maxBlock), active and processing. False, with a test failure, on any refusal.
  [[nodiscard]] bool Start(Steinberg::int32 size, int block = 512, double rate = 48000.0,
                           int bufferFrames = 0);
  Steinberg::tresult Process(int frames) { return buffers.Process(plug->Processor(), frames); }
  // Fills every input channel with a sine of `amplitude` continuing from the last call.
  void FeedSine(int frames, double amplitude = 0.5, double hz = 441.0);
  // Largest absolute output sample of the first `frames`; +inf when one is not finite.
  double OutputPeak(int frames) const;
  double phase = 0.0;
  std::vector<double> scratch;
};

// A plain, non-BRACKLE-specific name for the processing precision, for test names.
std::string PrecisionName(const testing::TestParamInfo<Steinberg::int32>& info);
} // namespace vst3test
