// Block processing of the effect: routing, gain smoothing, scope ring and peak meter.
#include "BrackleRig.h"
#include "ScopeTrace.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

namespace
{
bool SameSamples(const std::vector<double>& a, const std::vector<double>& b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](double x, double y) { return Bits(x) == Bits(y); });
}

// With input channel 1 disconnected, the left input feeds both sides; whatever lies in
// the second input buffer is not read.
TEST(BrackleBlock, MonoInputFeedsBothChannels)
{
  const StereoSignal noise = StereoSignal::Noise(5000, 21, 0.9);
  StereoSignal mono = noise;
  mono.right = mono.left;

  BrackleRig monoRig, dualRig, stereoRig;
  for (BrackleRig* rig : {&monoRig, &dualRig, &stereoRig})
  {
    rig->Set(kGateRate, 30);
    rig->Set(kDownsample, 10);
  }
  const StereoSignal& monoOut = monoRig.Process(noise, 1);
  const StereoSignal& dualOut = dualRig.Process(mono, 2);
  const StereoSignal& stereoOut = stereoRig.Process(noise, 2);
  EXPECT_TRUE(SameSamples(monoOut.left, monoOut.right));
  EXPECT_TRUE(SameSamples(monoOut.left, dualOut.left));
  EXPECT_TRUE(SameSamples(monoOut.right, dualOut.right));
  EXPECT_FALSE(SameSamples(stereoOut.left, stereoOut.right));
}

TEST(BrackleBlock, GainFadesInAt50HzFromAFreshInstance)
{
  for (int blockSize : {1, 512, 48000})
  {
    SCOPED_TRACE(::testing::Message() << "block " << blockSize);
    BrackleRig rig(48000.0);
    rig.ProcessSilence(1);
    const double b = 1.0 - std::exp(-2.0 * 3.141592653589793 / 960.0);
    EXPECT_EQ(rig.plug.SmoothedGain(), b);
    EXPECT_NEAR(rig.plug.SmoothedGain(), 0.00652, 1e-5);
    for (int done = 1; done < 48000; done += blockSize)
      rig.ProcessSilence(std::min(blockSize, 48000 - done));
    EXPECT_NEAR(rig.plug.SmoothedGain(), 1.0, 1e-6);
  }
}

// The smoothed gain decays towards 0 without ever holding a subnormal, ends at exactly 0,
// and then the output is silence that adds nothing to the peak.
TEST(BrackleBlock, VolumeZeroDecaysToExactZeroWithoutSubnormals)
{
  BrackleRig rig(48000.0);
  rig.ProcessSilence(48000);
  rig.Set(kVolume, 0);
  const StereoSignal one = StereoSignal::Constant(1, 0.6, -0.6);
  int samples = 0;
  while (rig.plug.SmoothedGain() != 0.0 && samples < 400000)
  {
    rig.Process(one);
    ++samples;
    ASSERT_NE(std::fpclassify(rig.plug.SmoothedGain()), FP_SUBNORMAL) << "after " << samples;
  }
  ASSERT_EQ(rig.plug.SmoothedGain(), 0.0);
  EXPECT_GT(samples, 100000); // it decays, it does not jump

  rig.plug.TakePeak();
  const StereoSignal& out = rig.Process(StereoSignal::Noise(4096, 5, 1.0));
  for (int i = 0; i < out.Frames(); ++i)
    ASSERT_TRUE(out.left[static_cast<std::size_t>(i)] == 0.0 &&
                out.right[static_cast<std::size_t>(i)] == 0.0)
        << "sample " << i;
  EXPECT_EQ(rig.plug.PeakLevel(), 0.0f);
  EXPECT_EQ(rig.plug.SmoothedGain(), 0.0);
}

// With no wet share left the effect is the input, clamped to full scale, times the gain.
TEST(BrackleBlock, MixZeroPassesTheClampedInputTimesTheGain)
{
  BrackleRig rig(48000.0);
  rig.Set(kMix, 0);
  rig.Set(kResolution, 0);
  rig.Set(kGateRate, 100);
  rig.ProcessSilence(96000);
  const double inputs[] = {1.5, -3.0, 0.25, -0.999, 1.0};
  for (double x : inputs)
  {
    SCOPED_TRACE(::testing::Message() << "input " << x);
    const double gain = rig.plug.SmoothedGain();
    const StereoSignal& out = rig.Process(StereoSignal::Constant(64, x, -x));
    const double clamped = std::clamp(x, -1.0, 1.0);
    EXPECT_EQ(out.left.back(), clamped * gain);
    EXPECT_EQ(out.right.back(), -clamped * gain);
  }
}

