// The first byte is the size of the output buffer, the rest the text. Checks that the
// decoder writes only inside its buffer (the buffer is exactly that size, so the sanitizer
// sees any overrun), zero-fills what it does not decode, agrees with the encoder, and that a
// preset made from the text restores in range and on the step grid.
#include "Base64.h"
#include "FuzzCheck.h"
#include "StateTestPlug.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  const int destSize = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto dest = std::make_unique<uint8_t[]>(static_cast<size_t>(destSize));
  std::memset(dest.get(), 0xAA, static_cast<size_t>(destSize));
  const int decoded = Base64Decode(text, dest.get(), destSize);
  Check(decoded >= 0 && decoded <= destSize);
  for (int i = decoded; i < destSize; ++i)
    Check(dest[static_cast<size_t>(i)] == 0);

  // Complete groups of three decoded bytes encode back to the text they came from.
  const int groups = decoded / 3;
  TextBuffer encoded;
  Base64Encode(dest.get(), groups * 3, encoded);
  Check(encoded.Str() == text.substr(0, static_cast<size_t>(groups) * 4));

  // Any bytes survive encoding and decoding.
  TextBuffer whole;
  Base64Encode(data, static_cast<int>(size), whole);
  Check(whole.GetLength() == Base64EncodedLength(static_cast<int>(size)));
  const auto back = std::make_unique<uint8_t[]>(size);
  Check(Base64Decode(whole.Str(), back.get(), static_cast<int>(size)) == static_cast<int>(size));
  Check(std::memcmp(back.get(), data, size) == 0);

  StateTestPlug plug(2, false, true);
  plug.MakePresetFromBlob("Blob", std::string(text).c_str(), destSize);
  Check(plug.Preset(1).mInitialized && plug.Preset(1).mChunk.Size() == destSize);
  const bool restored = plug.RestorePreset(1);
  Check(restored == (destSize >= 8 * StateTestPlug::kNumParams));
  Check(ParamsOnGrid(plug));
  return 0;
}
