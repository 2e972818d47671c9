// The bypass path: plain copy without latency, the latency delay line otherwise, in both
// precisions, across blocks and in blocks longer than the announced block size.
#include "IPlugCore.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
// Size announced through SetBlockSize. The tests also send blocks of 0, 19 and 25 frames, so the
// processor has to split or skip them itself.
constexpr int kBlockSize = 8;

// Feeds a ramp through PassThroughBuffers in blocks of the given sizes and returns channel 0
// of everything that came out.
template <typename T>
std::vector<double> RunRamp(RecordingProcessor& processor, const std::vector<int>& blocks,
                            bool inPlace, int startValue = 1)
{
  std::vector<double> result;
  // Runs on across the blocks, so a sample lost or repeated at a block boundary shifts the rest of
  // the result and shows up in the comparison.
  int next = startValue;
  for (int nFrames : blocks)
  {
    // The buffers die at the end of this iteration and the processor is handed raw pointers into
    // them, so both routes must be attached again before the next PassThrough call.
    HostBuffers<T> in(1, nFrames), out(1, nFrames);
    for (int s = 0; s < nFrames; ++s)
      in[0][s] = static_cast<T>(next++);
    // In place, one buffer is input and output at once: a delay that writes a sample before
    // reading the input at that position loses it.
    HostBuffers<T>& dest = inPlace ? in : out;
    Attach(processor, kInput, 0, 1, in.Ptrs(), nFrames);
    Attach(processor, kOutput, 0, 1, dest.Ptrs(), nFrames);
    PassThrough<T>(processor, nFrames);
    result.insert(result.end(), dest[0].begin(), dest[0].end());
  }
  return result;
}

// d zeros, then 1, 2, 3, ...
std::vector<double> DelayedRamp(int delay, int nFrames, int startValue = 1)
{
  std::vector<double> expected;
  // With delay 3, 5 frames and start 1, s = 3 gives 1 + 3 - 3 = 1, so the result is 0, 0, 0, 1, 2.
  for (int s = 0; s < nFrames; ++s)
    expected.push_back(s < delay ? 0.0 : startValue + s - delay);
  return expected;
}

int Sum(const std::vector<int>& blocks)
{
  int total = 0;
  for (int n : blocks)
    total += n;
  return total;
}

template <typename T> void CheckDelay(int latency, const std::vector<int>& blocks, bool inPlace)
{
  SCOPED_TRACE(PrecisionName<T>() + " latency " + std::to_string(latency) +
               (inPlace ? " in place" : ""));
  RecordingProcessor processor("1-1", latency);
  processor.SetBlockSize(kBlockSize);
  // Needed for the latency to take effect: without this call the output comes out undelayed, as
  // the fallback test below shows.
  processor.InitLatencyDelay();
  processor.ConnectAll();
  // Exact comparison holds for float too, since the ramp consists of small whole numbers.
  EXPECT_EQ(RunRamp<T>(processor, blocks, inPlace), DelayedRamp(latency, Sum(blocks)));
  EXPECT_TRUE(processor.mCalls.empty()) << "the effect ran while bypassed";
}

TEST(PassThrough, DelaysByTheLatencyAcrossBlocks)
{
  // 45 frames in total. With latency 13 the first three blocks (2 + 5 + 1 = 8 frames) are all
  // silence and sample 1 appears inside the fourth, so the delay line has to carry data over
  // several calls.
  const std::vector<int> blocks = {2, 5, 1, kBlockSize, 3 * kBlockSize + 1, 0, 4};
  for (int latency : {0, 1, 3, kBlockSize + 5})
    for (bool inPlace : {false, true})
    {
      CheckDelay<double>(latency, blocks, inPlace);
      CheckDelay<float>(latency, blocks, inPlace);
    }
}

TEST(PassThrough, WithoutDelayLineLatencyFallsBackToTheCopy)
{
  RecordingProcessor processor("1-1", 3);
  processor.SetBlockSize(kBlockSize);
  processor.ConnectAll();
  // Latency 3 is configured but InitLatencyDelay was not called, so 1 to 10 come out at once.
  EXPECT_EQ(RunRamp<double>(processor, {5, 5}, false), DelayedRamp(0, 10));
}

