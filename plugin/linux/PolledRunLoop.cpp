/*
 * Runs handlers from two maps, one for descriptors and one for timers, whenever ServiceOnce is
 * called; nothing happens between calls. Each pass copies the handlers first and looks them up
 * again before calling, because a callback may change the maps.
 */
#include "PolledRunLoop.h"

#include <poll.h>
#include <vector>

bool PolledRunLoop::RegisterEventHandler(IRunLoopEventHandler* handler, int fd)
{
  // A handler can watch one descriptor at a time; a second registration is refused until the first
  // is removed.
  if (!handler || fd < 0 || mHandlers.count(handler)) return false;
  mHandlers[handler] = fd;
  return true;
}

bool PolledRunLoop::UnregisterEventHandler(IRunLoopEventHandler* handler)
{
  return mHandlers.erase(handler) > 0;
}

bool PolledRunLoop::RegisterTimer(IRunLoopTimerHandler* handler, uint64_t intervalMs)
{
  if (!handler || mTimers.count(handler)) return false;
  const std::chrono::milliseconds interval(intervalMs);
  mTimers[handler] = {interval, Clock::now() + interval};
  return true;
}

bool PolledRunLoop::UnregisterTimer(IRunLoopTimerHandler* handler)
{
  return mTimers.erase(handler) > 0;
}

void PolledRunLoop::ServiceOnce(int waitMs)
{
  std::vector<pollfd> fds;
  std::vector<IRunLoopEventHandler*> owners;
  for (const auto& [handler, fd] : mHandlers)
  {
    fds.push_back({fd, POLLIN, 0});
    owners.push_back(handler);
  }
  // A negative timeout would make poll wait without limit, so it becomes 0.
  if (::poll(fds.data(), fds.size(), waitMs < 0 ? 0 : waitMs) > 0)
    for (size_t i = 0; i < fds.size(); ++i)
    {
      // A handler called before may have unregistered this one, or moved it to another fd.
      const auto still = mHandlers.find(owners[i]);
      if (fds[i].revents && still != mHandlers.end() && still->second == fds[i].fd)
        owners[i]->OnFDIsSet(fds[i].fd);
    }
  const auto now = Clock::now();
  std::vector<IRunLoopTimerHandler*> due;
  for (auto& [handler, entry] : mTimers)
    if (entry.due <= now)
    {
      // Counted from now, so missed ticks are not made up: a 10 ms timer serviced 35 ms late ticks
      // once.
      entry.due = now + entry.interval;
      due.push_back(handler);
    }
  for (IRunLoopTimerHandler* handler : due)
    if (mTimers.count(handler)) handler->OnTimer();
}
