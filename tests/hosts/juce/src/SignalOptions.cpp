/*
 * Turns the rate and length options into checked numbers, with defaults for missing ones; bad text
 * fills the error and gives an empty result.
 */
#include "SignalOptions.h"

#include <cmath>

std::optional<double> SampleRateOption(const CommandLine& line, std::string& error)
{
  const auto text = line.Value("rate");
  if (!text) return 48000.0;
  const auto rate = ParseNumber(*text);
  if (!rate || *rate < 8000.0 || *rate > 768000.0)
  {
    error = "bad --rate: " + *text;
    return std::nullopt;
  }
  return rate;
}

std::optional<std::size_t> FrameCountOption(const CommandLine& line, double sampleRate,
                                            std::string& error)
{
  // When both are given, --frames wins and --seconds is not even parsed.
  if (const auto text = line.Value("frames"))
  {
    const auto frames = ParseInteger(*text);
    if (!frames || *frames < 0)
    {
      error = "bad --frames: " + *text;
      return std::nullopt;
    }
    return static_cast<std::size_t>(*frames);
  }
  const auto text = line.Value("seconds").value_or("1");
  const auto seconds = ParseNumber(text);
  if (!seconds || *seconds < 0 || *seconds > 3600)
  {
    error = "bad --seconds: " + text;
    return std::nullopt;
  }
  // Rounds to the nearest frame: 0.0001 seconds at 44100 Hz is 4.41, which becomes 4.
  return static_cast<std::size_t>(std::llround(*seconds * sampleRate));
}
