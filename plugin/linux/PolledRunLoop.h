#pragma once

#include "RunLoop.h"

#include <chrono>
#include <map>

// A run loop of the plug-in's own, serviced by whoever owns it calling ServiceOnce on the
// UI thread: poll() on the registered descriptors, then the timers that are due. For hosts
// that offer no run loop but call the plug-in regularly (an LV2 UI's idle calls), and for
// tests. Handlers may register and unregister from their callbacks.
class PolledRunLoop : public IRunLoop
{
public:
  using Clock = std::chrono::steady_clock;

  bool RegisterEventHandler(IRunLoopEventHandler* handler, int fd) override;
  bool UnregisterEventHandler(IRunLoopEventHandler* handler) override;
  bool RegisterTimer(IRunLoopTimerHandler* handler, uint64_t intervalMs) override;
  bool UnregisterTimer(IRunLoopTimerHandler* handler) override;

  // Waits at most waitMs for a descriptor (0: never blocks), calls the handlers of the ready
  // ones, then every timer that is due, each at most once.
  void ServiceOnce(int waitMs);

  bool HasHandlers() const { return !mHandlers.empty() || !mTimers.empty(); }

private:
  struct TimerEntry
  {
    std::chrono::milliseconds interval;
    Clock::time_point due;
  };

  std::map<IRunLoopEventHandler*, int> mHandlers;
  std::map<IRunLoopTimerHandler*, TimerEntry> mTimers;
};
