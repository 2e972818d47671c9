// The per-block path runs on the host's audio thread: it must not allocate, lock or make a
// system call.
#include "IPlugProcessor.h"
#include "RealtimeThread.h"

#if defined(BRACKLE_HAVE_EFFECT)
#include "Brackle.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kBlockSize = 64;
// 209 frames, which at a block size of 64 make pieces of 64, 64, 64 and 17.
constexpr int kLongBlock = 3 * kBlockSize + 17; // more frames than the host announced

Config StereoConfig(int latency)
{
  Config config;
  config.channelIOStr = "2-2";
  config.latency = latency;
  return config;
}

// A processor whose ProcessBlock touches every sample, as an effect would.
class GainProcessor : public IPlugProcessor
{
public:
  // Fixes the layout at two inputs and two outputs; ProcessBlock relies on it by indexing channels
  // 0 and 1 directly.
  explicit GainProcessor(int latency) : IPlugProcessor(StereoConfig(latency)) {}
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    // The connection query sits inside the loop, so it runs under the probe too. Its result
    // doubles the output when the second input is unconnected.
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < nFrames; ++s)
        outputs[c][s] = std::tanh(inputs[c][s] * 1.5) * (IsChannelConnected(kInput, 1) ? 1 : 2);
  }
};

// The right channel holds the negated value, so the two channels differ.
template <typename T> struct StereoBuffers
{
  StereoBuffers(int nFrames, T value)
      : left(static_cast<size_t>(nFrames), value), right(static_cast<size_t>(nFrames), -value)
  {
  }
  std::vector<T> left;
  std::vector<T> right;
  // Must stay declared after the vectors, because members are initialised in declaration order and
  // these pointers need the finished storage. A copy of the struct would still point into the
  // source's buffers.
  T* ptrs[2] = {left.data(), right.data()};
};

void ExpectNothingCounted(const RealtimeCounts& counts)
{
  EXPECT_EQ(counts.allocations, 0);
  EXPECT_EQ(counts.deallocations, 0);
  EXPECT_EQ(counts.locks, 0);
  EXPECT_TRUE(NoSystemCalls(counts));
}

TEST(ProcessorRealtime, PerBlockPathAllocatesNothingTakesNoLockAndCallsNoSystem)
{
  GainProcessor processor(3);
  processor.SetChannelConnections(kInput, 0, 2, true);
  processor.SetChannelConnections(kOutput, 0, 2, true);
  // The delay and block size are set up before the counted region, as are the buffers below, so
  // that whatever they allocate is not held against the per-block path.
  processor.InitLatencyDelay();
  processor.SetBlockSize(kBlockSize);
  StereoBuffers<double> in64(kLongBlock, 0.25), out64(kLongBlock, 9.0);
  StereoBuffers<float> in32(kLongBlock, 0.25f), out32(kLongBlock, 9.0f);

  ExpectNothingCounted(RunWithoutSystemCalls(
      [&]
      {
        // Covers an empty block, a single frame, an exact block and one longer than announced.
        for (int nFrames : {0, 1, kBlockSize, kLongBlock})
        {
          for (int nInputs : {2, 1})
          {
            // Disconnects both inputs first; otherwise the second would stay connected from the
            // previous round and the one-input case would never be tested.
            processor.SetChannelConnections(kInput, 0, 2, false);
            processor.SetChannelConnections(kInput, 0, nInputs, true);
            processor.SetChannelConnections(kOutput, 0, 2, true);

            processor.AttachBuffers(kInput, 0, 2, in64.ptrs);
            processor.AttachBuffers(kOutput, 0, 2, out64.ptrs);
            processor.ProcessBuffers(0.0, nFrames);
            processor.AttachBuffers(kInput, 0, 2, in64.ptrs);
            processor.AttachBuffers(kOutput, 0, 2, out64.ptrs);
            processor.PassThroughBuffers(0.0, nFrames);

            // The same calls in single precision; the 0.0f argument selects the float version, as
            // 0.0 did above.
            processor.AttachBuffers(kInput, 0, 2, in32.ptrs, nFrames);
            processor.AttachBuffers(kOutput, 0, 2, out32.ptrs, nFrames);
            processor.ProcessBuffers(0.0f, nFrames);
            processor.AttachBuffers(kInput, 0, 2, in32.ptrs, nFrames);
            processor.AttachBuffers(kOutput, 0, 2, out32.ptrs, nFrames);
            processor.PassThroughBuffers(0.0f, nFrames);
            processor.AttachBuffers(kInput, 0, 2, in32.ptrs, nFrames);
            processor.AttachBuffers(kOutput, 0, 2, out32.ptrs, nFrames);
            processor.ProcessBuffersAccumulating(nFrames);
            processor.ZeroScratchBuffers();
          }
        }
      }));
  // The last double call was a pass-through, and a constant input is still 0.25 after the delay.
  // ProcessBlock would have left tanh(0.375), about 0.358, or twice that for one input.
  EXPECT_EQ(out64.left[kLongBlock - 1], 0.25); // the path really ran
  EXPECT_NE(out32.left[kLongBlock - 1], 9.0f);
}

