#pragma once

#include "IPlugAPIBase.h"
#include "IPlugProcessor.h"
#include "InstanceInfo.h"
#include "LV2Ports.h"

#include <cstdint>
#include <vector>

// One LV2 instance: the plug-in core and the processor core driven through the ports of
// the plug-in's description. Parameters are control ports in plain units; the enabled port
// is the host's bypass. There is no editor of its own: hosts show generic controls.
class IPlugLV2 : public IPlugAPIBase, public IPlugProcessor
{
public:
  // Largest block the scratch buffers are sized for; longer cycles run in pieces.
  static constexpr int kMaxBlockSize = 1 << 16;
  // Block size when the host announces none.
  static constexpr int kDefaultBlockSize = 4096;

  IPlugLV2(const InstanceInfo& info, const Config& config);

  // Called once from instantiate, before any other call. sequenceType is the host's URID of
  // atom:Sequence, 0 without urid:map; maxBlockLength 0 when the host gave none. False for a sample
  // rate that is not a positive number.
  bool Setup(double sampleRate, int maxBlockLength, uint32_t sequenceType);
  const LV2Ports& Ports() const { return mPorts; }

  // The host's calls. ConnectPort may come at any time but not during Run.
  void ConnectPort(uint32_t port, void* data);
  void Activate();
  void Deactivate();
  // Audio thread: takes the control ports, then processes nFrames frames (any number,
  // inputs and outputs may share buffers). Allocates nothing, takes no lock.
  void Run(uint32_t nFrames);

private:
  // Changed control values go through the parameter's constrain (NaN gives the default,
  // out of range clamps) and the parameter-change hook; the enabled port sets bypass.
  void TakeControls();
  // Leaves an empty sequence in the atom output, as the host expects one every cycle
  // (nothing without urid:map).
  void ClearNotify();

  LV2Ports mPorts;
  std::vector<float*> mAudio[2];
  std::vector<const float*> mControls;
  std::vector<uint32_t> mControlBits;
  // Set for a control port until its first value has been taken.
  std::vector<uint8_t> mControlFresh;
  const float* mEnabled = nullptr;
  const void* mControlIn = nullptr;
  void* mNotify = nullptr;
  uint32_t mSequenceType = 0;
};
