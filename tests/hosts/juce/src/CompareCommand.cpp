/*
 * Compares two raw files sample by sample, prints the measurements as one JSON object and turns
 * the verdict into the exit code. Without a tolerance the verdict is bitwise equality; with one it
 * is the largest absolute difference. Both need equal lengths.
 */
#include "Commands.h"
#include "JsonWriter.h"
#include "RawAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
double Peak(const RawAudio& audio)
{
  double peak = 0;
  // A NaN sample leaves the peak as it was, because comparing with NaN is false; no samples give
  // 0.
  for (const double sample : audio.samples)
    peak = std::max(peak, std::abs(sample));
  return peak;
}
} // namespace

int RunCompare(const CommandLine& line)
{
  if (!CheckUnknownOptions(line, {"channels", "tolerance"})) return 2;
  if (line.Positional().size() != 2)
    return ReportError("usage: compare A.raw B.raw [--channels N] [--tolerance T]", 2);
  const auto channels = ParseInteger(line.Value("channels").value_or("2"));
  if (!channels || *channels < 1 || *channels > 64) return ReportError("bad --channels", 2);
  std::optional<double> tolerance;
  if (const auto text = line.Value("tolerance"))
  {
    tolerance = ParseNumber(*text);
    if (!tolerance || *tolerance < 0) return ReportError("bad --tolerance: " + *text, 2);
  }
  RawAudio a, b;
  std::string error;
  if (!ReadRawAudio(line.Positional()[0], int(*channels), a, error) ||
      !ReadRawAudio(line.Positional()[1], int(*channels), b, error))
    return ReportError(error, 1);

  const bool sameLength = a.samples.size() == b.samples.size();
  // Comparing bytes tells 0.0 from -0.0 and lets NaNs with the same bits match, neither of which
  // == would do.
  const bool identical = sameLength && std::memcmp(a.samples.data(), b.samples.data(),
                                                   a.samples.size() * sizeof(double)) == 0;
  double maxDiff = 0;
  long long firstDifference = -1;
  const std::size_t common = std::min(a.samples.size(), b.samples.size());
  for (std::size_t i = 0; i < common; ++i)
  {
    const double diff = std::abs(a.samples[i] - b.samples[i]);
    const bool differs = std::memcmp(&a.samples[i], &b.samples[i], sizeof(double)) != 0;
    // Samples are interleaved, so dividing by the channel count gives the frame: sample 5 of a
    // stereo file lies in frame 2.
    if (differs && firstDifference < 0)
      firstDifference = static_cast<long long>(i / std::size_t(*channels));
    // A NaN difference is kept once seen, since std::max would lose it. It fails a tolerance check
    // and prints as null.
    if (std::isnan(diff))
      maxDiff = diff;
    else if (!std::isnan(maxDiff))
      maxDiff = std::max(maxDiff, diff);
  }
  // When the shared part matches, the difference starts where the shorter file ends: 100 against
  // 120 stereo samples gives frame 50.
  if (!sameLength && firstDifference < 0)
    firstDifference = static_cast<long long>(common / std::size_t(*channels));

  const bool pass =
      tolerance ? sameLength && !std::isnan(maxDiff) && maxDiff <= *tolerance : identical;
  JsonWriter json;
  json.BeginObject()
      .Key("identical")
      .Bool(identical)
      .Key("sameLength")
      .Bool(sameLength)
      .Key("framesA")
      .Integer(static_cast<long long>(a.Frames()))
      .Key("framesB")
      .Integer(static_cast<long long>(b.Frames()))
      .Key("firstDifferentFrame")
      .Integer(firstDifference)
      .Key("maxAbsDiff")
      .Number(maxDiff)
      .Key("peakA")
      .Number(Peak(a))
      .Key("peakB")
      .Number(Peak(b))
      .Key("pass")
      .Bool(pass)
      .EndObject();
  std::cout << json.Text() << '\n';
  return pass ? 0 : 1;
}
