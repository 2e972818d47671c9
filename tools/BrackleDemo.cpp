// Renders the built-in demo signal through the effect (host-less core build) to a WAV
// file and prints the peak levels of input and output.
#include "Brackle.h"
#include "CLocale.h"
#include "DemoSignal.h"
#include "WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Largest absolute sample of both channels, or 0 for a buffer without frames.
double Peak(const StereoBuffer& buffer)
{
  double peak = 0.0;
  for (int i = 0; i < buffer.Frames(); ++i)
    peak = std::max({peak, std::fabs(buffer.left[static_cast<size_t>(i)]),
                     std::fabs(buffer.right[static_cast<size_t>(i)])});
  return peak;
}

void PrintPeak(const char* what, double peak)
{
  char text[96];
  // Full scale, 1.0, gives 0 dBFS and 0.5 about -6.02. Silence is mapped to minus infinity without
  // taking the logarithm of zero.
  const double db = peak > 0.0 ? 20.0 * std::log10(peak) : -INFINITY;
  FormatCLocale(text, sizeof text, "%s peak: %.6f (%.2f dBFS)", what, peak, db);
  std::puts(text);
}
} // namespace

int main(int argc, char** argv)
{
  std::string outPath = "brackle-demo.wav";
  if (argc > 1) outPath = argv[1];

  constexpr double kSampleRate = 48000.0;
  constexpr int kBlock = 512;
  const StereoBuffer input = MakeDemoSignal(kSampleRate, 6.0);
  // The copy gives the output its length and sample rate; the loop below then renders over the
  // samples.
  StereoBuffer output = input;

  Brackle plug{InstanceInfo{}};
  plug.GetParam(kResolution)->Set(30.0);
  plug.GetParam(kDownsample)->Set(20.0);
  plug.GetParam(kGateRate)->Set(40.0);
  plug.GetParam(kMix)->Set(80.0);
  plug.GetParam(kVolume)->Set(90.0);
  plug.Reset(kSampleRate, kBlock);

  for (int start = 0; start < input.Frames(); start += kBlock)
  {
    // The last block may be short: 6 s at 48000 Hz is 288000 frames, which is 562 blocks of 512
    // and one of 256.
    const int n = std::min(kBlock, input.Frames() - start);
    // ProcessDouble takes pointers to non-const samples, hence the casts. The input peak is
    // measured after the loop, so it relies on the effect leaving its inputs unchanged.
    double* in[2] = {const_cast<double*>(input.left.data()) + start,
                     const_cast<double*>(input.right.data()) + start};
    double* out[2] = {output.left.data() + start, output.right.data() + start};
    plug.ProcessDouble(in, out, n);
  }

  if (!WriteStereoWavFloat(outPath, output))
  {
    std::fprintf(stderr, "brackle-demo: cannot write %s: %s\n", outPath.c_str(),
                 std::strerror(errno));
    return 1;
  }
  std::printf("wrote %s (%d frames, %.0f Hz, stereo)\n", outPath.c_str(), output.Frames(),
              kSampleRate);
  PrintPeak("input ", Peak(input));
  PrintPeak("output", Peak(output));
  return 0;
}
