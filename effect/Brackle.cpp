#include "Brackle.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
Config BrackleConfig()
{
  Config config;
  config.paramCount = kNumParams;
  config.presetCount = 1;
  config.channelIOStr = "2-2";
  config.pluginName = "BRACKLE";
  config.productName = "BRACKLE";
  config.vendorName = "ombrel";
  config.vendorVersion = 0x00010000;
  config.uniqueID = 0x42726B6C; // 'Brkl'
  config.vendorID = 0x4F6D6272; // 'Ombr'
  config.latency = 0;
  config.doesMidiIn = false;
  config.doesMidiOut = false;
  config.doesMPE = false;
  config.stateChunks = false;
  config.plugType = 0;
  config.hasUI = true;
  config.width = 1024;
  config.height = 627;
  config.minWidth = 341;
  config.maxWidth = 3072;
  config.minHeight = 209;
  config.maxHeight = 1881;
  config.hostResize = false;
  config.bundleID = "com.ombrel.vst3.Brackle";
  config.appGroupID = "group.com.ombrel.Brackle";
  return config;
}

struct ParamSetup
{
  EParams index;
  const char* name;
  double defaultValue;
  double step;
};

constexpr ParamSetup kParamSetups[kNumParams] = {
    {kResolution, "Resolution", 50.0, 0.01}, {kDownsample, "Downsample", 50.0, 0.01},
    {kGateRate, "Gate Rate", 0.0, 0.01},     {kMix, "Mix", 50.0, 0.01},
    {kVolume, "Volume", 100.0, 0.1},
};

constexpr int kScopeMask = Brackle::kScopeSize - 1;

bool SameBits(double a, double b)
{
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The smoother never carries a subnormal: it would slow the loop down for nothing.
double FlushSubnormal(double x)
{
  constexpr std::uint64_t kExponentBits = 0x7FF0000000000000ULL;
  return (std::bit_cast<std::uint64_t>(x) & kExponentBits) == 0 ? 0.0 : x;
}

float PercentToFloat(const IParam& param)
{
  return static_cast<float>(param.Value()) / 100.0f;
}
} // namespace

Brackle::Brackle(const InstanceInfo& info) : BracklePluginBase(info, BrackleConfig())
{
  for (const ParamSetup& setup : kParamSetups)
    GetParam(setup.index)
        ->InitDouble(setup.name, setup.defaultValue, 0.0, 100.0, setup.step, "%", 0, "",
                     ShapeLinear{}, kUnitCustom);
  InitEditorLink();
  MakeDefaultPreset("Default", 1);
}

void Brackle::OnReset()
{
  const double sampleRate = GetSampleRate();
  mCrusher.holdCounter = 0;
  mCrusher.heldLeft = 0.0;
  mCrusher.heldRight = 0.0;
  mCrusher.gatePhase = 0.0;
  // A rate that is not a positive number would turn the gain smoother unstable; the
  // previous rate and coefficients stay instead.
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return;
  mCrusher.sampleRate = sampleRate;
  const double a = std::exp(-2.0 * std::numbers::pi / (sampleRate * 0.02));
  mGainSmoothA = a;
  mGainSmoothB = 1.0 - a;
}

bool Brackle::OnKeyDown(const IKeyPress&)
{
  return false;
}

bool Brackle::OnKeyUp(const IKeyPress&)
{
  return false;
}

void Brackle::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  if (!outputs || !outputs[0] || !outputs[1]) return;
  double* left = outputs[0];
  double* right = outputs[1];

  const double* sourceL = inputs ? inputs[0] : nullptr;
  const double* sourceR = inputs && IsChannelConnected(kInput, 1) ? inputs[1] : sourceL;
  if (!sourceR) sourceR = sourceL;
  for (int i = 0; i < nFrames; ++i)
  {
    left[i] = sourceL ? sourceL[i] : 0.0;
    right[i] = sourceR ? sourceR[i] : 0.0;
  }

  SetCrusherTargets();
  mCrusher.process(left, right, nFrames);
  ApplyGain(left, right, nFrames, GetParam(kVolume)->Value() / 100.0);
}

void Brackle::SetCrusherTargets()
{
  mCrusher.targetBits = PercentToFloat(*GetParam(kResolution)) * 15.0f + 1.0f;
  mCrusher.targetDownsample = PercentToFloat(*GetParam(kDownsample)) * 39.0f + 1.0f;
  mCrusher.targetGateRate = PercentToFloat(*GetParam(kGateRate)) * 20.0f;
  mCrusher.targetMix = PercentToFloat(*GetParam(kMix));
}

void Brackle::ApplyGain(double* left, double* right, int nFrames, double volume)
{
  const double a = mGainSmoothA;
  const double drive = mGainSmoothB * volume;
  double gain = mGain;
  int pos = mScopeWritePos.load(std::memory_order_relaxed);
  double peak = 0.0;

  auto gainFrame = [&](int i)
  {
    const double l = left[i] * gain;
    const double r = right[i] * gain;
    left[i] = l;
    right[i] = r;
    mScopeBuffer[pos].store(static_cast<float>((l + r) * 0.5), std::memory_order_relaxed);
    pos = (pos + 1) & kScopeMask;
    const double magnitudeL = std::fabs(l);
    const double magnitudeR = std::fabs(r);
    const double magnitude = magnitudeL > magnitudeR ? magnitudeL : magnitudeR;
    if (magnitude > peak) peak = magnitude;
  };

  // Gliding: one smoother step per sample until the step leaves the gain unchanged.
  int i = 0;
  for (; i < nFrames; ++i)
  {
    const double next = FlushSubnormal(drive + a * gain);
    if (SameBits(next, gain)) break;
    gain = next;
    gainFrame(i);
  }
  // Settled: the gain is constant for the rest of the block.
  for (; i < nFrames; ++i)
    gainFrame(i);

  mGain = gain;
  mScopeWritePos.store(pos, std::memory_order_relaxed);

  // Narrowing is monotonic, so narrowing the block maximum equals the maximum of the
  // narrowed samples.
  const float blockPeak = static_cast<float>(peak);
  float seen = mPeak.load();
  while (blockPeak > seen && !mPeak.compare_exchange_weak(seen, blockPeak))
  {
  }
}
