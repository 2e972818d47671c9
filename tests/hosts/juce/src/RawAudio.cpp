/*
 * Moves interleaved doubles between memory and disk byte for byte. No header exists, so the reader
 * must be told the channel count and the writer does not store it.
 */
#include "RawAudio.h"

#include <bit>
#include <fstream>

static_assert(std::endian::native == std::endian::little, "raw audio files are little-endian");

bool ReadRawAudio(const std::string& path, int channels, RawAudio& audio, std::string& error)
{
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file)
  {
    error = "cannot open " + path;
    return false;
  }
  const auto bytes = static_cast<std::size_t>(file.tellg());
  const std::size_t frameBytes = sizeof(double) * std::size_t(channels);
  // With 2 channels a frame is 16 bytes, so 40 bytes are refused and 32 give 4 samples. An empty
  // file passes as zero frames.
  if (bytes % frameBytes != 0)
  {
    error = path + ": size is not a whole number of " + std::to_string(channels) +
            "-channel float64 frames";
    return false;
  }
  audio.channels = channels;
  audio.samples.resize(bytes / sizeof(double));
  file.seekg(0);
  file.read(reinterpret_cast<char*>(audio.samples.data()), std::streamsize(bytes));
  if (!file)
  {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool WriteRawAudio(const std::string& path, const RawAudio& audio, std::string& error)
{
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(audio.samples.data()),
             std::streamsize(audio.samples.size() * sizeof(double)));
  // Closing flushes the buffer, so a late write failure still shows in the check below, as does a
  // failed open.
  file.close();
  if (!file)
  {
    error = "cannot write " + path;
    return false;
  }
  return true;
}
