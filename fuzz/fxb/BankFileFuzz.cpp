// Feeds arbitrary bytes to the bank file reader, in parameter and in chunk form, and checks
// that a rejected file changes nothing, that every parameter stays in its range and on its
// step grid, that every slot can then be restored, and that a loaded bank can be written
// and read back.
#include "StateFuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const auto load = [](StateTestPlug& plug, const IByteChunk& file)
  { return plug.LoadBankFromFXBChunk(file); };
  const auto loaded = [](StateTestPlug& plug)
  {
    Check(plug.NPresets() == 2);
    CheckEverySlotRestores(plug);
    IByteChunk again;
    plug.MakeBankFXB(again);
    Check(plug.LoadBankFromFXBChunk(again) && ParamsOnGrid(plug));
  };
  CheckFileLoad(BytesChunk(data, size), load, loaded);
  return 0;
}
