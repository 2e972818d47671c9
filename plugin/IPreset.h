#pragma once

#include "IByteChunk.h"
#include "IPlugConstants.h"

#include <cstring>

// One preset slot: a name and the state chunk exactly as SerializeState wrote it.
struct IPreset
{
  IPreset() { SetName("empty"); }

  // Cut to kMaxPresetNameLength bytes; null gives "".
  void SetName(const char* name)
  {
    std::memset(mName, 0, sizeof(mName));
    if (name) std::strncpy(mName, name, kMaxPresetNameLength);
  }

  bool mInitialized = false;
  char mName[kMaxPresetNameLength + 1] = {};
  IByteChunk mChunk;
};
