/*
 * Gives a test what it needs to drive a VST 3 plug-in without a real host: a processing setup,
 * activation of the default buses, a plug-in that records its callbacks, and a guard for the
 * creation reference. The options become a Config before the base class is constructed, and the
 * constructor body then reads the same options for the parameter groups. Callbacks write plain
 * public fields without synchronisation, so read them after the process calls have returned.
 */
#pragma once

#include "HostObjects.h"
#include "IPlugVST3.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <array>
#include <atomic>

namespace vst3test
{
inline Steinberg::Vst::ProcessSetup
MakeSetup(double sampleRate = 48000.0, int maxBlock = 512,
          Steinberg::int32 sampleSize = Steinberg::Vst::kSample32)
{
  Steinberg::Vst::ProcessSetup setup{};
  setup.processMode = Steinberg::Vst::kRealtime;
  setup.symbolicSampleSize = sampleSize;
  setup.maxSamplesPerBlock = maxBlock;
  setup.sampleRate = sampleRate;
  return setup;
}

// What every host does after initialize: switch on the buses that are active by default.
inline void ActivateDefaultBuses(Steinberg::Vst::IComponent* component)
{
  using namespace Steinberg::Vst;
  for (MediaType type : {kAudio, kEvent})
    for (BusDirection dir : {BusDirections::kInput, BusDirections::kOutput})
      for (Steinberg::int32 i = 0; i < component->getBusCount(type, dir); ++i)
      {
        BusInfo info{};
        if (component->getBusInfo(type, dir, i, info) == Steinberg::kResultOk &&
            (info.flags & BusInfo::kDefaultActive))
          component->activateBus(type, dir, i, true);
      }
}

// A small plug-in on the VST 3 binding that records what reaches it: mono or stereo, with
// MIDI in and out when asked, three parameters of which two share a group.
struct TestPlugOptions
{
  const char* channelIO = "2-2";
  bool midiIn = false;
  bool midiOut = false;
  int plugType = 0;
  const char* groups[3] = {"", "", ""};
};

class RecordingPlug final : public IPlugVST3
{
public:
  static Config MakeConfig(const TestPlugOptions& options)
  {
    Config config;
    config.paramCount = 3;
    config.presetCount = 1;
    config.channelIOStr = options.channelIO;
    config.pluginName = "Recorder";
    config.productName = "Recorder";
    config.vendorName = "ombrel";
    config.vendorVersion = 0x00010000;
    config.doesMidiIn = options.midiIn;
    config.doesMidiOut = options.midiOut;
    config.plugType = options.plugType;
    config.hasUI = false;
    return config;
  }

  // Each parameter runs from 0 to 100 and starts at 50, so a normalized 0.75 reads back as 75.
  explicit RecordingPlug(const TestPlugOptions& options = {})
      : IPlugVST3(InstanceInfo{}, MakeConfig(options))
  {
    for (int i = 0; i < 3; ++i)
      GetParam(i)->InitDouble(i == 0   ? "Alpha"
                              : i == 1 ? "Beta"
                                       : "Gamma",
                              50.0, 0.0, 100.0, 0.01, "%", 0, options.groups[i]);
    MakeDefaultPreset("Default", 1);
  }

  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    ++blocks;
    IPlugVST3::ProcessBlock(inputs, outputs, nFrames);
  }
  void OnReset() override { ++resets; }
  void OnParamChange(int paramIdx, EParamSource source, int sampleOffset) override
  {
    // Changes from other sources leave the three fields alone, so they describe the latest host
    // change only.
    if (source == kParamSourceHost)
    {
      lastHostParam = paramIdx;
      lastHostOffset = sampleOffset;
      lastHostValue = GetParam(paramIdx)->Value();
    }
  }
  void ProcessMidiMsg(const IMidiMsg& msg) override
  {
    // The fixed array lets recording go on without allocating. After 64 messages nMidi stays at 64
    // and later ones are not kept, though midiThru still echoes them.
    if (nMidi < midi.size()) midi[nMidi++] = msg;
    if (midiThru) SendMidiMsg(msg);
  }
  void ProcessSysEx(const ISysEx& msg) override { lastSysExSize = msg.mSize; }

  int blocks = 0;
  int resets = 0;
  // The -1 values mean that no host change has come yet; a parameter value cannot be -1, being at
  // least 0.
  int lastHostParam = -1;
  int lastHostOffset = -1;
  double lastHostValue = -1.0;
  bool midiThru = false;
  std::array<IMidiMsg, 64> midi{};
  size_t nMidi = 0;
  int lastSysExSize = -1;
};

// Releases the creation reference at the end of a test.
template <typename T> struct Owned
{
  // Takes over the existing reference without adding one, so the caller must not release it too;
  // copies are deleted because each would release again.
  explicit Owned(T* object) : ptr(object) {}
  ~Owned()
  {
    if (ptr) ptr->release();
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* operator->() const { return ptr; }
  T& operator*() const { return *ptr; }
  T* ptr;
};
} // namespace vst3test
