#pragma once

#include "RunLoop.h"

#include <chrono>
#include <functional>
#include <map>
#include <poll.h>
#include <vector>

// A host run loop for tests: file-descriptor handlers and timers serviced by poll() on the
// calling thread, as a host's UI thread would.
class PollRunLoop final : public IRunLoop
{
public:
  using Clock = std::chrono::steady_clock;

  bool RegisterEventHandler(IRunLoopEventHandler* handler, int fd) override
  {
    mHandlers[handler] = fd;
    return true;
  }
  bool UnregisterEventHandler(IRunLoopEventHandler* handler) override
  {
    return mHandlers.erase(handler) > 0;
  }
  bool RegisterTimer(IRunLoopTimerHandler* handler, uint64_t intervalMs) override
  {
    mTimers[handler] = {std::chrono::milliseconds(intervalMs),
                        Clock::now() + std::chrono::milliseconds(intervalMs)};
    return true;
  }
  bool UnregisterTimer(IRunLoopTimerHandler* handler) override
  {
    return mTimers.erase(handler) > 0;
  }

  // Services events until done() holds or the time is up; returns done().
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
  {
    const auto deadline = Clock::now() + limit;
    while (!done())
    {
      if (Clock::now() >= deadline) return done();
      RunOnce(std::chrono::milliseconds(10));
    }
    return true;
  }

  void RunFor(std::chrono::milliseconds span)
  {
    RunUntil([] { return false; }, span);
  }

private:
  struct TimerEntry
  {
    std::chrono::milliseconds interval;
    Clock::time_point due;
  };

  void RunOnce(std::chrono::milliseconds wait)
  {
    std::vector<pollfd> fds;
    std::vector<IRunLoopEventHandler*> owners;
    for (auto& [handler, fd] : mHandlers)
    {
      fds.push_back({fd, POLLIN, 0});
      owners.push_back(handler);
    }
    ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    for (size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents && mHandlers.count(owners[i])) owners[i]->OnFDIsSet(fds[i].fd);
    const auto now = Clock::now();
    std::vector<IRunLoopTimerHandler*> due;
    for (auto& [handler, entry] : mTimers)
      if (entry.due <= now)
      {
        entry.due = now + entry.interval;
        due.push_back(handler);
      }
    for (IRunLoopTimerHandler* handler : due)
      if (mTimers.count(handler)) handler->OnTimer();
  }

  std::map<IRunLoopEventHandler*, int> mHandlers;
  std::map<IRunLoopTimerHandler*, TimerEntry> mTimers;
};
