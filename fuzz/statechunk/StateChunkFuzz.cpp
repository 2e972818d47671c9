// Feeds arbitrary bytes to the parameter state reader at several start positions and checks
// that it reads exactly the parameters' bytes or fails with -1, that every parameter stays in
// its range and on its step grid, and that the state it leaves round-trips.
#include "StateFuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const IByteChunk chunk = BytesChunk(data, size);
  const int stateSize = 8 * StateTestPlug::kNumParams;
  for (const int startPos : {0, -1, size > 0 ? data[0] % 16 : 0})
  {
    for (const bool stepped : {false, true})
    {
      StateTestPlug plug(1, false, stepped);
      const int pos = plug.UnserializeState(chunk, startPos);
      const bool complete = startPos >= 0 && startPos + stateSize <= chunk.Size();
      Check(pos == (complete ? startPos + stateSize : -1));
      Check(plug.mResets == 1 && plug.mLastResetSource == kParamSourcePreset);
      Check(ParamsOnGrid(plug));

      IByteChunk again;
      Check(plug.SerializeState(again) && again.Size() == stateSize);
      StateTestPlug copy(1, false, stepped);
      Check(copy.UnserializeState(again, 0) == stateSize && copy.Values() == plug.Values());
    }
  }
  return 0;
}
