#pragma once

#include "IPluginBase.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

// A plug-in base set up like the product: five percentage parameters (Resolution,
// Downsample, Gate Rate, Mix, Volume; defaults 50, 50, 0, 50, 100), its plug-in code and
// version, and nPresets slots of which the first is "Default". Counts the resets and
// preset notifications it receives.
class StateTestPlug : public IPluginBase
{
public:
  static constexpr int kNumParams = 5;
  static constexpr int kUniqueID = 0x42726B6C; // 'Brkl'
  static constexpr double kDefaults[kNumParams] = {50.0, 50.0, 0.0, 50.0, 100.0};

  // stepped puts every parameter on its step grid (the product's are not stepped).
  explicit StateTestPlug(int nPresets = 1, bool stateChunks = false, bool stepped = false)
      : IPluginBase(kNumParams, nPresets)
  {
    static const char* const names[kNumParams] = {"Resolution", "Downsample", "Gate Rate", "Mix",
                                                  "Volume"};
    static constexpr double steps[kNumParams] = {0.01, 0.01, 0.01, 0.01, 0.1};
    for (int i = 0; i < kNumParams; ++i)
      GetParam(i)->InitDouble(names[i], kDefaults[i], 0.0, 100.0, steps[i], "%",
                              stepped ? kFlagStepped : 0);
    mUniqueID = kUniqueID;
    mVersion = 0x00010000;
    mStateChunks = stateChunks;
    MakeDefaultPreset("Default", 1);
    mResets = 0;
  }

  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}
  void OnParamReset(EParamSource source) override
  {
    ++mResets;
    mLastResetSource = source;
    IPluginBase::OnParamReset(source);
  }
  void InformHostOfPresetChange() override { ++mPresetChanges; }

  void SetValues(std::initializer_list<double> values)
  {
    int i = 0;
    for (const double value : values)
      GetParam(i++)->Set(value);
  }
  std::vector<double> Values() const
  {
    std::vector<double> values;
    for (int i = 0; i < NParams(); ++i)
      values.push_back(GetParam(i)->Value());
    return values;
  }
  // The live values, every slot and the current index, to see whether a load changed anything.
  std::vector<uint8_t> Fingerprint() const
  {
    IByteChunk all;
    SerializeParams(all);
    SerializePresets(all);
    all.Put(&mCurrentPresetIdx);
    return {all.GetData(), all.GetData() + all.Size()};
  }
  void SetCurrentPresetIdx(int idx) { mCurrentPresetIdx = idx; }
  IPreset& Preset(int idx) { return *mPresets[static_cast<size_t>(idx)]; }

  int mResets = 0;
  EParamSource mLastResetSource = kParamSourceReset;
  int mPresetChanges = 0;
};

// A chunk holding the given doubles, as SerializeParams writes them.
inline IByteChunk DoublesChunk(std::initializer_list<double> values)
{
  IByteChunk chunk;
  for (const double value : values)
    chunk.Put(&value);
  return chunk;
}

inline IByteChunk BytesChunk(const void* data, size_t size)
{
  IByteChunk chunk;
  chunk.PutBytes(data, static_cast<int>(size));
  return chunk;
}
