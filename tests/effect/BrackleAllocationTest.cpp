// Block processing runs on the audio thread: it must not allocate, lock or make a system
// call. This program links the realtime probe, which counts the calls made by the probed
// thread.
#include "Brackle.h"
#include "RealtimeThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Every path of the block: gliding and settled controls and gain, gate on and off, mono and
// stereo input, ring wrap, peak merge, the smallest and the largest blocks, and the settled
// crusher at holds of 1, 2, 10 and 32.
TEST(BrackleAudioThread, ProcessBlockNeitherAllocatesNorLocksNorCallsTheSystem)
{
  Brackle plug{InstanceInfo{}};
  plug.Reset(48000.0, 4096);
  std::vector<double> inL(4096), inR(4096), outL(4096), outR(4096);
  for (std::size_t i = 0; i < inL.size(); ++i)
  {
    inL[i] = 0.9 * static_cast<double>((i * 37) % 101) / 101.0 - 0.45;
    inR[i] = -inL[i] * 1.7;
  }
  double* inputs[2] = {inL.data(), inR.data()};
  double* outputs[2] = {outL.data(), outR.data()};

  struct Step
  {
    int param;
    double value;
    int frames;
    int inputsConnected;
  };
  const Step steps[] = {
      {kGateRate, 0, 512, 2},     {kGateRate, 0, 48000, 2},    {kGateRate, 40, 512, 2},
      {kResolution, 90, 1, 1},    {kResolution, 90, 4096, 1},  {kMix, 100, 333, 2},
      {kVolume, 0, 4096, 2},      {kVolume, 0, 0, 2},          {kDownsample, 0, 4096, 2},
      {kVolume, 100, 48000, 2},   {kDownsample, 0, 48000, 2},  {kDownsample, 2.5, 48000, 2},
      {kDownsample, 2.5, 333, 2}, {kDownsample, 23, 48000, 2}, {kDownsample, 80, 48000, 2},
  };
  const RealtimeCounts counts = RunWithoutSystemCalls(
      [&]
      {
        for (const Step& step : steps)
        {
          plug.GetParam(step.param)->Set(step.value);
          for (int done = 0; done < step.frames || done == 0; done += 4096)
          {
            const int n = std::min(4096, step.frames - done);
            plug.ProcessDouble(inputs, outputs, n, step.inputsConnected);
            if (step.frames == 0) break;
          }
        }
      });
  EXPECT_EQ(counts.allocations, 0);
  EXPECT_EQ(counts.locks, 0);
  EXPECT_TRUE(NoSystemCalls(counts));
}
} // namespace
