// Buffer attachment and block dispatch: pointers ProcessBlock sees, conversions of
// single-precision hosts, scratch storage, and blocks longer than the announced block size.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
constexpr int kBlockSize = 16;

// Double-precision hosts need no conversion, so ProcessBlock must get the host's own pointers and
// not copies.
TEST(BufferDispatch, DoubleBuffersReachProcessBlockInPlace)
{
  RecordingProcessor processor("2-2");
  processor.SetBlockSize(kBlockSize);
  processor.ConnectAll();
  HostBuffers<double> in(2, kBlockSize), out(2, kBlockSize);
  processor.AttachBuffers(kInput, 0, 2, in.Ptrs());
  processor.AttachBuffers(kOutput, 0, 2, out.Ptrs());
  processor.ProcessBuffers(0.0, kBlockSize);

  ASSERT_EQ(processor.mCalls.size(), 1u);
  const auto& call = processor.mCalls[0];
  EXPECT_EQ(call.nFrames, kBlockSize);
  EXPECT_EQ(call.inputs, (std::vector<double*>{in.Ptrs()[0], in.Ptrs()[1]}));
  EXPECT_EQ(call.outputs, (std::vector<double*>{out.Ptrs()[0], out.Ptrs()[1]}));
  EXPECT_EQ(out[1][5], RecordingProcessor::Expected(1, in[1][5]));
}

TEST(BufferDispatch, DisconnectedInputSeesScratchAndConsumesNoHostPointer)
{
  RecordingProcessor processor("3-1");
  processor.SetBlockSize(kBlockSize);
  processor.SetChannelConnections(kInput, 0, 3, true);
  // The arguments are the first channel and the number of channels, so this disconnects the middle
  // input alone.
  processor.SetChannelConnections(kInput, 1, 1, false);
  processor.SetChannelConnections(kOutput, 0, 1, true);
  HostBuffers<double> in(2, kBlockSize, 0.5), out(1, kBlockSize);
  // Three channels are attached from an array of two pointers. Attaching must take a pointer for
  // connected channels only, so channel 2 gets the second one; taking one for channel 1 as well
  // would read past the end of the array.
  processor.AttachBuffers(kInput, 0, 3, in.Ptrs());
  processor.AttachBuffers(kOutput, 0, 1, out.Ptrs());
  processor.ProcessBuffers(0.0, kBlockSize);

  ASSERT_EQ(processor.mCalls.size(), 1u);
  const auto& call = processor.mCalls[0];
  EXPECT_EQ(call.inputs[0], in.Ptrs()[0]);
  EXPECT_EQ(call.inputs[2], in.Ptrs()[1]);
  // A disconnected channel still needs a valid pointer, because ProcessBlock may read it without
  // checking. It must not be a host buffer, or it would carry another channel's signal.
  ASSERT_NE(call.inputs[1], nullptr);
  EXPECT_NE(call.inputs[1], in.Ptrs()[0]);
  EXPECT_NE(call.inputs[1], in.Ptrs()[1]);
  EXPECT_EQ(call.inputSamples[1], std::vector<double>(kBlockSize, 0.0));
}

TEST(BufferDispatch, FloatHostInPlaceReadsTheConvertedInputAndReceivesTheResult)
{
  RecordingProcessor processor("2-2");
  processor.SetBlockSize(kBlockSize);
  processor.ConnectAll();
  HostBuffers<float> io(2, kBlockSize, 0.1);
  // Copied before processing, because input and output share the same buffers and the block
  // overwrites them.
  const std::vector<float> original = io[1];
  processor.AttachBuffers(kInput, 0, 2, io.Ptrs(), kBlockSize);
  processor.AttachBuffers(kOutput, 0, 2, io.Ptrs(), kBlockSize);
  processor.ProcessBuffers(0.0f, kBlockSize);

  ASSERT_EQ(processor.mCalls.size(), 1u);
  for (int s = 0; s < kBlockSize; ++s)
  {
    EXPECT_EQ(processor.mCalls[0].inputSamples[1][s], static_cast<double>(original[s]));
    // The result is computed in double and narrowed once, at the end, so the expected value does
    // the same.
    EXPECT_EQ(io[1][s], static_cast<float>(RecordingProcessor::Expected(1, original[s])));
  }
}

