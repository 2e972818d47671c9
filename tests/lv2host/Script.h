#pragma once

// A host session as data: cycles of given lengths with the control values a host writes
// before each, played both into the LV2 instance and into the effect's own single-precision
// processing (the core binding), which takes the values the LV2 edition promises to apply:
// NaN gives the default, out-of-range values clamp, enabled below one half bypasses.
#include "Brackle.h"
#include "LV2Rig.h"

#include <string>
#include <vector>

namespace lv2test
{
// The control ports' symbols: part of the plug-in's interface (sessions and presets name
// ports by symbol), so they never change.
struct PortSymbolOf
{
  const char* symbol;
  int param;
};
constexpr PortSymbolOf kControlSymbols[] = {{"resolution", kResolution},
                                            {"downsample", kDownsample},
                                            {"gate_rate", kGateRate},
                                            {"mix", kMix},
                                            {"volume", kVolume}};
// -1 for a symbol that is not a parameter's.
int ParamOfSymbol(const std::string& symbol);

struct ControlWrite
{
  std::string symbol; // a parameter's port or "enabled"
  float value;
};

struct Cycle
{
  int frames = 0;
  std::vector<ControlWrite> writes;
  bool restart = false; // deactivate and activate before the cycle
};

struct Setup
{
  double sampleRate = 48000.0;
  int maxBlockLength = 512; // 0: no options feature
  bool inPlace = false;
};

// A stereo test signal: two different tones with a little noise, continuing across calls.
class Signal
{
public:
  void Next(int frames, std::vector<float>& left, std::vector<float>& right);

private:
  double mPhase = 0.0;
  uint32_t mNoise = 12345;
};

// Output of both sides, every cycle's frames appended.
struct Renders
{
  std::vector<float> lv2[2];
  std::vector<float> reference[2];
};

// Plays the script; false (with a failure) when the instance cannot be made.
[[nodiscard]] bool Play(const Setup& setup, const std::vector<Cycle>& script, Renders& renders);
// Index of the first differing sample (bits), or -1.
long FirstDifference(const std::vector<float>& a, const std::vector<float>& b);
} // namespace lv2test
