/*
 * Writes a generated test signal to a raw file, checking all options before any audio is made; bad
 * options or signal names exit with 2, a failed write with 1.
 */
#include "Commands.h"
#include "Signals.h"

#include "SignalOptions.h"

int RunGenerate(const CommandLine& line)
{
  if (!CheckUnknownOptions(line, {"gen", "rate", "frames", "seconds", "out"})) return 2;
  const auto out = line.Value("out");
  const auto signal = line.Value("gen");
  if (!out || !signal || !line.Positional().empty())
    return ReportError(
        "usage: generate --gen SIGNAL --out FILE [--rate SR] [--frames N | --seconds S]", 2);
  std::string error;
  const auto rate = SampleRateOption(line, error);
  // A bad rate leaves the frame count empty too, so one check covers both.
  const auto frames = rate ? FrameCountOption(line, *rate, error) : std::nullopt;
  if (!frames) return ReportError(error, 2);
  RawAudio audio;
  if (!GenerateSignal(*signal, *rate, *frames, audio, error)) return ReportError(error, 2);
  if (!WriteRawAudio(*out, audio, error)) return ReportError(error, 1);
  return 0;
}
