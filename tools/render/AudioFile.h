#pragma once

#include <string>
#include <vector>

// Deinterleaved audio as read from or written to a file.
struct AudioData
{
  double sampleRate = 48000.0;
  std::vector<std::vector<double>> channels;
  int Frames() const { return channels.empty() ? 0 : static_cast<int>(channels[0].size()); }
};

// Reads any file libsndfile knows (WAV, AIFF, FLAC, ...); false with `error` set.
bool ReadAudioFile(const std::string& path, AudioData& audio, std::string& error);
// Writes by extension: .wav as 32-bit float, .aif/.aiff and .flac as 24-bit integers.
bool WriteAudioFile(const std::string& path, const AudioData& audio, std::string& error);
// True when the output extension is one WriteAudioFile knows.
bool IsKnownOutputFormat(const std::string& path);
// True when writing `output` would replace the file `input` (same path after resolving
// links, or the same inode).
bool SameFile(const std::string& input, const std::string& output);