#if defined(BRACKLE_HAVE_EFFECT)
TEST(ProcessorRealtime, EffectBlocksAllocateNothingTakeNoLockAndCallNoSystem)
{
  Brackle plug{InstanceInfo{}};
  // Done outside the counted region, which then covers only the process calls and the bypass
  // switch.
  plug.Reset(48000.0, kBlockSize);
  StereoBuffers<double> in64(kLongBlock, 0.25), out64(kLongBlock, 9.0);
  StereoBuffers<float> in32(kLongBlock, 0.25f), out32(kLongBlock, 9.0f);

  ExpectNothingCounted(RunWithoutSystemCalls(
      [&]
      {
        for (bool bypassed : {false, true})
        {
          // Switched inside the counted region, so the change itself is held to the same rule as
          // the blocks after it.
          plug.SetBypassed(bypassed);
          for (int nFrames : {0, kBlockSize, kLongBlock})
            for (int nInputs : {2, 1})
            {
              plug.ProcessDouble(in64.ptrs, out64.ptrs, nFrames, nInputs);
              plug.ProcessFloat(in32.ptrs, out32.ptrs, nFrames, nInputs);
            }
        }
      }));
  // Shows that the effect really processed signal; zero counts from a path that did nothing would
  // prove little.
  EXPECT_GT(plug.PeakLevel(), 0.0f);
}

// The effect, counting the pieces its single-precision path took.
class FloatCountingBrackle : public Brackle
{
public:
  FloatCountingBrackle() : Brackle(InstanceInfo{}) {}
  bool ProcessBlockFloat(float** inputs, float** outputs, int nFrames) override
  {
    const bool taken = Brackle::ProcessBlockFloat(inputs, outputs, nFrames);
    // Adds one when the base class took the piece and nothing when it declined.
    floatPieces += taken;
    return taken;
  }
  int floatPieces = 0;
};

// Once the crusher and the gain have settled, host floats go through the effect's
// single-precision path, separate, in place and mono, in one piece and in several.
TEST(ProcessorRealtime, EffectFloatPathAllocatesNothingTakesNoLockAndCallsNoSystem)
{
  FloatCountingBrackle plug;
  plug.Reset(48000.0, kBlockSize);
  StereoBuffers<float> in32(kLongBlock, 0.25f), out32(kLongBlock, 9.0f);
  // 230 calls of 209 frames make 48070, just over one second at 48 kHz, for the effect to settle.
  for (int done = 0; done < 48000; done += kLongBlock)
    plug.ProcessFloat(in32.ptrs, out32.ptrs, kLongBlock);
  // Stops here if the crusher is still moving, since the piece count below assumes that every
  // block takes the float path.
  ASSERT_TRUE(plug.Crusher().settled());
  // Pieces already taken while settling must not enter the count below.
  const int piecesBefore = plug.floatPieces;

  ExpectNothingCounted(RunWithoutSystemCalls(
      [&]
      {
        for (int nFrames : {1, kBlockSize, kLongBlock})
          for (int nInputs : {2, 1})
          {
            plug.ProcessFloat(in32.ptrs, out32.ptrs, nFrames, nInputs);
            // In place: the output of the previous call is both input and output.
            plug.ProcessFloat(out32.ptrs, out32.ptrs, nFrames, nInputs);
          }
      }));
  // One piece per short block, four per long one, for each of the four calls.
  EXPECT_EQ(plug.floatPieces - piecesBefore, 4 * (1 + 1 + 4));
}
#endif
} // namespace
