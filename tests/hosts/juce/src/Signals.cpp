/*
 * Builds repeatable stereo signals from a name with an optional argument. GenerateSignal sizes and
 * clears the buffer first and then picks a filler, and the fillers rely on that two-channel
 * layout, writing left at 2i and right at 2i + 1.
 */
#include "Signals.h"

#include "CommandLine.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
class XorShift
{
public:
  // An all-zero state would never leave zero; the + 1 gives seed 0 a usable one.
  explicit XorShift(std::uint64_t seed) : mState(seed * 0x9E3779B97F4A7C15ull + 1) {}

  // Uniform in [-1, 1).
  double Next()
  {
    mState ^= mState >> 12;
    mState ^= mState << 25;
    mState ^= mState >> 27;
    // Dropping 11 bits leaves 53, which a double holds exactly. Dividing by 2^52 gives [0, 2), and
    // the subtraction shifts that to [-1, 1).
    const std::uint64_t bits = (mState * 0x2545F4914F6CDD1Dull) >> 11;
    return static_cast<double>(bits) / 4503599627370496.0 - 1.0;
  }

private:
  std::uint64_t mState;
};

void FillSine(double hz, double rate, RawAudio& audio)
{
  const double twoPi = 2.0 * std::numbers::pi;
  for (std::size_t i = 0; i < audio.Frames(); ++i)
  {
    const double t = static_cast<double>(i) / rate;
    audio.samples[2 * i] = 0.8 * std::sin(twoPi * hz * t);
    audio.samples[2 * i + 1] = 0.5 * std::sin(twoPi * 1.5 * hz * t);
  }
}

void FillNoise(std::uint64_t seed, RawAudio& audio)
{
  // The right channel of seed 1 is therefore the left channel of seed 2.
  XorShift left(seed), right(seed + 1);
  for (std::size_t i = 0; i < audio.Frames(); ++i)
  {
    audio.samples[2 * i] = 0.9 * left.Next();
    audio.samples[2 * i + 1] = 0.9 * right.Next();
  }
}

void FillSweep(double rate, RawAudio& audio)
{
  const double start = 20.0, end = 20000.0;
  const double seconds = static_cast<double>(audio.Frames()) / rate;
  const double k = std::log(end / start);
  for (std::size_t i = 0; i < audio.Frames(); ++i)
  {
    const double t = static_cast<double>(i) / rate;
    // This is the integral of a frequency growing exponentially from start to end, so the pitch
    // glides without phase jumps; halfway through it is about 632 Hz. With no frames the loop is
    // skipped, and so is the division by zero seconds.
    const double phase =
        2.0 * std::numbers::pi * start * seconds / k * (std::exp(t / seconds * k) - 1.0);
    audio.samples[2 * i] = 0.7 * std::sin(phase);
    audio.samples[2 * i + 1] = -0.7 * std::sin(phase);
  }
}
} // namespace

bool GenerateSignal(const std::string& name, double sampleRate, std::size_t frames, RawAudio& audio,
                    std::string& error)
{
  const auto colon = name.find(':');
  const std::string kind = name.substr(0, colon);
  const std::string argument = colon == std::string::npos ? "" : name.substr(colon + 1);
  audio.channels = 2;
  // The zeros are already the finished silence signal and the tail of the impulse.
  audio.samples.assign(frames * 2, 0.0);
  if (kind == "sine")
  {
    const auto hz = argument.empty() ? std::optional<double>(440.0) : ParseNumber(argument);
    if (!hz || *hz <= 0)
    {
      error = "bad sine frequency: " + argument;
      return false;
    }
    FillSine(*hz, sampleRate, audio);
  }
  else if (kind == "noise")
  {
    const auto seed = argument.empty() ? std::optional<long long>(1) : ParseInteger(argument);
    if (!seed)
    {
      error = "bad noise seed: " + argument;
      return false;
    }
    FillNoise(static_cast<std::uint64_t>(*seed), audio);
  }
  else if (kind == "sweep")
    FillSweep(sampleRate, audio);
  else if (kind == "impulse")
  {
    if (frames > 0) audio.samples[0] = audio.samples[1] = 1.0;
  }
  else if (kind != "silence")
  {
    error = "unknown signal: " + name;
    return false;
  }
  return true;
}
