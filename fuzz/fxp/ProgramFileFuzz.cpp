// Feeds arbitrary bytes to the program file reader, in parameter and in chunk form, and
// checks that a rejected file changes nothing, that every parameter stays in its range and
// on its step grid, and that a loaded file can be written and read back.
#include "StateFuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const auto load = [](StateTestPlug& plug, const IByteChunk& file)
  { return plug.LoadPresetFromFXPChunk(file); };
  const auto loaded = [](StateTestPlug& plug)
  {
    IByteChunk again;
    plug.MakePresetFXP(again);
    Check(plug.LoadPresetFromFXPChunk(again) && ParamsOnGrid(plug));
  };
  CheckFileLoad(BytesChunk(data, size), load, loaded);
  return 0;
}
