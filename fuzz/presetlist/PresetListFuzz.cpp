// Feeds arbitrary bytes to the preset list reader and checks that it stops inside the list,
// that every parameter stays in its range and on its step grid, that every slot holds either
// nothing or a complete state, and that every slot can then be restored.
#include "StateFuzz.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const IByteChunk list = BytesChunk(data, size);
  StateTestPlug plug(3, false, true);
  PrepareSlots(plug);

  const int pos = plug.UnserializePresets(list, 0);
  Check(pos == -1 || (pos >= 0 && pos <= list.Size()));
  Check(ParamsOnGrid(plug));
  Check(plug.NPresets() == 3);
  for (int i = 0; i < plug.NPresets(); ++i)
  {
    const IPreset& preset = plug.Preset(i);
    Check(std::strlen(preset.mName) <= kMaxPresetNameLength);
    Check(preset.mChunk.Size() == (preset.mInitialized ? 8 * StateTestPlug::kNumParams : 0));
  }
  CheckEverySlotRestores(plug);
  return 0;
}