TEST(BufferDispatch, DefaultProcessBlockCopiesAndZeroesTheRest)
{
  const struct
  {
    const char* layout;
    int nIn, nOut;
  } cases[] = {{"2-3", 2, 3}, {"3-2", 3, 2}, {"2-2", 2, 2}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.layout);
    // Uses the base class itself, to test the ProcessBlock that a plug-in gets when it does not
    // override it.
    IPlugProcessor processor(RecordingProcessor::MakeConfig(c.layout, 0));
    processor.SetBlockSize(kBlockSize);
    processor.SetChannelConnections(kInput, 0, c.nIn, true);
    processor.SetChannelConnections(kOutput, 0, c.nOut, true);
    // The outputs are created with 9.0, so that zeros in a channel without an input must come from
    // the block.
    HostBuffers<double> in(c.nIn, kBlockSize, 0.3), out(c.nOut, kBlockSize, 9.0);
    processor.AttachBuffers(kInput, 0, c.nIn, in.Ptrs());
    processor.AttachBuffers(kOutput, 0, c.nOut, out.Ptrs());
    processor.ProcessBuffers(0.0, kBlockSize);
    // For 2-3 the third output has no matching input and must be silent; for 3-2 the third input
    // is dropped.
    for (int ch = 0; ch < c.nOut; ++ch)
      EXPECT_EQ(out[ch], ch < c.nIn ? in[ch] : std::vector<double>(kBlockSize, 0.0)) << ch;
  }
}

// A float input attached in one block and disconnected in the next leaves its samples in
// scratch storage: they survive an unchanged block size, not a new one or ZeroScratchBuffers.
TEST(BufferDispatch, ScratchContentsAcrossBlockSizeChangesAndZeroing)
{
  // What happens between the two blocks of a case.
  enum class Step
  {
    kNone,
    kSameBlockSize,
    kNewBlockSize,
    kZeroScratch
  };
  const struct
  {
    Step step;
    // Whether the second block is expected to see the first block's samples on the disconnected
    // input.
    bool stale;
  } cases[] = {{Step::kNone, true},
               {Step::kSameBlockSize, true},
               {Step::kNewBlockSize, false},
               {Step::kZeroScratch, false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.step));
    RecordingProcessor processor("2-2");
    processor.SetBlockSize(kBlockSize);
    processor.ConnectAll();
    HostBuffers<float> in(2, kBlockSize, 0.5), out(2, kBlockSize);
    processor.AttachBuffers(kInput, 0, 2, in.Ptrs(), kBlockSize);
    processor.AttachBuffers(kOutput, 0, 2, out.Ptrs(), kBlockSize);
    processor.ProcessBuffers(0.0f, kBlockSize);

    // Announcing the size already in use must keep the scratch contents; a new size must clear
    // them.
    if (c.step == Step::kSameBlockSize) processor.SetBlockSize(kBlockSize);
    if (c.step == Step::kNewBlockSize) processor.SetBlockSize(2 * kBlockSize);
    if (c.step == Step::kZeroScratch) processor.ZeroScratchBuffers();
    EXPECT_EQ(processor.GetBlockSize(),
              c.step == Step::kNewBlockSize ? 2 * kBlockSize : kBlockSize);

    // Disconnecting after the first block sends channel 1 to the scratch storage that held its
    // converted samples.
    processor.SetChannelConnections(kInput, 1, 1, false);
    // Four frames are fewer than the 16 converted before, so each sample compared below was
    // written by the first block.
    processor.AttachBuffers(kInput, 0, 2, in.Ptrs(), 4);
    processor.AttachBuffers(kOutput, 0, 2, out.Ptrs(), 4);
    processor.ProcessBuffers(0.0f, 4);
    ASSERT_EQ(processor.mCalls.size(), 2u);
    const std::vector<double>& seen = processor.mCalls[1].inputSamples[1];
    for (int s = 0; s < 4; ++s)
      EXPECT_EQ(seen[s], c.stale ? static_cast<double>(in[1][s]) : 0.0) << s;
  }
}

// Runs one block that may be longer than the announced size, then checks both the pieces that
// ProcessBlock saw and the joined output.
template <typename T> void CheckLongBlock(int nFrames, int nInputsConnected)
{
  SCOPED_TRACE(PrecisionName<T>() + " frames " + std::to_string(nFrames) + " inputs " +
               std::to_string(nInputsConnected));
  RecordingProcessor processor("2-2");
  processor.SetBlockSize(kBlockSize);
  processor.ConnectAll();
  // The range may go past the last input: a start of 1 with a count of 2 covers one existing
  // channel, and a start of 2 covers none. The call has to ignore the excess.
  processor.SetChannelConnections(kInput, nInputsConnected, 2, false);
  HostBuffers<T> in(2, nFrames, 0.2), out(2, nFrames, 9.0);
  Attach(processor, kInput, 0, 2, in.Ptrs(), nFrames);
  Attach(processor, kOutput, 0, 2, out.Ptrs(), nFrames);
  Process<T>(processor, nFrames);

  int total = 0;
  for (const auto& call : processor.mCalls)
  {
    // The number of pieces is left open. They must be non-empty, stay within the block size and
    // add up to the frames requested.
    EXPECT_LE(call.nFrames, kBlockSize);
    EXPECT_GT(call.nFrames, 0);
    total += call.nFrames;
  }
  EXPECT_EQ(total, nFrames);
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < nFrames; ++s)
    {
      // A disconnected input must read as zero in later pieces too, not just in the first.
      const double input = c < nInputsConnected ? static_cast<double>(in[c][s]) : 0.0;
      ASSERT_EQ(out[c][s], static_cast<T>(RecordingProcessor::Expected(c, input)))
          << "channel " << c << " frame " << s;
    }
}