// The ring holds the mono mix of the latest 4096 output samples; the write position is the
// number of samples processed modulo 4096.
TEST(BrackleBlock, ScopeRingHoldsTheLatestMonoSamples)
{
  struct Case
  {
    int total;
    int blockSize;
  };
  for (const Case c :
       {Case{0, 1}, Case{10, 1}, Case{10, 10}, Case{4096, 512}, Case{5000, 333}, Case{9000, 4096}})
  {
    SCOPED_TRACE(::testing::Message() << c.total << " samples in blocks of " << c.blockSize);
    BrackleRig rig(48000.0);
    rig.Set(kGateRate, 50);
    const StereoSignal input = StereoSignal::Noise(c.total, 8, 1.0);
    std::vector<float> mono;
    for (int start = 0; start < c.total; start += c.blockSize)
    {
      const int n = std::min(c.blockSize, c.total - start);
      StereoSignal block{{input.left.begin() + start, input.left.begin() + start + n},
                         {input.right.begin() + start, input.right.begin() + start + n}};
      const StereoSignal& out = rig.Process(block);
      for (int i = 0; i < n; ++i)
        mono.push_back(static_cast<float>(
            (out.left[static_cast<std::size_t>(i)] + out.right[static_cast<std::size_t>(i)]) *
            0.5));
    }
    const int pos = rig.plug.ScopeWritePos();
    EXPECT_EQ(pos, c.total % Brackle::kScopeSize);
    for (int back = 1; back <= Brackle::kScopeSize; ++back)
    {
      const float expected =
          back <= c.total ? mono[static_cast<std::size_t>(c.total - back)] : 0.0f;
      ASSERT_EQ(Bits(rig.plug.ScopeSample(pos - back + Brackle::kScopeSize)), Bits(expected))
          << back << " samples back";
    }
  }
}

float BlockPeak(const StereoSignal& out)
{
  float peak = 0.0f;
  for (int i = 0; i < out.Frames(); ++i)
    peak = std::max({peak, static_cast<float>(std::fabs(out.left[static_cast<std::size_t>(i)])),
                     static_cast<float>(std::fabs(out.right[static_cast<std::size_t>(i)]))});
  return peak;
}

// The peak only rises until it is taken; taking it returns it and clears it.
TEST(BrackleBlock, PeakRisesToTheLoudestBlockUntilTaken)
{
  BrackleRig rig(48000.0);
  rig.Set(kMix, 0);
  rig.ProcessSilence(96000);
  EXPECT_EQ(rig.plug.TakePeak(), 0.0f);

  struct Step
  {
    double right; // the loudest input sample of the block
    bool takeAfter;
  };
  const Step steps[] = {{0.8, false}, {0.5, false}, {-0.3, true}, {0.2, false}, {0.9, false}};
  float expected = 0.0f;
  for (const Step& step : steps)
  {
    SCOPED_TRACE(::testing::Message() << "block peaking at " << step.right);
    StereoSignal input = StereoSignal::Noise(512, 2, 0.1);
    input.right[300] = step.right;
    const float blockPeak = BlockPeak(rig.Process(input));
    EXPECT_NEAR(blockPeak, std::fabs(step.right), 1e-5);
    expected = std::max(expected, blockPeak);
    EXPECT_EQ(rig.plug.PeakLevel(), expected);
    if (step.takeAfter)
    {
      EXPECT_EQ(rig.plug.TakePeak(), expected);
      EXPECT_EQ(rig.plug.PeakLevel(), 0.0f);
      expected = 0.0f;
    }
  }
}

