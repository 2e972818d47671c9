#include "IPlugAPIBase.h"
#include "RealtimeProbe.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

// The audio thread's ends of the queues between editor and processor, exercised on a real
// second thread while the UI thread fills and drains the other ends.

static_assert(std::atomic<uint64_t>::is_always_lock_free);

namespace
{
// Stands for the idle timer: the UI thread calls the tick itself.
struct IdleTick final : Timer
{
  void Stop() override {}
};

class QueuePlug : public IPlugAPIBase
{
public:
  QueuePlug() : IPlugAPIBase(Config{}, kAPIVST3) {}

  // What a process call does with the queues, on the audio thread.
  void ProcessBlockQueues(int block)
  {
    IMidiMsg msg;
    while (mMidiMsgsFromEditor.Pop(msg))
    {
      ++midiFromEditor;
      mMidiMsgsFromProcessor.Push(msg);
    }
    while (mSysExDataFromEditor.Pop(mSysexBuf))
      ++sysExFromEditor;
    mMidiMsgsFromProcessor.Push(IMidiMsg{block, 0xB0, 1, static_cast<uint8_t>(block & 0x7F)});
  }

  void SendMidiMsgFromDelegate(const IMidiMsg&) override { ++midiDelivered; }
  void OnIdle() override { ++idleTicks; }

  // Audio thread counters.
  int midiFromEditor = 0;
  int sysExFromEditor = 0;
  // UI thread counters.
  int midiDelivered = 0;
  int idleTicks = 0;
};
} // namespace

TEST(AudioThreadQueues, AudioThreadNeverAllocatesOrLocks)
{
  QueuePlug plug;
  constexpr int kBlocks = 20000;
  std::atomic<bool> audioDone{false};
  RealtimeCounts audioCounts;

  // The audio thread runs at least kBlocks blocks and goes on until it has taken MIDI and
  // SysEx from the editor, however the two threads happen to be scheduled.
  std::thread audio(
      [&]
      {
        RealtimeProbe probe;
        for (int block = 0;
             block < kBlocks || plug.midiFromEditor == 0 || plug.sysExFromEditor == 0; ++block)
        {
          plug.ProcessBlockQueues(block);
          plug.SendParameterValueFromAPI(0, 0.5, false);
          if (block % 16 == 0) std::this_thread::yield();
        }
        audioCounts = probe.Stop();
        audioDone.store(true, std::memory_order_release);
      });

  IdleTick tick;
  const uint8_t sysEx[] = {0xF0, 0x7D, 0x01, 0xF7};
  int sent = 0;
  while (!audioDone.load(std::memory_order_acquire))
  {
    plug.DeferMidiMsg(IMidiMsg{0, 0x90, 60, 100});
    plug.DeferSysexMsg(ISysEx{0, 4, sysEx});
    ++sent;
    if (sent % 8 == 0) plug.OnTimer(tick);
  }
  audio.join();
  // A last tick delivers what the audio thread queued after the previous one.
  plug.OnTimer(tick);

  EXPECT_EQ(audioCounts.allocations, 0);
  EXPECT_EQ(audioCounts.locks, 0);
  EXPECT_GT(plug.midiFromEditor, 0);
  EXPECT_GT(plug.sysExFromEditor, 0);
  EXPECT_GT(plug.midiDelivered, 0);
}
