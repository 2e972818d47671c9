// Feeds arbitrary bytes to the bank file reader, in parameter and in chunk form, and checks
// that a rejected file changes nothing, that every parameter stays in its range and on its
// step grid, that every slot can then be restored, and that a loaded bank can be written
// and read back.
#include "StateTestPlug.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void Check(bool condition)
{
  if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const IByteChunk file = BytesChunk(data, size);
  for (const bool stateChunks : {false, true})
  {
    StateTestPlug plug(2, stateChunks, true);
    plug.SetValues({1, 2, 3, 4, 5});
    plug.MakeDefaultPreset("Second", 1);
    const auto before = plug.Fingerprint();

    const bool loaded = plug.LoadBankFromFXBChunk(file);
    Check(plug.ParamsValid());
    Check(plug.mPresetChanges == (loaded ? 1 : 0));
    if (!loaded)
    {
      Check(plug.Fingerprint() == before);
      continue;
    }
    Check(plug.NPresets() == 2);
    for (int i = 0; i < plug.NPresets(); ++i)
    {
      Check(plug.RestorePreset(i));
      Check(plug.ParamsValid());
    }
    IByteChunk again;
    plug.MakeBankFXB(again);
    Check(plug.LoadBankFromFXBChunk(again) && plug.ParamsValid());
  }
  return 0;
}