TEST(BufferDispatch, MoreFramesThanAnnouncedRunInPiecesOfAtMostTheBlockSize)
{
  // The lengths are 15, 16, 17 and 53 frames: just below, at and above the limit, and one that
  // needs at least four pieces.
  for (int nFrames : {kBlockSize - 1, kBlockSize, kBlockSize + 1, 3 * kBlockSize + 5})
    for (int nInputs : {2, 1})
    {
      CheckLongBlock<double>(nFrames, nInputs);
      CheckLongBlock<float>(nFrames, nInputs);
    }
}

// Zero frames must not be dropped by the splitting into pieces: ProcessBlock still runs once, with
// a frame count of 0.
TEST(BufferDispatch, AnEmptyBlockReachesProcessBlockOnce)
{
  RecordingProcessor processor("2-2");
  processor.SetBlockSize(kBlockSize);
  processor.ConnectAll();
  HostBuffers<float> in(2, 1), out(2, 1, 9.0);
  processor.AttachBuffers(kInput, 0, 2, in.Ptrs(), 0);
  processor.AttachBuffers(kOutput, 0, 2, out.Ptrs(), 0);
  processor.ProcessBuffers(0.0f, 0);
  ASSERT_EQ(processor.mCalls.size(), 1u);
  EXPECT_EQ(processor.mCalls[0].nFrames, 0);
  // No frame was asked for, so the output keeps its starting value.
  EXPECT_EQ(out[0][0], 9.0f);
}

// Without a block size there is no scratch storage: the block is silent, not processed.
TEST(BufferDispatch, WithoutBlockSizeOutputsAreSilenced)
{
  // SetBlockSize is left out here, so GetBlockSize would still be 0.
  RecordingProcessor processor("2-2");
  processor.ConnectAll();
  HostBuffers<double> in(2, 8, 0.5), out64(2, 8, 9.0);
  HostBuffers<float> out32(2, 8, 9.0);
  processor.AttachBuffers(kInput, 0, 2, in.Ptrs());
  processor.AttachBuffers(kOutput, 0, 2, out64.Ptrs());
  processor.ProcessBuffers(0.0, 8);
  // The inputs are attached again because an attachment lasts for one block.
  processor.AttachBuffers(kInput, 0, 2, in.Ptrs());
  processor.AttachBuffers(kOutput, 0, 2, out32.Ptrs(), 8);
  processor.ProcessBuffers(0.0f, 8);
  // Both precisions must take the silent path: ProcessBlock is not called, yet the host's outputs
  // are cleared.
  EXPECT_TRUE(processor.mCalls.empty());
  EXPECT_EQ(out64[1], std::vector<double>(8, 0.0));
  EXPECT_EQ(out32[1], std::vector<float>(8, 0.0f));
}

// Host buffers are borrowed for one block: a connected channel the host does not supply
// (a null pointer, or no attachment at all in a later block) reads silence and is discarded.
TEST(BufferDispatch, UnsuppliedChannelsReadSilenceAndOldHostBuffersAreNotReused)
{
  RecordingProcessor processor("2-2");
  processor.SetBlockSize(kBlockSize);
  processor.ConnectAll();
  HostBuffers<double> in(2, kBlockSize, 0.5), out(2, kBlockSize);
  processor.AttachBuffers(kInput, 0, 2, in.Ptrs());
  processor.AttachBuffers(kOutput, 0, 2, out.Ptrs());
  processor.ProcessBuffers(0.0, kBlockSize);
  // Kept to show later that a block without attached outputs does not write to the old buffer.
  const std::vector<double> firstOutput = out[0];

  // Channel 1 stays connected but has no buffer, which must behave like silence and not pass null
  // to ProcessBlock.
  double* partialInputs[2] = {in.Ptrs()[0], nullptr};
  processor.AttachBuffers(kInput, 0, 2, partialInputs);
  // The outputs were not attached again, so this block must write somewhere other than the host
  // memory of the block before.
  processor.ProcessBuffers(0.0, kBlockSize);
  ASSERT_EQ(processor.mCalls.size(), 2u);
  EXPECT_EQ(processor.mCalls[1].inputs[0], in.Ptrs()[0]);
  EXPECT_EQ(processor.mCalls[1].inputSamples[1], std::vector<double>(kBlockSize, 0.0));
  EXPECT_NE(processor.mCalls[1].outputs[0], out.Ptrs()[0]);
  EXPECT_EQ(out[0], firstOutput);

  HostBuffers<float> floatIn(2, kBlockSize, 0.5);
  processor.AttachBuffers(kInput, 0, 2, floatIn.Ptrs(), kBlockSize);
  processor.ProcessBuffers(0.0f, kBlockSize);
  // Nothing is attached for this call. The samples converted for the previous block must not be
  // heard again, although the channels are still connected.
  processor.ProcessBuffers(0.0f, kBlockSize);
  ASSERT_EQ(processor.mCalls.size(), 4u);
  EXPECT_EQ(processor.mCalls[2].inputSamples[0][3], static_cast<double>(floatIn[0][3]));
  EXPECT_EQ(processor.mCalls[3].inputSamples[0], std::vector<double>(kBlockSize, 0.0));
}

