/*
 * Builds a complete stereo float WAV image in memory and then writes it in one go. The Put helpers
 * append little-endian bytes whatever the byte order of the machine. The frame count comes from
 * the left channel, so the right one must be at least as long.
 */
#include "WavWriter.h"

#include "DemoSignal.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
  out.insert(out.end(), tag, tag + 4);
}
} // namespace

bool WriteStereoWavFloat(const std::string& path, const StereoBuffer& buffer)
{
  const uint32_t frames = static_cast<uint32_t>(buffer.Frames());
  const uint32_t dataBytes = frames * 2u * 4u;
  std::vector<uint8_t> out;
  out.reserve(dataBytes + 44u);
  PutTag(out, "RIFF");
  // Counts the bytes that follow this field: 36 of header plus the samples, so one second at 48000
  // Hz gives 384036.
  PutU32(out, 36u + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16u);
  PutU16(out, 3u); // IEEE float
  PutU16(out, 2u);
  PutU32(out, static_cast<uint32_t>(buffer.sampleRate));
  PutU32(out, static_cast<uint32_t>(buffer.sampleRate) * 8u);
  PutU16(out, 8u);
  PutU16(out, 32u);
  PutTag(out, "data");
  PutU32(out, dataBytes);
  for (uint32_t i = 0; i < frames; ++i)
  {
    for (const auto* channel : {&buffer.left, &buffer.right})
    {
      const float sample = static_cast<float>((*channel)[i]);
      uint32_t bits;
      static_assert(sizeof bits == sizeof sample);
      __builtin_memcpy(&bits, &sample, sizeof bits);
      PutU32(out, bits);
    }
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // fclose stands first so that the file is closed even after a short write; its result catches a
  // failed last flush.
  return std::fclose(file) == 0 && ok;
}
