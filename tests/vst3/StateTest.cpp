/*
 * Checks the saved state in both directions: its exact bytes, a round trip, and restores from
 * streams that are short, report errors or never end. A state is five doubles in parameter order
 * followed by a 32-bit bypass value, 5 * 8 + 4 = 44 bytes. The helpers build and feed such bytes,
 * and the stream classes change only how reads behave. An instance shows a parameter in two
 * places, the running value through GetParam and the host's view through getParamNormalized, and
 * the tests compare both because a restore has to keep them in step.
 */
#include "BrackleInstance.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vst3test;

namespace
{
std::vector<uint8_t> SaveState(IComponent* component)
{
  MemoryStream stream;
  // An ASSERT would not compile here, since it returns without a value from a function that has to
  // return one.
  EXPECT_EQ(component->getState(&stream), kResultOk);
  const auto* data = reinterpret_cast<const uint8_t*>(stream.getData());
  return std::vector<uint8_t>(data, data + stream.getSize());
}

// Copied piece by piece because a struct with these members would normally be padded to 48 bytes.
// The numbers are in the machine's own byte order.
std::vector<uint8_t> StateBytes(const double (&values)[5], int32 bypass)
{
  std::vector<uint8_t> bytes(44);
  std::memcpy(bytes.data(), values, 40);
  std::memcpy(bytes.data() + 40, &bypass, 4);
  return bytes;
}

// Taken by value because the stream works directly on this memory and needs it writable; the copy
// lives until setState has returned.
tresult RestoreState(IComponent* component, std::vector<uint8_t> bytes)
{
  MemoryStream stream(bytes.data(), static_cast<TSize>(bytes.size()));
  return component->setState(&stream);
}

// Counts the reads a restore makes and what each delivered.
class CountingStream : public MemoryStream
{
public:
  using MemoryStream::MemoryStream;
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    const tresult result = MemoryStream::read(buffer, numBytes, numBytesRead);
    // A caller may pass no count pointer; -1 records such a read.
    reads.push_back(numBytesRead ? *numBytesRead : -1);
    return result;
  }
  std::vector<int32> reads;
};
} // namespace

TEST(State, DefaultStateIsFortyFourBytes)
{
  BrackleInstance instance;
  const double defaults[5] = {50.0, 50.0, 0.0, 50.0, 100.0};
  EXPECT_EQ(SaveState(instance.component), StateBytes(defaults, 0));
}

TEST(State, RoundTripRestoresValuesAndTheBypassObjectOnly)
{
  BrackleInstance source;
  source.plug->GetParam(kResolution)->Set(12.5);
  source.plug->GetParam(kVolume)->Set(33.3);
  TestParamChanges changes;
  // Bypass is switched on through a block, as a host would do it, so the save has to pick up a
  // value that arrived by way of process.
  changes.Add(0x10000, 0, 1.0);
  TestBlock<float> block(16);
  block.data.inputParameterChanges = &changes;
  ProcessSetup setup = MakeSetup();
  ASSERT_EQ(static_cast<IAudioProcessor*>(source.plug)->setupProcessing(setup), kResultOk);
  static_cast<IAudioProcessor*>(source.plug)->process(block.data);
  const std::vector<uint8_t> saved = SaveState(source.component);
  ASSERT_EQ(saved.size(), 44u);
  int32 bypass = 0;
  std::memcpy(&bypass, saved.data() + 40, 4);
  EXPECT_EQ(bypass, 1);

  BrackleInstance target;
  // The stream's constructor wants a writable pointer, but the restore only reads, so the saved
  // bytes stay unchanged.
  CountingStream stream(const_cast<uint8_t*>(saved.data()), static_cast<TSize>(saved.size()));
  ASSERT_EQ(target.component->setState(&stream), kResultOk);
  // 44 bytes in 128-byte pieces: one full read, one empty; then the bypass value.
  EXPECT_EQ(stream.reads, (std::vector<int32>{44, 0, 4}));
  EXPECT_DOUBLE_EQ(target.plug->GetParam(kResolution)->Value(), 12.5);
  EXPECT_DOUBLE_EQ(target.plug->GetParam(kVolume)->Value(), 33.3);
  EXPECT_DOUBLE_EQ(target.plug->getParamNormalized(kVolume), 0.333);
  EXPECT_EQ(target.plug->getParamNormalized(0x10000), 1.0);
  // The restored bypass shows in the parameter object only. The running flag is still off after
  // setState.
  EXPECT_FALSE(target.plug->GetBypassed());
}

