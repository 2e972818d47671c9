/*
 * Checks one idle tick in isolation, using two real queues and a plain recorder in place of the
 * plug-in. A tick hands over the waiting MIDI, then the waiting SysEx, then calls OnIdle once,
 * even when there was nothing to deliver. The recorder can also push while it is being called,
 * which imitates a producer that is active during the tick.
 */
#include "IdleTick.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
template <typename... Args> std::string Format(const char* format, Args... args)
{
  char text[64];
  std::snprintf(text, sizeof(text), format, args...);
  return text;
}

// Records what one idle tick delivers, in order. An editor that is closed still receives
// the calls (and drops them), so the same recorder stands for both.
struct RecordingDelegate
{
  void SendMidiMsgFromDelegate(const IMidiMsg& msg)
  {
    events.push_back(Format("midi %d %d %d %d", msg.mOffset, msg.mStatus, msg.mData1, msg.mData2));
    if (pushDuringTick) pushDuringTick->Push(IMidiMsg{99, 0xB0, 1, 2});
  }

  void SendSysexMsgFromDelegate(const ISysEx& msg)
  {
    std::string event = Format("sysex %d size %d", msg.mOffset, msg.mSize);
    // At most four bytes are logged, which keeps the text of a full-size record within Format's
    // 64-character buffer.
    for (int i = 0; i < msg.mSize && i < 4; ++i)
      event.append(Format(" %d", msg.mData[i]));
    events.push_back(event);
  }

  void OnIdle() { events.push_back("idle"); }

  std::vector<std::string> events;
  // When set, each MIDI delivery pushes one more message here; null turns this off.
  IPlugQueue<IMidiMsg>* pushDuringTick = nullptr;
};

struct IdleTickTest : testing::Test
{
  IPlugQueue<IMidiMsg> midi{32};
  IPlugQueue<SysExData> sysEx{4};
  RecordingDelegate delegate;

  // The size is given apart from the bytes, so a test can claim a size that does not match them.
  // Bytes not listed stay zero.
  void PushSysEx(int offset, int size, std::initializer_list<uint8_t> bytes)
  {
    SysExData data{};
    data.mOffset = offset;
    data.mSize = size;
    int i = 0;
    for (uint8_t b : bytes)
      data.mData[i++] = b;
    ASSERT_TRUE(sysEx.Push(data));
  }
};
} // namespace

TEST_F(IdleTickTest, DeliversMidiThenSysExThenCallsOnIdle)
{
  midi.Push(IMidiMsg{0, 0x90, 60, 100});
  midi.Push(IMidiMsg{5, 0x80, 60, 0});
  PushSysEx(3, 3, {0xF0, 0x7D, 0xF7});
  PushSysEx(7, 2, {0xF0, 0xF7});

  RunIdleTick(midi, sysEx, delegate);

  const std::vector<std::string> expected = {"midi 0 144 60 100", "midi 5 128 60 0",
                                             "sysex 3 size 3 240 125 247", "sysex 7 size 2 240 247",
                                             "idle"};
  EXPECT_EQ(delegate.events, expected);
  EXPECT_EQ(midi.NQueued(), 0);
  EXPECT_EQ(sysEx.NQueued(), 0);
}

TEST_F(IdleTickTest, EmptyQueuesStillCallOnIdleEveryTick)
{
  RunIdleTick(midi, sysEx, delegate);
  RunIdleTick(midi, sysEx, delegate);
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"idle", "idle"}));
}

TEST_F(IdleTickTest, FullQueuesAreEmptiedInOneTick)
{
  for (int i = 0; i < 32; ++i)
    ASSERT_TRUE(midi.Push(IMidiMsg{i, 0x90, static_cast<uint8_t>(i), 1}));
  for (int i = 0; i < 4; ++i)
    PushSysEx(i, 1, {0xF0});

  RunIdleTick(midi, sysEx, delegate);
  EXPECT_EQ(delegate.events.size(), 32u + 4u + 1u);
  // Index 31 is the last MIDI message, so all 32 came before the first SysEx.
  EXPECT_EQ(delegate.events[31], "midi 31 144 31 1");
  EXPECT_EQ(midi.NQueued(), 0);
  EXPECT_EQ(sysEx.NQueued(), 0);
}

TEST_F(IdleTickTest, ItemsArrivingDuringATickWaitForTheNext)
{
  midi.Push(IMidiMsg{1, 0x90, 60, 100});
  midi.Push(IMidiMsg{2, 0x90, 61, 100});
  delegate.pushDuringTick = &midi;

  RunIdleTick(midi, sysEx, delegate);
  // Two MIDI events and the idle make 3. Each delivery pushed another message, and those two wait
  // for the next tick; draining until empty would never end here, as every delivery refills the
  // queue.
  EXPECT_EQ(delegate.events.size(), 3u);
  EXPECT_EQ(midi.NQueued(), 2);
}

TEST_F(IdleTickTest, SysExSizeIsNeverLargerThanTheRecord)
{
  PushSysEx(0, SysExData::kMaxBytes + 100, {0xF0});
  PushSysEx(0, -5, {0xF0});
  RunIdleTick(midi, sysEx, delegate);
  ASSERT_EQ(delegate.events.size(), 3u);
  // The claimed 612 bytes are cut to the record's 512, so the receiver cannot read past the array.
  // In the next record, -5 becomes 0.
  EXPECT_EQ(delegate.events[0], "sysex 0 size 512 240 0 0 0");
  EXPECT_EQ(delegate.events[1], "sysex 0 size 0");
}
