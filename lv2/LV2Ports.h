#pragma once

#include <cstdint>

// Port indices of an LV2 instance, in the order of its description: the audio inputs, the
// audio outputs, one control port per parameter (plain values), the enabled toggle, then
// the atom input and output of the editor link.
struct LV2Ports
{
  int nAudioIn = 0;
  int nAudioOut = 0;
  int nParams = 0;

  uint32_t AudioIn(int channel) const { return static_cast<uint32_t>(channel); }
  uint32_t AudioOut(int channel) const { return static_cast<uint32_t>(nAudioIn + channel); }
  uint32_t Control(int paramIdx) const
  {
    return static_cast<uint32_t>(nAudioIn + nAudioOut + paramIdx);
  }
  uint32_t Enabled() const { return Control(nParams); }
  uint32_t ControlIn() const { return Enabled() + 1; }
  uint32_t Notify() const { return Enabled() + 2; }
  uint32_t Count() const { return Enabled() + 3; }
};