TEST(BufferDispatch, AccumulatingAddsIntoFloatOutputsAcrossPieces)
{
  // Makes 35 frames, more than two full blocks, so the output position has to move on with each
  // piece.
  const int nFrames = 2 * kBlockSize + 3;
  RecordingProcessor processor("1-1");
  processor.SetBlockSize(kBlockSize);
  processor.ConnectAll();
  HostBuffers<float> in(1, nFrames, 0.1), out(1, nFrames, 0.0);
  // Starting from 1.0 separates adding from overwriting.
  for (float& sample : out[0])
    sample = 1.0f;
  processor.AttachBuffers(kInput, 0, 1, in.Ptrs(), nFrames);
  processor.AttachBuffers(kOutput, 0, 1, out.Ptrs(), nFrames);
  processor.ProcessBuffersAccumulating(nFrames);
  // The result is narrowed to float before it is added. Adding in double and narrowing afterwards
  // could round differently and break the exact comparison.
  for (int s = 0; s < nFrames; ++s)
    ASSERT_EQ(out[0][s], 1.0f + static_cast<float>(RecordingProcessor::Expected(0, in[0][s]))) << s;
}

// Counts the messages that reach SendMidiMsg and reports failure for a status of 0, so a test can
// make one message of a list fail.
class MidiCountingProcessor : public IPlugProcessor
{
public:
  MidiCountingProcessor() : IPlugProcessor(RecordingProcessor::MakeConfig("2-2", 0)) {}
  bool SendMidiMsg(const IMidiMsg& msg) override
  {
    ++mSent;
    return msg.mStatus != 0;
  }
  int mSent = 0;
};

// Checks a processor on which nothing has been set yet, then the forwarding of MIDI through the
// overridden SendMidiMsg.
TEST(ProcessorState, DefaultsTransportAndMidiForwarding)
{
  MidiCountingProcessor processor;
  EXPECT_EQ(processor.GetSampleRate(), 48000.0);
  EXPECT_EQ(processor.GetBlockSize(), 0);
  EXPECT_EQ(processor.GetTailSize(), 0);
  EXPECT_FALSE(processor.GetBypassed());
  EXPECT_EQ(processor.GetTempo(), 120.0);
  EXPECT_EQ(processor.GetSamplePos(), -1.0);
  EXPECT_EQ(processor.GetTransportInfo().mNumerator, 4);
  // At 120 beats per minute a beat lasts half a second, which is 24000 samples at 48000 Hz.
  EXPECT_EQ(processor.GetSamplesPerBeat(), 24000.0);
  ITransportInfo stopped;
  stopped.mTempo = 0.0;
  processor.SetTransportInfo(stopped);
  // A tempo of 0 must give 0 and not the result of a division by zero.
  EXPECT_EQ(processor.GetSamplesPerBeat(), 0.0);
  processor.SetTailSize(IPlugProcessor::kInfiniteTail);
  // The infinite tail is the largest 32-bit signed integer, so hosts can still treat it as a
  // length.
  EXPECT_EQ(processor.GetTailSize(), 2147483647);

  // An empty list counts as sent.
  EXPECT_TRUE(processor.SendMidiMsgs({}));
  const IMidiMsg msgs[] = {{0, 0x90, 60, 100}, {1, 0x00, 0, 0}, {2, 0x80, 60, 0}};
  // The second message has status 0 and fails, which makes the whole result false. The count of 3
  // shows that the one after it is still sent.
  EXPECT_FALSE(processor.SendMidiMsgs(msgs));
  EXPECT_EQ(processor.mSent, 3);
  // By default an incoming message is passed on through SendMidiMsg, which raises the count to 4.
  processor.ProcessMidiMsg(msgs[0]);
  EXPECT_EQ(processor.mSent, 4);
  // SendSysEx is not overridden here, and its default reports that nothing was sent.
  EXPECT_FALSE(processor.SendSysEx(ISysEx{}));
}
} // namespace
