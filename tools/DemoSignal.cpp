/*
 * Synthesises a short stereo loop of chords, bass, kick and hi-hat as test input. Every voice is
 * computed sample by sample from the time and beat position; only the noise generator and the hat
 * envelope carry state from one sample to the next. Both start afresh in each call, so equal
 * arguments give equal signals.
 */
#include "DemoSignal.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kTempo = 112.0; // beats per minute

// Equal temperament: note 69 is 440 Hz, and 57, an octave lower, is 220 Hz.
double MidiToHz(int note)
{
  return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Deterministic noise so every run renders the same file.
class Noise
{
public:
  double Next()
  {
    mState = mState * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits fit a double exactly; dividing by 2^53 and rescaling gives values from -1 up
    // to, but not including, 1.
    return static_cast<double>(mState >> 11) / 9007199254740992.0 * 2.0 - 1.0;
  }

private:
  uint64_t mState = 0x9E3779B97F4A7C15ULL;
};
} // namespace

StereoBuffer MakeDemoSignal(double sampleRate, double seconds)
{
  StereoBuffer out;
  out.sampleRate = sampleRate;
  const int frames = static_cast<int>(seconds * sampleRate);
  out.left.assign(static_cast<size_t>(frames), 0.0);
  out.right.assign(static_cast<size_t>(frames), 0.0);

  // A minor progression, one chord per bar: Am, F, C, G.
  const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
  const int bass[4] = {45, 41, 36, 43};
  const double samplesPerBeat = sampleRate * 60.0 / kTempo;
  Noise noise;
  double hatEnv = 0.0;

  for (int i = 0; i < frames; ++i)
  {
    const double t = i / sampleRate;
    const double beat = i / samplesPerBeat;
    // Wraps after four bars, 16 beats or about 8.57 s, which keeps the chord index in range.
    const int bar = static_cast<int>(beat / 4.0) % 4;
    const double beatPhase = beat - std::floor(beat);
    const double eighthPhase = beat * 2.0 - std::floor(beat * 2.0);

    double pad = 0.0;
    for (int v = 0; v < 3; ++v)
    {
      const double f = MidiToHz(chords[bar][v]);
      pad += std::sin(2.0 * kPi * f * t) + 0.3 * std::sin(4.0 * kPi * f * t);
    }
    pad *= 0.08;

    const double bf = MidiToHz(bass[bar]);
    const double saw = 2.0 * (bf * t - std::floor(bf * t + 0.5));
    const double bassEnv = std::exp(-3.0 * eighthPhase);
    const double bassVoice = 0.22 * saw * bassEnv;

    const double kickTime = beatPhase * samplesPerBeat / sampleRate;
    // The phase is the integral of a falling pitch, 50 + 60 * exp(-30 t) Hz, so the sweep from 110
    // towards 50 Hz has no jumps.
    const double kick =
        0.6 *
        std::sin(2.0 * kPi * (50.0 * kickTime + 60.0 * (1.0 - std::exp(-kickTime * 30.0)) / 30.0)) *
        std::exp(-kickTime * 9.0);

    // The left side counts samples since the eighth began, so the envelope restarts on its first
    // sample.
    if (eighthPhase * samplesPerBeat / 2.0 < 1.0) hatEnv = 1.0;
    hatEnv *= std::exp(-1.0 / (0.03 * sampleRate));
    const double hat = 0.12 * noise.Next() * hatEnv;

    out.left[static_cast<size_t>(i)] = pad * 1.1 + bassVoice + kick + hat * 0.7;
    out.right[static_cast<size_t>(i)] = pad * 0.9 + bassVoice + kick + hat * 1.3;
  }
  return out;
}
