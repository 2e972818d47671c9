#pragma once

#include "RunLoop.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// A host run loop on virtual time: timers fire only while the test calls Advance. Handlers
// may register and unregister timers (their own included) while they are being called.
class TestRunLoop : public IRunLoop
{
public:
  bool RegisterEventHandler(IRunLoopEventHandler*, int) override { return false; }
  bool UnregisterEventHandler(IRunLoopEventHandler*) override { return false; }

  bool RegisterTimer(IRunLoopTimerHandler* handler, uint64_t intervalMs) override
  {
    if (!handler || intervalMs == 0 || Find(handler) != mTimers.end() || mRefuse) return false;
    mTimers.push_back({handler, intervalMs, mNow + intervalMs});
    return true;
  }

  bool UnregisterTimer(IRunLoopTimerHandler* handler) override
  {
    const auto timer = Find(handler);
    if (timer == mTimers.end())
    {
      ++mStrayUnregisters;
      return false;
    }
    mTimers.erase(timer);
    return true;
  }

  // Fires every timer that falls due within the next ms milliseconds, in time order.
  void Advance(uint64_t ms)
  {
    const uint64_t end = mNow + ms;
    for (;;)
    {
      auto next = std::min_element(mTimers.begin(), mTimers.end(),
                                   [](const Entry& a, const Entry& b) { return a.due < b.due; });
      if (next == mTimers.end() || next->due > end) break;
      mNow = next->due;
      next->due += next->intervalMs;
      IRunLoopTimerHandler* handler = next->handler;
      handler->OnTimer();
    }
    mNow = end;
  }

  int NTimers() const { return static_cast<int>(mTimers.size()); }
  uint64_t IntervalOfOnlyTimer() const { return mTimers.size() == 1 ? mTimers[0].intervalMs : 0; }
  int StrayUnregisters() const { return mStrayUnregisters; }
  void RefuseRegistrations(bool refuse) { mRefuse = refuse; }

private:
  struct Entry
  {
    IRunLoopTimerHandler* handler;
    uint64_t intervalMs;
    uint64_t due;
  };

  std::vector<Entry>::iterator Find(IRunLoopTimerHandler* handler)
  {
    return std::find_if(mTimers.begin(), mTimers.end(),
                        [handler](const Entry& e) { return e.handler == handler; });
  }

  std::vector<Entry> mTimers;
  uint64_t mNow = 0;
  int mStrayUnregisters = 0;
  bool mRefuse = false;
};