TEST(State, StreamsThatEndEarlyAreRefused)
{
  const double values[5] = {10.0, 20.0, 30.0, 40.0, 60.0};
  const std::vector<uint8_t> full = StateBytes(values, 0);

  {
    // 20 bytes: two whole parameters are restored, the others keep their values.
    BrackleInstance instance;
    // 20 bytes are 8 + 8 + 4, so the third value is cut in half and must not be used; parameter 2
    // keeps its default of 0.
    EXPECT_EQ(RestoreState(instance.component, {full.begin(), full.begin() + 20}), kResultFalse);
    EXPECT_DOUBLE_EQ(instance.plug->GetParam(0)->Value(), 10.0);
    EXPECT_DOUBLE_EQ(instance.plug->GetParam(1)->Value(), 20.0);
    EXPECT_DOUBLE_EQ(instance.plug->GetParam(2)->Value(), 0.0);
    EXPECT_DOUBLE_EQ(instance.plug->GetParam(4)->Value(), 100.0);
  }
  // The cuts fall at nothing, inside the first value, inside the third, right after the last
  // parameter and inside the bypass value. Even with all five parameters present, 40 bytes are
  // refused because the bypass is missing.
  for (size_t size : {size_t{0}, size_t{7}, size_t{20}, size_t{40}, size_t{42}})
  {
    BrackleInstance instance;
    // The state holds bypass 0, so starting from 1 makes an unwanted overwrite visible.
    instance.plug->setParamNormalized(0x10000, 1.0);
    EXPECT_EQ(
        RestoreState(instance.component, {full.begin(), full.begin() + static_cast<long>(size)}),
        kResultFalse)
        << size;
    // The parameter objects the host reads back show what the instance runs with; the
    // bypass value was never read and stays as it was.
    for (int i = 0; i < 5; ++i)
      EXPECT_DOUBLE_EQ(instance.plug->getParamNormalized(static_cast<ParamID>(i)),
                       instance.plug->GetParam(i)->GetNormalized())
          << size << " " << i;
    EXPECT_EQ(instance.plug->getParamNormalized(0x10000), 1.0) << size;
  }
  BrackleInstance instance;
  EXPECT_EQ(instance.component->setState(nullptr), kResultFalse);
  EXPECT_EQ(instance.component->getState(nullptr), kResultFalse);
}

namespace
{
// A stream whose reads report failure while still delivering the bytes.
class ComplainingStream : public MemoryStream
{
public:
  using MemoryStream::MemoryStream;
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    MemoryStream::read(buffer, numBytes, numBytesRead);
    // Only a read that delivers exactly 4 bytes, the bypass value, reports success. The 44
    // parameter bytes arrive in full but are reported as failed.
    return numBytesRead && *numBytesRead == 4 ? kResultOk : kResultFalse;
  }
};
} // namespace

TEST(State, OnlyWaveLabsFailedReadsAreTrusted)
{
  const double values[5] = {1.0, 2.0, 3.0, 4.0, 5.0};
  std::vector<uint8_t> bytes = StateBytes(values, 0);
  for (const char16_t* host : {u"WaveLab Pro", u"Reaper"})
  {
    BrackleInstance instance(host);
    ComplainingStream stream(bytes.data(), static_cast<TSize>(bytes.size()));
    const bool isWaveLab = std::u16string(host).starts_with(u"WaveLab");
    EXPECT_EQ(instance.component->setState(&stream), isWaveLab ? kResultOk : kResultFalse);
    // Under the WaveLab name the delivered bytes count in spite of the error, so parameter 4
    // becomes 5. Under the other name they are discarded and it keeps its default of 100.
    EXPECT_DOUBLE_EQ(instance.plug->GetParam(4)->Value(), isWaveLab ? 5.0 : 100.0);
  }
}

namespace
{
// A stream that never ends: a complete state, then zeros for as long as anyone reads.
class EndlessStream : public IBStream
{
public:
  explicit EndlessStream(std::vector<uint8_t> head) : mHead(std::move(head)) {}

  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    auto* out = static_cast<uint8_t*>(buffer);
    // The position runs on across reads: the head comes first, and everything past its end is 0.
    for (int32 i = 0; i < numBytes; ++i, ++mPos)
      out[i] = mPos < static_cast<int64>(mHead.size()) ? mHead[static_cast<size_t>(mPos)] : 0;
    totalRead += numBytes;
    if (numBytesRead) *numBytesRead = numBytes;
    return kResultOk;
  }
  tresult PLUGIN_API write(void*, int32, int32*) override { return kResultFalse; }
  tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
  {
    // Only seeks from the start are supported, so a restore that wants to go back has to give an
    // absolute position.
    if (mode != kIBSeekSet || pos < 0) return kResultFalse;
    mPos = pos;
    if (result) *result = mPos;
    return kResultOk;
  }
  tresult PLUGIN_API tell(int64* pos) override
  {
    if (pos) *pos = mPos;
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

  int64 totalRead = 0;

private:
  std::vector<uint8_t> mHead;
  int64 mPos = 0;
};
} // namespace

TEST(State, AStreamThatNeverEndsIsReadOnlyUpToOneMebibyte)
{
  const double values[5] = {10.0, 20.0, 30.0, 40.0, 60.0};
  BrackleInstance instance;
  EndlessStream stream(StateBytes(values, 1));
  EXPECT_EQ(instance.component->setState(&stream), kResultOk);
  // The bulk read stops after 1048576 bytes, and the 4 bytes of the bypass value come on top.
  EXPECT_EQ(stream.totalRead, (int64{1} << 20) + 4);
  EXPECT_DOUBLE_EQ(instance.plug->GetParam(4)->Value(), 60.0);
  // The bypass 1 sits at byte 40 with nothing but zeros after the state. Reading 1 here shows that
  // the restore went back to just behind the fifth parameter instead of reading on from where the
  // bulk read stopped.
  EXPECT_EQ(instance.plug->getParamNormalized(0x10000), 1.0);
}
