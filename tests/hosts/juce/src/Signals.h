#pragma once

#include "RawAudio.h"

#include <cstddef>
#include <string>

// Deterministic stereo test signals, named "KIND[:ARGUMENT]":
//   sine[:HZ]     left HZ (default 440) at 0.8, right 1.5 x HZ at 0.5
//   noise[:SEED]  uniform white noise in [-0.9, 0.9), independent per channel
//   sweep         logarithmic sine sweep 20 Hz .. 20 kHz at 0.7, right channel inverted
//   impulse       1.0 on the first frame of both channels, then silence
//   silence       zeros
bool GenerateSignal(const std::string& name, double sampleRate, std::size_t frames, RawAudio& audio,
                    std::string& error);
