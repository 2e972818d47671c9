/*
 * Holds all channels in one flat vector and derives positions from the channel count.
 */
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Audio files of this host: headerless little-endian IEEE float64, channels interleaved.
struct RawAudio
{
  int channels = 2;
  std::vector<double> samples;

  // Zero channels give 0 frames instead of a division by zero.
  std::size_t Frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
  double At(std::size_t frame, int channel) const
  {
    // With 2 channels, frame 3 of channel 1 is samples[7].
    return samples[frame * std::size_t(channels) + std::size_t(channel)];
  }
};

bool ReadRawAudio(const std::string& path, int channels, RawAudio& audio, std::string& error);
bool WriteRawAudio(const std::string& path, const RawAudio& audio, std::string& error);
