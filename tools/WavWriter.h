#pragma once

#include <string>

struct StereoBuffer;

// Writes a stereo 32-bit float WAV file; false when the file cannot be written.
bool WriteStereoWavFloat(const std::string& path, const StereoBuffer& buffer);
