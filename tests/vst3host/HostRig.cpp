/*
 * Loads the bundle named by the environment once per process and takes plug-in instances from it
 * up to the point where they can process audio. The accessors share one function-local static, so
 * the first of them to run does the loading, and a bundle that can't be used aborts the process. A
 * Rig must be started before it is fed or processed, because Start creates the instance and sizes
 * the buffers. After that the cycle is FeedSine, Process, OutputPeak.
 */
#include "HostRig.h"

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace vst3test
{
namespace
{
struct Loaded
{
  std::unique_ptr<vst3host::Module> module;
  vst3host::ClassInfo info;
};

Loaded& Load()
{
  static Loaded loaded = []
  {
    Loaded l;
    const char* path = std::getenv("BRACKLE_VST3_BUNDLE");
    if (!path || !*path)
    {
      std::fprintf(stderr, "BRACKLE_VST3_BUNDLE is not set\n");
      std::abort();
    }
    std::string error;
    l.module = vst3host::Module::Load(path, error);
    if (!l.module)
    {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    if (!l.module->FindClass(l.info))
    {
      std::fprintf(stderr, "no audio effect class in %s\n", path);
      std::abort();
    }
    return l;
  }();
  return loaded;
}
} // namespace

vst3host::Module& TheModule()
{
  return *Load().module;
}
const vst3host::ClassInfo& TheClass()
{
  return Load().info;
}

vst3host::HostApplication& TheHost()
{
  static vst3host::HostApplication host("BRACKLE conformance harness");
  return host;
}

bool IsBrackle()
{
  return TheClass().name == "BRACKLE";
}

// The expectation is not fatal, so a failed creation returns null to the caller, which must check
// it before use.
std::unique_ptr<vst3host::PluginInstance> NewInstance()
{
  std::string error;
  auto plug = vst3host::PluginInstance::Create(TheModule(), TheClass(), TheHost(), error);
  EXPECT_TRUE(plug) << error;
  return plug;
}

bool Rig::Start(int32 size, int block, double rate, int bufferFrames)
{
  sampleSize = size;
  maxBlock = block;
  sampleRate = rate;
  plug = NewInstance();
  if (!plug) return false;
  plug->ActivateMainBuses();
  const tresult setup = plug->Setup(rate, block, size);
  EXPECT_EQ(setup, kResultOk) << "setupProcessing";
  if (setup != kResultOk) return false;
  // The buffers may be larger than the announced maximum: block 512 with bufferFrames 4096
  // allocates 4096 frames while the plug-in has been told 512.
  buffers.Prepare(plug->Component(), size, std::max(block, bufferFrames), rate);
  const tresult started = plug->Start();
  EXPECT_EQ(started, kResultOk) << "setActive or setProcessing";
  return started == kResultOk;
}

int32 WidestSampleSize()
{
  // Asked once and cached; if no instance can be made, the answer is 32-bit.
  static const int32 size = []
  {
    auto plug = NewInstance();
    return plug && plug->Processor()->canProcessSampleSize(kSample64) == kResultOk ? kSample64
                                                                                   : kSample32;
  }();
  return size;
}

void Rig::FeedSine(int frames, double amplitude, double hz)
{
  scratch.resize(static_cast<size_t>(frames));
  const double step = 2.0 * 3.14159265358979323846 * hz / sampleRate;
  for (int i = 0; i < frames; ++i)
    scratch[static_cast<size_t>(i)] = amplitude * std::sin(phase + step * i);
  // Keeps successive blocks continuous: 512 frames of 441 Hz at 48000 advance 4.704 cycles, and
  // the next call starts there.
  phase += step * frames;
  for (int b = 0; b < buffers.InputBuses(); ++b)
    for (int c = 0; c < buffers.InputChannels(b); ++c)
      buffers.SetInput(b, c, scratch.data(), frames);
}

double Rig::OutputPeak(int frames) const
{
  double peak = 0.0;
  for (int b = 0; b < buffers.OutputBuses(); ++b)
    for (int c = 0; c < buffers.OutputChannels(b); ++c)
      for (int i = 0; i < frames; ++i)
      {
        const double v = buffers.Output(b, c, i);
        // std::max(peak, NaN) would return peak and hide the bad sample; infinity fails every
        // upper-limit check instead.
        if (!std::isfinite(v)) return std::numeric_limits<double>::infinity();
        peak = std::max(peak, std::fabs(v));
      }
  return peak;
}

std::string PrecisionName(const testing::TestParamInfo<int32>& info)
{
  return info.param == kSample64 ? "Bits64" : "Bits32";
}
} // namespace vst3test
