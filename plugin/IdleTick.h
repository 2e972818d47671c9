#pragma once

#include "IPlugQueue.h"
#include "IPlugStructs.h"

// One idle tick on the UI thread: hands what the audio thread queued for the editor to the
// delegate (SendMidiMsgFromDelegate, SendSysexMsgFromDelegate), then calls its OnIdle().
// Each queue is drained of what it held when the tick began; items the audio thread pushes
// meanwhile wait for the next tick, so one tick costs at most one queue capacity per queue.
template <typename Delegate>
void RunIdleTick(IPlugQueue<IMidiMsg>& midiFromProcessor, IPlugQueue<SysExData>& sysExFromProcessor,
                 Delegate& delegate)
{
  for (int n = midiFromProcessor.NQueued(); n > 0; --n)
  {
    IMidiMsg msg{};
    if (!midiFromProcessor.Pop(msg)) break;
    delegate.SendMidiMsgFromDelegate(msg);
  }

  for (int n = sysExFromProcessor.NQueued(); n > 0; --n)
  {
    SysExData data{};
    if (!sysExFromProcessor.Pop(data)) break;
    // The pointer is valid only during the call; a size beyond the record is never passed on.
    const int size = data.mSize < 0
                         ? 0
                         : (data.mSize > SysExData::kMaxBytes ? SysExData::kMaxBytes : data.mSize);
    const ISysEx msg{data.mOffset, size, data.mData};
    delegate.SendSysexMsgFromDelegate(msg);
  }

  delegate.OnIdle();
}
