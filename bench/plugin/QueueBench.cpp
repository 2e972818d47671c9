/*
 * Times the plug-in's message queues in two ways: one push and pop on a single thread, for a MIDI
 * and a system-exclusive record type, and one OnTimer call on a plug-in object whose two queues
 * were filled beforehand.
 */
#include "IPlugAPIBase.h"

#include <benchmark/benchmark.h>

namespace
{
template <typename T> void PushPop(benchmark::State& state, int capacity)
{
  // Built before the loop, so its construction is not timed.
  IPlugQueue<T> queue(capacity);
  T item{};
  for (auto _ : state)
  {
    queue.Push(item);
    queue.Pop(item);
    benchmark::DoNotOptimize(item);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_QueuePushPopMidi(benchmark::State& state)
{
  PushPop<IMidiMsg>(state, kMidiQueueSize);
}
BENCHMARK(BM_QueuePushPopMidi);

void BM_QueuePushPopSysEx(benchmark::State& state)
{
  PushPop<SysExData>(state, kSysExQueueSize);
}
BENCHMARK(BM_QueuePushPopSysEx);

class TickPlug : public IPlugAPIBase
{
public:
  TickPlug() : IPlugAPIBase(Config{}, kAPIVST3) {}
  void Fill()
  {
    for (int i = 0; i < kMidiQueueSize; ++i)
      mMidiMsgsFromProcessor.Push(IMidiMsg{i, 0x90, 60, 100});
    for (int i = 0; i < kSysExQueueSize; ++i)
      mSysExDataFromProcessor.Push(SysExData{});
  }
  // Adding up a field of each message gives the drained data a use, and the benchmark reads the
  // sum after its loop.
  void SendMidiMsgFromDelegate(const IMidiMsg& msg) override { sum += msg.mOffset; }
  void SendSysexMsgFromDelegate(const ISysEx& msg) override { sum += msg.mSize; }
  int sum = 0;
};

struct NoTimer final : Timer
{
  void Stop() override {}
};

// One idle tick draining full queues (32 MIDI messages, 4 system-exclusive records).
void BM_IdleTickFullQueues(benchmark::State& state)
{
  TickPlug plug;
  NoTimer timer;
  for (auto _ : state)
  {
    // Refilling both queues is kept out of the measured time.
    state.PauseTiming();
    plug.Fill();
    state.ResumeTiming();
    plug.OnTimer(timer);
  }
  benchmark::DoNotOptimize(plug.sum);
}
BENCHMARK(BM_IdleTickFullQueues);
} // namespace