// The UI thread takes the peak and reads the ring while the audio thread writes them (the
// thread sanitizer build watches this). With every block louder than the one before, each
// take is the peak of one processed block, the takes rise, and the last block is seen.
// A block of 1 to 3 frames after a capture of 0.8, with inputs of -0.8: at Mix 50 % the
// outputs nearly cancel, while a sample after the block would still hold 0.8 and mix to
// 0.4. The peak is that of the block's own samples, on every hold path.
TEST(BrackleBlock, PeakOfAShortBlockIsItsOwnSamples)
{
  const std::pair<double, int> holds[] = {{5.0, 3}, {23.0, 10}, {50.0, 21}, {100.0, 40}};
  for (const auto& [downsample, hold] : holds)
    for (int n = 1; n <= 3 && n < hold; ++n)
    {
      SCOPED_TRACE(::testing::Message() << "downsample " << downsample << ", " << n << " frames");
      BrackleRig rig(48000.0);
      rig.Set(kResolution, 100);
      rig.Set(kDownsample, downsample);
      rig.ProcessSilence(96000);
      // Captures 0.8 and stops one sample after it.
      while (rig.plug.Crusher().holdCounter != 0)
        rig.ProcessSilence(1);
      rig.Process(StereoSignal::Constant(1, 0.8, 0.8));
      rig.plug.TakePeak();
      const StereoSignal& out = rig.Process(StereoSignal::Constant(n, -0.8, -0.8));
      double peak = 0.0;
      for (int i = 0; i < n; ++i)
        peak = std::max({peak, std::fabs(out.left[static_cast<std::size_t>(i)]),
                         std::fabs(out.right[static_cast<std::size_t>(i)])});
      EXPECT_LT(peak, 0.001);
      EXPECT_EQ(rig.plug.PeakLevel(), static_cast<float>(peak));
    }
}

TEST(BrackleBlock, ConcurrentTakesSeeWholeBlockPeaks)
{
  BrackleRig rig(48000.0);
  rig.Set(kMix, 0);
  rig.ProcessSilence(96000);
  rig.plug.TakePeak();

  constexpr int kBlocks = 4000;
  std::vector<float> blockPeaks;
  blockPeaks.reserve(kBlocks);
  std::vector<float> taken;
  std::atomic<bool> done = false;
  std::thread ui(
      [&]
      {
        float ringSum = 0.0f;
        float trace[Brackle::kScopePoints];
        while (!done.load())
        {
          if (const float peak = rig.plug.TakePeak(); peak != 0.0f) taken.push_back(peak);
          PickScopeTrace(rig.plug, std::span<float, Brackle::kScopePoints>(trace));
          for (const float sample : trace)
            ringSum += sample;
        }
        EXPECT_TRUE(std::isfinite(ringSum));
      });
  for (int block = 0; block < kBlocks; ++block)
  {
    StereoSignal input = StereoSignal::Constant(64, 0.0, 0.0);
    input.left[7] = 0.1 + 0.8 * block / kBlocks;
    blockPeaks.push_back(BlockPeak(rig.Process(input)));
  }
  done = true;
  ui.join();
  if (const float peak = rig.plug.TakePeak(); peak != 0.0f) taken.push_back(peak);

  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(taken.back(), blockPeaks.back());
  for (std::size_t t = 0; t < taken.size(); ++t)
  {
    EXPECT_TRUE(std::binary_search(blockPeaks.begin(), blockPeaks.end(), taken[t])) << taken[t];
    if (t > 0)
    {
      EXPECT_GT(taken[t], taken[t - 1]);
    }
  }
}

// An empty block leaves the whole state as it was.
TEST(BrackleBlock, EmptyBlockChangesNothing)
{
  BrackleRig rig(48000.0);
  rig.Set(kGateRate, 40);
  rig.Process(StereoSignal::Noise(700, 4));
  rig.Set(kResolution, 90);
  const ZarnProcessor<double> crusher = rig.plug.Crusher();
  const double gain = rig.plug.SmoothedGain();
  const int pos = rig.plug.ScopeWritePos();
  const float peak = rig.plug.PeakLevel();
  rig.Process(StereoSignal{});
  EXPECT_EQ(Bits(rig.plug.Crusher().smoothBits), Bits(crusher.smoothBits));
  EXPECT_EQ(rig.plug.Crusher().holdCounter, crusher.holdCounter);
  EXPECT_EQ(Bits(rig.plug.Crusher().gatePhase), Bits(crusher.gatePhase));
  EXPECT_EQ(Bits(rig.plug.SmoothedGain()), Bits(gain));
  EXPECT_EQ(rig.plug.ScopeWritePos(), pos);
  EXPECT_EQ(rig.plug.PeakLevel(), peak);
}
} // namespace