TEST(PassThrough, SetLatencyRestartsFromSilence)
{
  RecordingProcessor processor("1-1", 2);
  processor.SetBlockSize(kBlockSize);
  processor.InitLatencyDelay();
  processor.ConnectAll();
  EXPECT_EQ(RunRamp<double>(processor, {6}, false), DelayedRamp(2, 6));

  processor.SetLatency(3);
  EXPECT_EQ(processor.GetLatency(), 3);
  // The samples 5 and 6 are still in the line after the first run and must not come out here.
  // Expected are 0, 0, 0, 100, 101, 102, 103, although the precision changes as well.
  EXPECT_EQ(RunRamp<float>(processor, {4, 3}, false, 100), DelayedRamp(3, 7, 100));

  processor.SetLatency(0);
  EXPECT_EQ(RunRamp<double>(processor, {3}, false, 50), DelayedRamp(0, 3, 50));
}

// Outputs beyond the inputs get silence on the delay path too, not what the host left there.
TEST(PassThrough, ExtraOutputsAreSilentWithAndWithoutLatency)
{
  for (int latency : {0, 2})
  {
    SCOPED_TRACE(latency);
    RecordingProcessor processor("2-3", latency);
    processor.SetBlockSize(kBlockSize);
    processor.InitLatencyDelay();
    processor.ConnectAll();
    // The outputs start out non-zero (channel 2 begins at 9.0 - 0.5 = 8.5), so an output that is
    // merely left alone fails the silence check.
    HostBuffers<double> in(2, 6, 1.0), out(3, 6, 9.0);
    processor.AttachBuffers(kInput, 0, 2, in.Ptrs());
    processor.AttachBuffers(kOutput, 0, 3, out.Ptrs());
    processor.PassThroughBuffers(0.0, 6);
    EXPECT_EQ(out[2], std::vector<double>(6, 0.0));
    // The first input sample of channel 1, 1.0 - 0.25 = 0.75, must arrive at exactly the index of
    // the latency.
    EXPECT_EQ(out[1][latency], in[1][0]);
  }
}

// Negates its input and counts its calls, so a processed block differs from a bypassed copy both
// in its samples and in mBlocks. The two channels are fixed to match the "2-2" layout.
class CountingCore : public IPlugCore
{
public:
  CountingCore() : IPlugCore(InstanceInfo{}, MakeCoreConfig()) {}
  static Config MakeCoreConfig()
  {
    Config config;
    config.channelIOStr = "2-2";
    return config;
  }
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    ++mBlocks;
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < nFrames; ++s)
        outputs[c][s] = -inputs[c][s];
  }
  int mBlocks = 0;
};

// The host-less binding: bypassed blocks bypass the effect, and a mono input feeds nothing
// but channel 0 (channel 1 reads silence).
TEST(PassThrough, CoreBindingBypassesTheEffectInBothPrecisions)
{
  CountingCore core;
  core.Reset(44100.0, kBlockSize);
  const int nFrames = 2 * kBlockSize + 3;
  HostBuffers<double> in64(2, nFrames, 0.5), out64(2, nFrames);
  HostBuffers<float> in32(2, nFrames, 0.5), out32(2, nFrames);

  core.ProcessDouble(in64.Ptrs(), out64.Ptrs(), nFrames);
  core.ProcessFloat(in32.Ptrs(), out32.Ptrs(), nFrames, 1);
  // 19 frames at block size 8 are split into 8 + 8 + 3, which makes three calls per precision.
  EXPECT_EQ(core.mBlocks, 3 + 3);
  EXPECT_EQ(out64[1][nFrames - 1], -in64[1][nFrames - 1]);
  EXPECT_EQ(out32[0][nFrames - 1], -in32[0][nFrames - 1]);
  // The effect negates the silent input to -0.0, which compares equal to 0.0f.
  EXPECT_EQ(out32[1][nFrames - 1], 0.0f);

  core.SetBypassed(true);
  core.ProcessDouble(in64.Ptrs(), out64.Ptrs(), nFrames);
  core.ProcessFloat(in32.Ptrs(), out32.Ptrs(), nFrames);
  // Still the 6 from before: the bypassed calls added none.
  EXPECT_EQ(core.mBlocks, 6);
  EXPECT_EQ(out64[1], in64[1]);
  EXPECT_EQ(out32[0], in32[0]);
}
} // namespace
